/*
 * Defines the scheduler features and turns the two dynamic ones into an optional percentile
 * through one shared helper. An empty result means the feature is off, so callers must test for a
 * value and not for zero: 0 is a valid percentile.
 */
#include "platform/frame/settings/display_scheduler_features.h"

namespace features {

BASE_FEATURE(kDynamicSchedulerForDraw, "DynamicSchedulerForDraw",
             base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kDynamicSchedulerForClients, "DynamicSchedulerForClients",
             base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kAdpf, "Adpf", base::FEATURE_DISABLED_BY_DEFAULT);

constinit const base::FeatureParam<int> kAdpfTargetDurationMs{&kAdpf, "AdpfTargetDurationMs", 12};

namespace {

constexpr double kDefaultPercentile = 0.5;

// Parameters are outside input: a percentile out of range falls back to the default.
std::optional<double> PercentileIfEnabled(const base::Feature& feature) {
  if (!base::FeatureList::IsEnabled(feature)) return std::nullopt;
  const double percentile =
      base::FeatureParam<double>{&feature, "percentile", kDefaultPercentile}.Get();
  // Both bounds are kept, so 0 and 1 pass while 1.5 gives 0.5. Not-a-number fails the comparison
  // and gives 0.5 too.
  return percentile >= 0 && percentile <= 1 ? percentile : kDefaultPercentile;
}

}  // namespace

std::optional<double> IsDynamicSchedulerEnabledForDraw() {
  return PercentileIfEnabled(kDynamicSchedulerForDraw);
}

std::optional<double> IsDynamicSchedulerEnabledForClients() {
  return PercentileIfEnabled(kDynamicSchedulerForClients);
}

}  // namespace features
