#ifndef TESTING_DISPLAY_HDR_VIDEO_ROW_H_
#define TESTING_DISPLAY_HDR_VIDEO_ROW_H_

#include <array>
#include <cstdint>

#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color.h"

namespace loom {

// HDR video lent as an opaque RGB texture, one texel per code in a row, shown one texel a pixel
// by a video frame's texture quad on an sRGB display with the default SDR white (203 nits).
struct HDRVideoCase {
  const char* name;
  gfx::ColorSpace color_space;
};
inline const HDRVideoCase kHDRVideoCases[] = {
    {"BT2020PQ", gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT2020,
                                 gfx::ColorSpace::TransferID::kPQ)},
    {"BT2020HLG", gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT2020,
                                  gfx::ColorSpace::TransferID::kHLG)},
};

// Black, dim and mid greys, SDR white's neighbourhood, colours across the gamut and the peak,
// where tone mapping presses hardest.
using HDRVideoCode = std::array<uint8_t, 3>;
inline constexpr HDRVideoCode kHDRVideoCodes[] = {
    {0, 0, 0},       {64, 64, 64},    {128, 128, 128}, {150, 100, 60},  {60, 150, 100},
    {100, 60, 150},  {170, 170, 170}, {200, 180, 160}, {230, 120, 40},  {255, 255, 255}};

// The codes in a row, opaque.
SkBitmap MakeHDRVideoCodeRow();

// Appends a root pass of `size` (the row's) showing `texture` texel for pixel.
void BuildHDRVideoFrame(AggregatedRenderPassList* passes, ResourceId texture,
                        const gfx::Size& size);

// What the display must show for `code` of `c`, from the published curves: the signal to light
// relative to SDR white, BT.2020 primaries to BT.709, the brightest channel tone mapped from the
// curve's peak to SDR white, and the sRGB curve; rounded to 8 bits.
SkColor HDRVideoCodeOnSRGB(const HDRVideoCase& c, const HDRVideoCode& code);

}  // namespace loom

#endif  // TESTING_DISPLAY_HDR_VIDEO_ROW_H_
