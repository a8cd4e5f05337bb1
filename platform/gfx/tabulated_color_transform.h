#ifndef PLATFORM_GFX_TABULATED_COLOR_TRANSFORM_H_
#define PLATFORM_GFX_TABULATED_COLOR_TRANSFORM_H_

#include <array>
#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/gfx/color_transform.h"
#include "platform/gfx/transfer_function_table.h"

namespace gfx {

// A ColorTransform for rows of colours: each step runs over the whole row before the next, and
// transfer curves, with curves that follow one another merged into one, are looked up in tables
// (see TransferFunctionTable for how near they come).
class LOOM_PLATFORM_EXPORT TabulatedColorTransform {
 public:
  explicit TabulatedColorTransform(const ColorTransform& transform);
  TabulatedColorTransform(const TabulatedColorTransform&) = delete;
  TabulatedColorTransform& operator=(const TabulatedColorTransform&) = delete;
  ~TabulatedColorTransform();

  static constexpr int kRow = 256;

  // Transforms `count` colours whose components lie in `r`, `g` and `b`, which do not overlap.
  void Transform(float* r, float* g, float* b, int count) const;
  // Transform of kRow colours, a shorter row padded: loops of a known count, which compile to
  // vector instructions.
  void TransformRow(float* r, float* g, float* b) const;

 private:
  struct Op {
    ColorTransformStep::Kind kind = ColorTransformStep::Kind::kMatrix;
    std::array<float, 12> matrix = {};
    // For the transfer steps.
    std::unique_ptr<TransferFunctionTable> table;
    float max_input = 1.f;
    float max_output = 1.f;
  };

  template <typename Count>
  void Run(float* r, float* g, float* b, Count count) const;

  std::vector<Op> ops_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_TABULATED_COLOR_TRANSFORM_H_
