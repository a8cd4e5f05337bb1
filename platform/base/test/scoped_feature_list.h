#ifndef PLATFORM_BASE_TEST_SCOPED_FEATURE_LIST_H_
#define PLATFORM_BASE_TEST_SCOPED_FEATURE_LIST_H_

#include <optional>
#include <vector>

#include "platform/base/feature_list.h"

namespace base::test {

// A feature named in a list of features to override.
class FeatureRef {
 public:
  FeatureRef(const Feature& feature) : feature_(&feature) {}  // NOLINT: implicit by design.
  const Feature& operator*() const { return *feature_; }
  const Feature* operator->() const { return feature_; }

 private:
  const Feature* feature_;
};

// Overrides feature states for its lifetime, on top of the overrides already in force, and
// restores the previous ones on destruction. Scopes nest; destroy them in reverse order.
// Initialise once per object.
class ScopedFeatureList {
 public:
  ScopedFeatureList();
  ScopedFeatureList(const ScopedFeatureList&) = delete;
  ScopedFeatureList& operator=(const ScopedFeatureList&) = delete;
  ~ScopedFeatureList();

  void InitAndEnableFeature(const Feature& feature);
  void InitAndDisableFeature(const Feature& feature);
  void InitWithFeatures(const std::vector<FeatureRef>& enabled_features,
                        const std::vector<FeatureRef>& disabled_features);
  void InitAndEnableFeatureWithParameters(const Feature& feature, const FieldTrialParams& params);
  // Restores the overrides in force before Init; the object may then be initialised again.
  void Reset();

 private:
  void Apply(FeatureList::Overrides additions);

  std::optional<FeatureList::Overrides> previous_;
};

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_SCOPED_FEATURE_LIST_H_
