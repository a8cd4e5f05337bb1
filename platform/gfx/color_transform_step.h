#ifndef PLATFORM_GFX_COLOR_TRANSFORM_STEP_H_
#define PLATFORM_GFX_COLOR_TRANSFORM_STEP_H_

#include <array>
#include <cstdint>

#include "platform/gfx/color_space.h"

namespace gfx {

// The constants of the PQ (SMPTE ST 2084) and HLG (ARIB STD-B67) curves.
inline constexpr float kPQm1 = 2610.f / 16384.f;
inline constexpr float kPQm2 = 2523.f / 4096.f * 128.f;
inline constexpr float kPQc1 = 3424.f / 4096.f;
inline constexpr float kPQc2 = 2413.f / 4096.f * 32.f;
inline constexpr float kPQc3 = 2392.f / 4096.f * 32.f;
inline constexpr float kHLGa = 0.17883277f;
inline constexpr float kHLGb = 0.28466892f;
inline constexpr float kHLGc = 0.55991073f;

// A transfer function between encoded values and linear light, where linear 1.0 is SDR white.
// Negative values are mirrored, so that extended-range content keeps its sign.
struct TransferFunction {
  enum class Type : uint8_t { kParametric, kPQ, kHLG };

  Type type = Type::kParametric;
  // For kParametric: y = (a*x + b)^g + e for x >= d, else c*x + f, as {g, a, b, c, d, e, f}.
  ColorSpace::TransferParams params = {1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f};
  // For kPQ and kHLG: the curve's linear 1.0 as a multiple of SDR white.
  float scale = 1.f;

  float ToLinear(float encoded) const;
  float FromLinear(float linear) const;

  friend bool operator==(const TransferFunction&, const TransferFunction&) = default;
};

// One stage of a colour transform.
struct ColorTransformStep {
  enum class Kind : uint8_t {
    // out = matrix * (r, g, b, 1), with `matrix` 3 rows of 4, row-major.
    kMatrix,
    kToLinear,
    kFromLinear,
    // Scales the colour so that its largest component follows a curve that takes
    // `max_input` to `max_output` and keeps dark values nearly unchanged.
    kToneMap,
  };

  Kind kind = Kind::kMatrix;
  std::array<float, 12> matrix = {};
  TransferFunction transfer;
  float max_input = 1.f;
  float max_output = 1.f;
};

// The tone curve of kToneMap on the largest component `m` (> 0).
float ToneMapScale(float m, float max_input, float max_output);

}  // namespace gfx

#endif  // PLATFORM_GFX_COLOR_TRANSFORM_STEP_H_
