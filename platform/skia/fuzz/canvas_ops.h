#ifndef PLATFORM_SKIA_FUZZ_CANVAS_OPS_H_
#define PLATFORM_SKIA_FUZZ_CANVAS_OPS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/skia/sk_canvas.h"

namespace canvas_ops {

// Choices taken from the front of a byte string, and zero once it runs out, so that any bytes
// make a sequence of operations: a fuzzer's or a seeded generator's.
class ByteChoices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // A number below `bound` (1 to 65536).
  uint32_t Below(uint32_t bound);
  bool Coin() { return Below(2) == 1; }
  // A number from `lo` to `hi` in 256 steps, whole and fractional.
  float Between(float lo, float hi);

 private:
  uint32_t Byte();

  const uint8_t* data_;
  size_t size_;
};

struct CanvasOp {
  std::string what;
  std::function<void(SkCanvas&)> draw;
};

inline constexpr int kMaxCanvasOps = 12;

// Canvas operations over a surface of a chosen size: saves, layers (with filters and backdrops),
// clips, matrices and draws of shapes and images.
struct CanvasOps {
  int width = 0;
  int height = 0;
  bool defer_draws = false;
  std::vector<CanvasOp> ops;

  // Draws every operation and then restores every save, so that open layers are drawn too.
  void Draw(SkCanvas& canvas) const;
  // One line per operation.
  std::string Describe() const;
};

CanvasOps MakeCanvasOps(ByteChoices& choices);

}  // namespace canvas_ops

#endif  // PLATFORM_SKIA_FUZZ_CANVAS_OPS_H_
