/*
 * Builds one premultiplied image on the CPU from separate or packed YUV(A) planes. ComposeYUVA
 * checks the planes against the layout, looks up where each component lies and which conversion
 * applies, then fills the output row by row from the nearest samples. ChannelOf undoes
 * premultiplication on the way in, and ToPixel applies the image's own alpha on the way out. The
 * result is handed over only once it is complete, so a failure leaves the caller's bitmap as it
 * was.
 */
#include "platform/skia/gpu/yuva_planes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/sk_saturate.h"

namespace skia_gpu {
namespace {

// Where a component lies: its plane and channel (0 red, 1 green, 2 blue, 3 alpha); no plane
// for a missing alpha.
struct Location {
  int plane = -1;
  int channel = 0;
};

// Y, U, V and A in that order.
std::array<Location, 4> LocationsOf(SkYUVAInfo::PlaneConfig config) {
  using C = SkYUVAInfo::PlaneConfig;
  switch (config) {
    case C::kY_U_V:
      return {{{0, 0}, {1, 0}, {2, 0}, {}}};
    case C::kY_V_U:
      return {{{0, 0}, {2, 0}, {1, 0}, {}}};
    case C::kY_UV:
      return {{{0, 0}, {1, 0}, {1, 1}, {}}};
    case C::kY_VU:
      // The entries stay in Y, U, V order whatever the plane's order: V comes first in plane 1, so
      // U is read from its green and V from its red.
      return {{{0, 0}, {1, 1}, {1, 0}, {}}};
    case C::kYUV:
      return {{{0, 0}, {0, 1}, {0, 2}, {}}};
    case C::kUYV:
      return {{{0, 1}, {0, 0}, {0, 2}, {}}};
    case C::kY_U_V_A:
      return {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
    case C::kY_V_U_A:
      return {{{0, 0}, {2, 0}, {1, 0}, {3, 0}}};
    case C::kY_UV_A:
      return {{{0, 0}, {1, 0}, {1, 1}, {2, 0}}};
    case C::kY_VU_A:
      return {{{0, 0}, {1, 1}, {1, 0}, {2, 0}}};
    case C::kYUVA:
      return {{{0, 0}, {0, 1}, {0, 2}, {0, 3}}};
    case C::kUYVA:
      return {{{0, 1}, {0, 0}, {0, 2}, {0, 3}}};
    case C::kUnknown:
      break;
  }
  // Every component is left without a plane, which ComposeYUVA's loops skip.
  return {};
}

// The weights of red and blue in luma; green's is what remains of 1. With `identity` set the
// weights are not used.
struct Matrix {
  float kr, kb;
  bool full_range;
  bool identity;
};

Matrix MatrixOf(SkYUVColorSpace space) {
  switch (space) {
    case kJPEG_Full_SkYUVColorSpace:
      return {0.299f, 0.114f, true, false};
    case kRec601_Limited_SkYUVColorSpace:
      return {0.299f, 0.114f, false, false};
    case kRec709_Full_SkYUVColorSpace:
      return {0.2126f, 0.0722f, true, false};
    case kBT2020_8bit_Full_SkYUVColorSpace:
    case kBT2020_10bit_Full_SkYUVColorSpace:
    case kBT2020_12bit_Full_SkYUVColorSpace:
      return {0.2627f, 0.0593f, true, false};
    case kBT2020_8bit_Limited_SkYUVColorSpace:
    case kBT2020_10bit_Limited_SkYUVColorSpace:
    case kBT2020_12bit_Limited_SkYUVColorSpace:
      return {0.2627f, 0.0593f, false, false};
    case kIdentity_SkYUVColorSpace:
      return {0, 0, true, true};
    // Shares the final return with values that have no case above.
    case kRec709_Limited_SkYUVColorSpace:
      break;
  }
  return {0.2126f, 0.0722f, false, false};
}

// Channel `channel` (red, green, blue, alpha) of a premultiplied platform-order pixel, as the
// unpremultiplied value a GPU would sample.
// Where each channel (red, green, blue, alpha) lies in a platform-order pixel.
constexpr int kShift[4] = {16, 8, 0, 24};

// The pixel is divided by its alpha first: a stored red of 64 under alpha 128 is read as about
// 128.
uint32_t ChannelOf(uint32_t pm, int channel) {
  // Planes are nearly always opaque, and opaque pixels are their own unpremultiplied colour.
  if ((pm >> 24) != 0xFF) pm = skia_raster::Unpremultiply(pm);
  return (pm >> kShift[channel]) & 0xFF;
}

uint32_t ToPixel(uint32_t y, uint32_t u, uint32_t v, uint32_t a, const Matrix& m) {
  uint32_t r, g, b;
  if (m.identity) {
    // Identity planes hold the colours themselves: green in Y, blue in U and red in V.
    r = v;
    g = y;
    b = u;
  } else {
    // Limited luma runs from 16 to 235, 219 steps stretched to 255: 16 gives 0 and 235 gives 255.
    const float luma = m.full_range ? float(y) : (float(y) - 16) * 255 / 219;
    // Chroma is centred on 128. Limited chroma spans 224 steps, so 240 gives 112 * 255 / 224 =
    // 127.5.
    const float cb = (float(u) - 128) * (m.full_range ? 1.0f : 255.0f / 224);
    const float cr = (float(v) - 128) * (m.full_range ? 1.0f : 255.0f / 224);
    const float rf = luma + 2 * (1 - m.kr) * cr;
    const float bf = luma + 2 * (1 - m.kb) * cb;
    // Solves luma = kr * r + kg * g + kb * b for green. It needs red and blue before they are
    // clamped; for a grey, where both equal luma, green comes out as luma too.
    const float gf = (luma - m.kr * rf - m.kb * bf) / (1 - m.kr - m.kb);
    auto byte = [](float x) {
      // Valid samples can lie outside the RGB range: full-range Y 255 with V 255 and a kr of 0.299
      // gives a red of about 433, which becomes 255.
      return static_cast<uint32_t>(std::clamp(SkRoundSaturate(x), 0, 255));
    };
    r = byte(rf);
    g = byte(gf);
    b = byte(bf);
  }
  const uint32_t color = (a << 24) | (r << 16) | (g << 8) | b;
  return a == 255 ? color : skia_raster::Premultiply(color);
}

}  // namespace

bool ComposeYUVA(const SkYUVAInfo& yuva_info, const std::vector<SkBitmap>& planes,
                 SkBitmap* result) {
  SkISize sizes[SkYUVAInfo::kMaxPlanes];
  const int count = yuva_info.planeDimensions(sizes);
  // A count of 0 means the info describes no usable layout. Beyond that the planes must match the
  // layout one for one.
  if (count == 0 || static_cast<int>(planes.size()) != count) return false;
  for (int i = 0; i < count; ++i) {
    // A plane may be larger than the layout asks for; the sampling below then stays within the
    // expected size.
    if (planes[i].drawsNothing() || planes[i].width() < sizes[i].width() ||
        planes[i].height() < sizes[i].height()) {
      return false;
    }
  }
  const std::array<Location, 4> where = LocationsOf(yuva_info.planeConfig());
  const Matrix matrix = MatrixOf(yuva_info.yuvColorSpace());
  const int width = yuva_info.width(), height = yuva_info.height();
  SkBitmap pixels;
  if (!pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(width, height))) return false;
  // Nearest sampling: each plane's column of every output column, worked out once.
  std::array<std::vector<int>, 4> columns;
  for (int c = 0; c < 4; ++c) {
    if (where[c].plane < 0) continue;
    const int plane_width = sizes[where[c].plane].width();
    columns[c].resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
      // With 5 output columns over a plane 3 wide, columns 0 to 4 read 0, 0, 1, 1, 2. The product
      // is taken in 64 bits so that large sizes do not overflow.
      columns[c][x] = std::min(static_cast<int>(int64_t{x} * plane_width / width), plane_width - 1);
    }
  }
  for (int y = 0; y < height; ++y) {
    // A row left null marks a component the layout does not have.
    std::array<const uint32_t*, 4> rows = {};
    for (int c = 0; c < 4; ++c) {
      if (where[c].plane < 0) continue;
      const int plane_height = sizes[where[c].plane].height();
      const int py =
          std::min(static_cast<int>(int64_t{y} * plane_height / height), plane_height - 1);
      rows[c] = planes[where[c].plane].getAddr32(0, py);
    }
    uint32_t* out = pixels.getAddr32(0, y);
    // Holds only without an alpha component, since the short path writes opaque pixels.
    const bool rearranged = matrix.identity && rows[0] && rows[1] && rows[2] && !rows[3];
    for (int x = 0; x < width; ++x) {
      if (rearranged) {
        // Video's usual case, opaque planes rearranged: one test instead of one per plane.
        const uint32_t py = rows[0][columns[0][x]];
        const uint32_t pu = rows[1][columns[1][x]];
        const uint32_t pv = rows[2][columns[2][x]];
        // The combined top byte is 0xFF only when all three are. A single alpha of 0x80 sends the
        // pixel to the general path, which unpremultiplies it.
        if ((py & pu & pv) >> 24 == 0xFF) {
          out[x] = 0xFF000000u | ((pv >> kShift[where[2].channel]) & 0xFF) << 16 |
                   ((py >> kShift[where[0].channel]) & 0xFF) << 8 |
                   ((pu >> kShift[where[1].channel]) & 0xFF);
          continue;
        }
      }
      // A missing alpha counts as 255, so the image is opaque.
      uint32_t yuva[4] = {0, 0, 0, 255};
      for (int c = 0; c < 4; ++c) {
        if (rows[c]) yuva[c] = ChannelOf(rows[c][columns[c][x]], where[c].channel);
      }
      out[x] = ToPixel(yuva[0], yuva[1], yuva[2], yuva[3], matrix);
    }
  }
  // Set after the last pixel is written, as the bitmap is not to change from here on.
  pixels.setImmutable();
  *result = std::move(pixels);
  return true;
}

}  // namespace skia_gpu
