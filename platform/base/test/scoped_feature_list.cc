/*
 * Layers feature overrides over those in force and puts the old set back later. The Init methods
 * build a map of additions and pass it to Apply, which merges it into the global overrides and
 * keeps the earlier set in `previous_`; Reset, also run by the destructor, swaps that set back in.
 */
#include "platform/base/test/scoped_feature_list.h"

#include <utility>

#include "platform/base/check.h"

namespace base::test {

ScopedFeatureList::ScopedFeatureList() = default;

ScopedFeatureList::~ScopedFeatureList() { Reset(); }

void ScopedFeatureList::InitAndEnableFeature(const Feature& feature) {
  InitWithFeatures({feature}, {});
}

void ScopedFeatureList::InitAndDisableFeature(const Feature& feature) {
  InitWithFeatures({}, {feature});
}

void ScopedFeatureList::InitWithFeatures(const std::vector<FeatureRef>& enabled_features,
                                         const std::vector<FeatureRef>& disabled_features) {
  FeatureList::Overrides additions;
  for (const FeatureRef& feature : enabled_features) additions[feature->name] = {true, {}};
  // Runs second, so a feature named in both lists ends up disabled.
  for (const FeatureRef& feature : disabled_features) additions[feature->name] = {false, {}};
  Apply(std::move(additions));
}

void ScopedFeatureList::InitAndEnableFeatureWithParameters(const Feature& feature,
                                                           const FieldTrialParams& params) {
  FeatureList::Overrides additions;
  additions[feature.name] = {true, params};
  Apply(std::move(additions));
}

void ScopedFeatureList::Reset() {
  // Makes Reset do nothing before an Init or after an earlier Reset.
  if (!previous_) return;
  FeatureList::SwapOverridesForTesting(std::move(*previous_));
  previous_.reset();
}

void ScopedFeatureList::Apply(FeatureList::Overrides additions) {
  CHECK(!previous_) << "ScopedFeatureList initialised twice";
  // Swapping in an empty set is how the current overrides are obtained; none are in force until
  // the merged set goes in below.
  FeatureList::Overrides current = FeatureList::SwapOverridesForTesting({});
  FeatureList::Overrides merged = current;
  // Replaces the whole state, so parameters from an outer scope are not kept for a feature named
  // again.
  for (auto& [name, state] : additions) merged[name] = std::move(state);
  FeatureList::SwapOverridesForTesting(std::move(merged));
  previous_ = std::move(current);
}

}  // namespace base::test
