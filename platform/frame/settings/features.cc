#include "platform/frame/settings/features.h"

#include <cmath>

namespace loom {

BASE_FEATURE(kDeJelly, "DeJelly", base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kPreferRGB565ResourcesForDisplay, "PreferRGB565ResourcesForDisplay",
             base::FEATURE_DISABLED_BY_DEFAULT);

namespace {

constexpr double kDefaultScreenWidth = 1440.0;
constexpr double kDefaultMaxHeight = 30.0;
// The height is truncated to an int by its users; far larger values make no sense anyway.
constexpr double kMaxMaxHeight = 10000.0;

constexpr base::FeatureParam<bool> kDeJellyActive{&kDeJelly, "active", true};
constexpr base::FeatureParam<double> kDeJellyScreenWidth{&kDeJelly, "screen_width",
                                                         kDefaultScreenWidth};
constexpr base::FeatureParam<double> kMaxDeJellyHeight{&kDeJelly, "max_height", kDefaultMaxHeight};

}  // namespace

bool DeJellyEnabled() { return base::FeatureList::IsEnabled(kDeJelly); }

bool DeJellyActive() { return DeJellyEnabled() && kDeJellyActive.Get(); }

// Parameters come from the command line or field trials: values that would divide by zero or
// overflow the int the height is truncated to fall back to the defaults.
float DeJellyScreenWidth() {
  const double width = kDeJellyScreenWidth.Get();
  return static_cast<float>(std::isfinite(width) && width > 0 ? width : kDefaultScreenWidth);
}

float MaxDeJellyHeight() {
  const double height = kMaxDeJellyHeight.Get();
  return static_cast<float>(height >= 0 && height <= kMaxMaxHeight ? height : kDefaultMaxHeight);
}

bool PreferRGB565ResourcesForDisplay() {
  return base::FeatureList::IsEnabled(kPreferRGB565ResourcesForDisplay);
}

}  // namespace loom
