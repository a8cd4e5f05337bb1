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

// yuv = rows * (r, g, b) + offsets, with r, g, b from 0 to 255: the colour space's matrix with
// its range folded in.
struct YUVMatrix {
  float rows[3][3];
  float offsets[3];
};

YUVMatrix MatrixOf(const YUVCoefficients& k) {
  if (k.identity) return {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 0, 0}};
  const float kg = 1 - k.kr - k.kb;
  const float u_scale = 1 / (2 * (1 - k.kb));
  const float v_scale = 1 / (2 * (1 - k.kr));
  const float luma_range = k.full_range ? 1.f : 219.f / 255.f;
  const float chroma_range = k.full_range ? 1.f : 224.f / 255.f;
  const float y_row[3] = {k.kr, kg, k.kb};
  YUVMatrix m{};
  for (int c = 0; c < 3; ++c) {
    m.rows[0][c] = y_row[c] * luma_range;
    // u = (b - y) * u_scale, v = (r - y) * v_scale.
    m.rows[1][c] = ((c == 2 ? 1.f : 0.f) - y_row[c]) * u_scale * chroma_range;
    m.rows[2][c] = ((c == 0 ? 1.f : 0.f) - y_row[c]) * v_scale * chroma_range;
  }
  m.offsets[0] = k.full_range ? 0.f : 16.f;
  m.offsets[1] = m.offsets[2] = 128.f;
  return m;
}

float Apply(const float row[3], float offset, const float rgb[3]) {
  return row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2] + offset;
}

// Unpremultiplied r, g, b of a premultiplied platform-order pixel, 0 to 255.
void RGBOf(uint32_t pm, float rgb[3]) {
  const uint32_t c = pm >> 24 == 0xFF ? pm : Unpremultiply(pm);
  rgb[0] = float((c >> 16) & 0xFF);
  rgb[1] = float((c >> 8) & 0xFF);
  rgb[2] = float(c & 0xFF);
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
  const YUVMatrix m = MatrixOf(CoefficientsOf(yuv_color_space));
  const int width = src.width(), height = src.height();
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  std::vector<PlaneReadResult::Plane> planes(3);
  planes[0] = {std::vector<uint8_t>(size_t(width) * height), size_t(width)};
  for (int i = 1; i < 3; ++i) {
    planes[i] = {std::vector<uint8_t>(size_t(chroma_width) * chroma_height), size_t(chroma_width)};
  }
  // Each pixel is read once: its luma is written and its colour summed into its 2x2 block.
  std::vector<float> sums(size_t(chroma_width) * 3);
  for (int cy = 0; cy < chroma_height; ++cy) {
    std::fill(sums.begin(), sums.end(), 0.f);
    const int rows = std::min(2, height - 2 * cy);
    for (int dy = 0; dy < rows; ++dy) {
      const int y = 2 * cy + dy;
      const uint32_t* row = src.addr32(0, y);
      uint8_t* luma = planes[0].data.data() + size_t(y) * width;
      for (int x = 0; x < width; ++x) {
        float rgb[3];
        RGBOf(row[x], rgb);
        luma[x] = RoundToByte(Apply(m.rows[0], m.offsets[0], rgb));
        float* sum = &sums[size_t(x / 2) * 3];
        sum[0] += rgb[0];
        sum[1] += rgb[1];
        sum[2] += rgb[2];
      }
    }
    for (int cx = 0; cx < chroma_width; ++cx) {
      const int n = rows * std::min(2, width - 2 * cx);
      float* sum = &sums[size_t(cx) * 3];
      for (int c = 0; c < 3; ++c) sum[c] /= float(n);
      planes[1].data[size_t(cy) * chroma_width + cx] = RoundToByte(Apply(m.rows[1], m.offsets[1], sum));
      planes[2].data[size_t(cy) * chroma_width + cx] = RoundToByte(Apply(m.rows[2], m.offsets[2], sum));
    }
  }
  return std::make_unique<PlaneReadResult>(std::move(planes));
}

}  // namespace skia_raster
