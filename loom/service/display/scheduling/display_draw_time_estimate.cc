/*
 * Turns recent draw times into a bounded estimate, using a share of the frame interval while
 * samples are few.
 */
#include "loom/service/display/scheduling/display_draw_time_estimate.h"

#include <algorithm>

#include "platform/base/numerics/safe_conversions.h"

namespace loom {
namespace {

constexpr float kDefaultShareOfInterval = 0.33333334f;
constexpr size_t kMinimumSamples = 60;
constexpr base::TimeDelta kMinimumEstimate = base::Microseconds(250);

}  // namespace

base::TimeDelta EstimateDisplayDrawTime(const cc::RollingTimeDeltaHistory& draw_time_history,
                                        base::TimeDelta interval, double percentile) {
  const float default_us = static_cast<float>(interval.InMicroseconds()) * kDefaultShareOfInterval;
  // The cast drops the fraction: 16666 µs gives about 5555.3, so 5555.
  const base::TimeDelta default_estimate =
      base::Microseconds(base::saturated_cast<int64_t>(default_us));
  // A third at or below 250 µs leaves no room between floor and ceiling, so it is returned
  // unclamped: a 600 µs interval gives 200 µs.
  if (draw_time_history.SampleCount() < kMinimumSamples || default_estimate <= kMinimumEstimate)
    return default_estimate;
  const base::TimeDelta measured = draw_time_history.Percentile(percentile);
  if (measured < kMinimumEstimate) return kMinimumEstimate;
  return std::min(measured, default_estimate);
}

}  // namespace loom
