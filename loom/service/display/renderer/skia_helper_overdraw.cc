/*
 * Turns the draw count held in a pixel's alpha into a fixed colour by table lookup. The filter
 * prepares its table once when built, and FilterPM then overwrites each pixel in place.
 */
#include <algorithm>
#include <cmath>
#include <iterator>

#include "loom/service/display/renderer/skia_helper.h"
#include "platform/skia/sk_color.h"

namespace loom {
namespace {

// Indexed by draw count, the last entry standing for that many draws or more.
constexpr SkColor kOverdrawCountColors[] = {
    SK_ColorTRANSPARENT,           SK_ColorTRANSPARENT,           SkColorSetARGB(47, 0, 0, 255),
    SkColorSetARGB(47, 0, 255, 0), SkColorSetARGB(63, 255, 0, 0), SkColorSetARGB(127, 255, 0, 0),
};
constexpr int kOverdrawLastCount = std::size(kOverdrawCountColors) - 1;

class OverdrawColorFilter : public SkColorFilter {
 public:
  OverdrawColorFilter() {
    // Premultiplied here because FilterPM writes premultiplied pixels.
    for (int i = 0; i <= kOverdrawLastCount; ++i)
      colors_[i] = SkColor4f::FromColor(kOverdrawCountColors[i]).premul();
  }

  void FilterPM(SkPMColor4f* colors, int count) const override {
    for (int i = 0; i < count; ++i) {
      // Rounding keeps a count just under a whole number from dropping by one. Alpha 3/255 gives
      // 3, green; 9/255 is clamped to 5, the strongest red.
      const int draws = static_cast<int>(std::lround(colors[i].fA * 255.0f));
      colors[i] = colors_[std::clamp(draws, 0, kOverdrawLastCount)];
    }
  }

 private:
  SkPMColor4f colors_[kOverdrawLastCount + 1];
};

}  // namespace

sk_sp<SkColorFilter> SkiaHelper::MakeOverdrawColorFilter() {
  return sk_make_sp<OverdrawColorFilter>();
}

}  // namespace loom
