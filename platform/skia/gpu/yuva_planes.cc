#include "platform/skia/gpu/yuva_planes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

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
  return {};
}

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
    case kRec709_Limited_SkYUVColorSpace:
      break;
  }
  return {0.2126f, 0.0722f, false, false};
}

// Channel `channel` (red, green, blue, alpha) of a premultiplied platform-order pixel, as the
// unpremultiplied value a GPU would sample.
float ChannelOf(uint32_t pm, int channel) {
  uint32_t c = skia_raster::Unpremultiply(pm);
  constexpr int kShift[4] = {16, 8, 0, 24};
  return float((c >> kShift[channel]) & 0xFF);
}

uint32_t ToPixel(float y, float u, float v, float a, const Matrix& m) {
  float r, g, b;
  if (m.identity) {
    r = v;
    g = y;
    b = u;
  } else {
    float luma = m.full_range ? y : (y - 16) * 255 / 219;
    float cb = (u - 128) * (m.full_range ? 1.0f : 255.0f / 224);
    float cr = (v - 128) * (m.full_range ? 1.0f : 255.0f / 224);
    r = luma + 2 * (1 - m.kr) * cr;
    b = luma + 2 * (1 - m.kb) * cb;
    g = (luma - m.kr * r - m.kb * b) / (1 - m.kr - m.kb);
  }
  auto byte = [](float x) { return static_cast<uint32_t>(std::clamp(SkRoundSaturate(x), 0, 255)); };
  uint32_t color = (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
  return skia_raster::Premultiply(color);
}

}  // namespace

bool ComposeYUVA(const SkYUVAInfo& yuva_info, const std::vector<SkBitmap>& planes,
                 SkBitmap* result) {
  SkISize sizes[SkYUVAInfo::kMaxPlanes];
  const int count = yuva_info.planeDimensions(sizes);
  if (count == 0 || static_cast<int>(planes.size()) != count) return false;
  for (int i = 0; i < count; ++i) {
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
  auto sample = [&](const Location& at, int x, int y) {
    const SkBitmap& plane = planes[at.plane];
    int px = std::min(x * sizes[at.plane].width() / width, sizes[at.plane].width() - 1);
    int py = std::min(y * sizes[at.plane].height() / height, sizes[at.plane].height() - 1);
    return ChannelOf(*plane.getAddr32(px, py), at.channel);
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float a = where[3].plane < 0 ? 255.0f : sample(where[3], x, y);
      *pixels.getAddr32(x, y) = ToPixel(sample(where[0], x, y), sample(where[1], x, y),
                                        sample(where[2], x, y), a, matrix);
    }
  }
  pixels.setImmutable();
  *result = std::move(pixels);
  return true;
}

}  // namespace skia_gpu
