#ifndef LOOM_SERVICE_DISPLAY_SKIA_OVERDRAW_COLOR_FILTER_H_
#define LOOM_SERVICE_DISPLAY_SKIA_OVERDRAW_COLOR_FILTER_H_

#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_ref_cnt.h"

namespace loom {

// Colours an overdraw count, kept in alpha as 1/255 per draw, the way the GL renderer shows
// overdraw: twice blue, three times green, four times light red, five or more red; pixels drawn
// once or never stay transparent.
sk_sp<SkColorFilter> MakeOverdrawColorFilter();

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_OVERDRAW_COLOR_FILTER_H_
