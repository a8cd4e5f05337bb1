#ifndef PLATFORM_BASE_FEATURE_LIST_H_
#define PLATFORM_BASE_FEATURE_LIST_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/platform_export.h"

namespace base {

enum FeatureState {
  FEATURE_DISABLED_BY_DEFAULT,
  FEATURE_ENABLED_BY_DEFAULT,
};

// A feature flag: a unique name and the state it has unless overridden. Define features as
// constants with static storage (BASE_FEATURE); overrides are looked up by name.
struct Feature {
  constexpr Feature(const char* name, FeatureState default_state)
      : name(name), default_state(default_state) {}

  const char* const name;
  const FeatureState default_state;
};

#define BASE_DECLARE_FEATURE(kFeature) extern const ::base::Feature kFeature
#define BASE_FEATURE(kFeature, name, default_state) \
  constinit const ::base::Feature kFeature(name, default_state)

// Parameters of an overridden feature, by name.
using FieldTrialParams = std::map<std::string, std::string>;

// The process's feature states: defaults plus overrides (set by tests through
// test::ScopedFeatureList). Queries are thread-safe.
class LOOM_PLATFORM_EXPORT FeatureList {
 public:
  FeatureList() = delete;

  static bool IsEnabled(const Feature& feature);
  // The parameter's text when the feature is enabled and has it, else nothing.
  static std::optional<std::string> GetParam(const Feature& feature, std::string_view name);

  struct Override {
    bool enabled = false;
    FieldTrialParams params;
  };
  using Overrides = std::map<std::string, Override, std::less<>>;

  // Replaces every override; returns the previous set so that it can be restored.
  static Overrides SwapOverridesForTesting(Overrides overrides);
};

// The parameter's text when `feature` is enabled and has it, else "".
std::string GetFieldTrialParamValueByFeature(const Feature& feature, std::string_view name);

namespace internal {
// Whole-text parses; nothing for text that is not exactly one value.
LOOM_PLATFORM_EXPORT std::optional<int> ParseFeatureParamInt(std::string_view text);
std::optional<double> ParseFeatureParamDouble(std::string_view text);
std::optional<bool> ParseFeatureParamBool(std::string_view text);
}  // namespace internal

// A typed parameter of a feature. Get() gives the overridden value when the feature is enabled
// and the parameter is set and well formed, else the default. Parameter text is outside input:
// malformed text falls back to the default.
template <typename T>
struct FeatureParam;

template <>
struct FeatureParam<int> {
  int Get() const {
    auto text = FeatureList::GetParam(*feature, name);
    return text ? internal::ParseFeatureParamInt(*text).value_or(default_value) : default_value;
  }
  const Feature* const feature;
  const char* const name;
  const int default_value;
};

template <>
struct FeatureParam<double> {
  double Get() const {
    auto text = FeatureList::GetParam(*feature, name);
    return text ? internal::ParseFeatureParamDouble(*text).value_or(default_value) : default_value;
  }
  const Feature* const feature;
  const char* const name;
  const double default_value;
};

template <>
struct FeatureParam<bool> {
  bool Get() const {
    auto text = FeatureList::GetParam(*feature, name);
    return text ? internal::ParseFeatureParamBool(*text).value_or(default_value) : default_value;
  }
  const Feature* const feature;
  const char* const name;
  const bool default_value;
};

template <>
struct FeatureParam<std::string> {
  std::string Get() const {
    auto text = FeatureList::GetParam(*feature, name);
    return text ? *text : std::string(default_value);
  }
  const Feature* const feature;
  const char* const name;
  const char* const default_value;
};

}  // namespace base

#endif  // PLATFORM_BASE_FEATURE_LIST_H_
