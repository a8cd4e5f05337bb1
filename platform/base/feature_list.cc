/*
 * Answers feature queries from one process-wide map of overrides, falling back to the default held
 * in the Feature itself. Queries read an atomic flag first and take the shared lock only when it
 * reports overrides; the swap exchanges the whole map under the exclusive lock and then updates
 * the flag. The parsers at the end serve typed parameters and yield nothing unless the entire text
 * is one value.
 */
#include "platform/base/feature_list.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace base {
namespace {

struct OverrideState {
  std::shared_mutex lock;
  FeatureList::Overrides overrides;
};

OverrideState& GetOverrideState() {
  // Allocated once and never deleted, so queries made during static destruction still find a live
  // lock and map.
  static OverrideState* state = new OverrideState;
  return *state;
}

// Lets queries skip the lock while nothing is overridden, the shipped case.
std::atomic<bool> g_has_overrides{false};

}  // namespace

bool FeatureList::IsEnabled(const Feature& feature) {
  if (g_has_overrides.load(std::memory_order_acquire)) {
    OverrideState& state = GetOverrideState();
    std::shared_lock<std::shared_mutex> hold(state.lock);
    auto it = state.overrides.find(std::string_view(feature.name));
    if (it != state.overrides.end()) return it->second.enabled;
  }
  return feature.default_state == FEATURE_ENABLED_BY_DEFAULT;
}

std::optional<std::string> FeatureList::GetParam(const Feature& feature, std::string_view name) {
  if (!g_has_overrides.load(std::memory_order_acquire)) return std::nullopt;
  OverrideState& state = GetOverrideState();
  std::shared_lock<std::shared_mutex> hold(state.lock);
  auto it = state.overrides.find(std::string_view(feature.name));
  // A disabled override hides its parameters even when the map holds some.
  if (it == state.overrides.end() || !it->second.enabled) return std::nullopt;
  auto param = it->second.params.find(std::string(name));
  if (param == it->second.params.end()) return std::nullopt;
  return param->second;
}

FeatureList::Overrides FeatureList::SwapOverridesForTesting(Overrides overrides) {
  OverrideState& state = GetOverrideState();
  std::unique_lock<std::shared_mutex> hold(state.lock);
  // After the swap the by-value argument holds the previous set, which the return hands back.
  std::swap(state.overrides, overrides);
  // A reader that still sees a stale true only takes the lock, finds no entry and uses the
  // default.
  g_has_overrides.store(!state.overrides.empty(), std::memory_order_release);
  return overrides;
}

std::string GetFieldTrialParamValueByFeature(const Feature& feature, std::string_view name) {
  return FeatureList::GetParam(feature, name).value_or(std::string());
}

namespace internal {

std::optional<int> ParseFeatureParamInt(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use: "16ms" yields 16 with end at the 'm',
  // so the end check refuses it.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> ParseFeatureParamDouble(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "nan" and "inf", hence the finite check.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> ParseFeatureParamBool(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

}  // namespace internal

}  // namespace base
