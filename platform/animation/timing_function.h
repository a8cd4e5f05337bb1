#ifndef PLATFORM_ANIMATION_TIMING_FUNCTION_H_
#define PLATFORM_ANIMATION_TIMING_FUNCTION_H_

#include <memory>

#include "platform/base/platform_export.h"

namespace gfx {

// Maps the progress through one keyframe segment, 0 to 1, to the share of the change between
// its two values.
class TimingFunction {
 public:
  virtual ~TimingFunction() = default;
  // `x` outside [0, 1] is taken as the nearer end.
  virtual double GetValue(double x) const = 0;
  virtual std::unique_ptr<TimingFunction> Clone() const = 0;
};

// The cubic Bezier curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2).
class LOOM_PLATFORM_EXPORT CubicBezierTimingFunction : public TimingFunction {
 public:
  // The published easing curves; the values are fixed.
  enum class EaseType {
    EASE = 0,         // (0.25, 0.1, 0.25, 1)
    EASE_IN = 1,      // (0.42, 0, 1, 1)
    EASE_OUT = 2,     // (0, 0, 0.58, 1)
    EASE_IN_OUT = 3,  // (0.42, 0, 0.58, 1)
    CUSTOM = 4,
  };

  static std::unique_ptr<CubicBezierTimingFunction> CreatePreset(EaseType ease_type);
  // x1 and x2 are clamped to [0, 1] so that the curve is a function of x.
  static std::unique_ptr<CubicBezierTimingFunction> Create(double x1, double y1, double x2,
                                                           double y2);

  double GetValue(double x) const override;
  std::unique_ptr<TimingFunction> Clone() const override;

  EaseType ease_type() const { return ease_type_; }
  double x1() const { return x1_; }
  double y1() const { return y1_; }
  double x2() const { return x2_; }
  double y2() const { return y2_; }

 private:
  CubicBezierTimingFunction(EaseType ease_type, double x1, double y1, double x2, double y2);
  double SolveCurveX(double x) const;

  EaseType ease_type_;
  double x1_, y1_, x2_, y2_;
};

}  // namespace gfx

#endif  // PLATFORM_ANIMATION_TIMING_FUNCTION_H_
