#include "platform/skia/raster/rescale.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/sk_saturate.h"

namespace skia_raster {
namespace {

int NextSide(int from, int to) {
  if (to < from) return std::max(to, (from + 1) / 2);
  return std::min(to, from * 2);
}

struct YUVCoefficients {
  float kr, kb;
  bool full_range;
  bool identity;
};

YUVCoefficients CoefficientsOf(SkYUVColorSpace space) {
  constexpr float k601r = 0.299f, k601b = 0.114f;
  constexpr float k709r = 0.2126f, k709b = 0.0722f;
  constexpr float k2020r = 0.2627f, k2020b = 0.0593f;
  switch (space) {
    case kJPEG_Full_SkYUVColorSpace:
      return {k601r, k601b, true, false};
    case kRec601_Limited_SkYUVColorSpace:
      return {k601r, k601b, false, false};
    case kRec709_Full_SkYUVColorSpace:
      return {k709r, k709b, true, false};
    case kBT2020_8bit_Full_SkYUVColorSpace:
    case kBT2020_10bit_Full_SkYUVColorSpace:
    case kBT2020_12bit_Full_SkYUVColorSpace:
      return {k2020r, k2020b, true, false};
    case kBT2020_8bit_Limited_SkYUVColorSpace:
    case kBT2020_10bit_Limited_SkYUVColorSpace:
    case kBT2020_12bit_Limited_SkYUVColorSpace:
      return {k2020r, k2020b, false, false};
    case kIdentity_SkYUVColorSpace:
      return {0, 0, true, true};
    case kRec709_Limited_SkYUVColorSpace:
      break;
  }
  return {k709r, k709b, false, false};
}

uint8_t RoundToByte(float v) {
  return static_cast<uint8_t>(std::clamp(SkRoundSaturate(v), 0, 255));
}

// Unpremultiplied r, g, b of a premultiplied platform-order pixel, 0 to 255.
void RGBOf(uint32_t pm, float rgb[3]) {
  uint32_t c = Unpremultiply(pm);
  rgb[0] = float((c >> 16) & 0xFF);
  rgb[1] = float((c >> 8) & 0xFF);
  rgb[2] = float(c & 0xFF);
}

void ToYUV(const float rgb[3], const YUVCoefficients& k, float yuv[3]) {
  if (k.identity) {
    yuv[0] = rgb[1];
    yuv[1] = rgb[2];
    yuv[2] = rgb[0];
    return;
  }
  float y = k.kr * rgb[0] + (1 - k.kr - k.kb) * rgb[1] + k.kb * rgb[2];
  float u = (rgb[2] - y) / (2 * (1 - k.kb));
  float v = (rgb[0] - y) / (2 * (1 - k.kr));
  if (k.full_range) {
    yuv[0] = y;
    yuv[1] = u + 128;
    yuv[2] = v + 128;
  } else {
    yuv[0] = 16 + y * 219 / 255;
    yuv[1] = 128 + u * 224 / 255;
    yuv[2] = 128 + v * 224 / 255;
  }
}

}  // namespace

bool Rescale(const SkPixmap& src, SkISize size, SkImage::RescaleMode mode, SkBitmap* result) {
  if (size.isEmpty() || src.width() <= 0 || src.height() <= 0 || !src.addr()) return false;
  SkSamplingOptions sampling;
  if (mode == SkImage::RescaleMode::kRepeatedLinear) {
    sampling = SkSamplingOptions(SkFilterMode::kLinear);
  } else if (mode == SkImage::RescaleMode::kRepeatedCubic) {
    sampling = SkSamplingOptions(SkCubicResampler::Mitchell());
  }
  // The result is allocated first, so that a size that cannot be had fails before any work.
  SkBitmap target;
  if (!target.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height()))) {
    return false;
  }
  SkBitmap current;
  SkPixmap from = src;
  while (true) {
    SkISize next = mode == SkImage::RescaleMode::kNearest
                       ? size
                       : SkISize::Make(NextSide(from.width(), size.width()),
                                       NextSide(from.height(), size.height()));
    SkBitmap step;
    if (next == size) {
      step = target;
    } else if (!step.tryAllocPixels(SkImageInfo::MakeN32Premul(next.width(), next.height()))) {
      return false;
    }
    if (!from.scalePixels(step.pixmap(), sampling)) return false;
    if (next == size) break;
    current = std::move(step);
    from = current.pixmap();
  }
  *result = std::move(target);
  return true;
}

PlaneReadResult::PlaneReadResult(std::vector<Plane> planes) : planes_(std::move(planes)) {}

PlaneReadResult::~PlaneReadResult() = default;

std::unique_ptr<PlaneReadResult> ConvertToYUV420(const SkPixmap& src,
                                                 SkYUVColorSpace yuv_color_space) {
  if (src.width() <= 0 || src.height() <= 0 || !src.addr() ||
      src.colorType() != kBGRA_8888_SkColorType || src.alphaType() == kUnpremul_SkAlphaType) {
    return nullptr;
  }
  const YUVCoefficients k = CoefficientsOf(yuv_color_space);
  const int width = src.width(), height = src.height();
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  std::vector<PlaneReadResult::Plane> planes(3);
  planes[0] = {std::vector<uint8_t>(size_t(width) * height), size_t(width)};
  for (int i = 1; i < 3; ++i) {
    planes[i] = {std::vector<uint8_t>(size_t(chroma_width) * chroma_height), size_t(chroma_width)};
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float rgb[3], yuv[3];
      RGBOf(*src.addr32(x, y), rgb);
      ToYUV(rgb, k, yuv);
      planes[0].data[size_t(y) * width + x] = RoundToByte(yuv[0]);
    }
  }
  for (int cy = 0; cy < chroma_height; ++cy) {
    for (int cx = 0; cx < chroma_width; ++cx) {
      float sum[3] = {0, 0, 0};
      int n = 0;
      for (int y = 2 * cy; y < std::min(2 * cy + 2, height); ++y) {
        for (int x = 2 * cx; x < std::min(2 * cx + 2, width); ++x) {
          float rgb[3];
          RGBOf(*src.addr32(x, y), rgb);
          for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
          ++n;
        }
      }
      for (float& s : sum) s /= float(n);
      float yuv[3];
      ToYUV(sum, k, yuv);
      planes[1].data[size_t(cy) * chroma_width + cx] = RoundToByte(yuv[1]);
      planes[2].data[size_t(cy) * chroma_width + cx] = RoundToByte(yuv[2]);
    }
  }
  return std::make_unique<PlaneReadResult>(std::move(planes));
}

}  // namespace skia_raster
