#include "platform/gfx/color_conversion_sk_filter_cache.h"

namespace gfx {
namespace {

struct LumaCoefficients {
  float kr;
  float kb;
};

LumaCoefficients CoefficientsOf(ColorSpace::MatrixID matrix) {
  switch (matrix) {
    case ColorSpace::MatrixID::kFCC:
      return {0.30f, 0.11f};
    case ColorSpace::MatrixID::kBT470BG:
    case ColorSpace::MatrixID::kSMPTE170M:
      return {0.299f, 0.114f};
    case ColorSpace::MatrixID::kSMPTE240M:
      return {0.212f, 0.087f};
    case ColorSpace::MatrixID::kBT2020_NCL:
    case ColorSpace::MatrixID::kBT2020_CL:
      return {0.2627f, 0.0593f};
    default:
      return {0.2126f, 0.0722f};
  }
}

bool IsYUV(ColorSpace::MatrixID matrix) {
  return matrix != ColorSpace::MatrixID::kRGB && matrix != ColorSpace::MatrixID::kGBR &&
         matrix != ColorSpace::MatrixID::kInvalid;
}

// Row-major 4x5 matrix (offsets in [0, 1] units) taking (value - offset) * multiplier, then,
// for YUV sources, Y in R, U in G and V in B to RGB.
void ConversionMatrix(const ColorSpace& src, float offset, float multiplier, float out[20]) {
  float y_scale = 1.0f, c_scale = 1.0f, y_bias = 0.0f, c_bias = 0.0f;
  float rgb[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (IsYUV(src.matrix())) {
    const bool limited = src.range() != ColorSpace::RangeID::kFull;
    y_scale = limited ? 255.0f / 219.0f : 1.0f;
    c_scale = limited ? 255.0f / 224.0f : 1.0f;
    y_bias = limited ? 16.0f / 255.0f : 0.0f;
    c_bias = 128.0f / 255.0f;
    const auto [kr, kb] = CoefficientsOf(src.matrix());
    const float kg = 1.0f - kr - kb;
    const float m[3][3] = {{1.0f, 0.0f, 2.0f * (1.0f - kr)},
                           {1.0f, -2.0f * kb * (1.0f - kb) / kg, -2.0f * kr * (1.0f - kr) / kg},
                           {1.0f, 2.0f * (1.0f - kb), 0.0f}};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) rgb[r][c] = m[r][c];
    }
  }
  // Each input channel i becomes (v * multiplier - multiplier * offset - bias_i) * scale_i.
  const float scale[3] = {y_scale, c_scale, c_scale};
  const float bias[3] = {y_bias, c_bias, c_bias};
  for (int r = 0; r < 3; ++r) {
    float translate = 0.0f;
    for (int c = 0; c < 3; ++c) {
      out[r * 5 + c] = rgb[r][c] * scale[c] * multiplier;
      translate -= rgb[r][c] * scale[c] * (multiplier * offset + bias[c]);
    }
    out[r * 5 + 3] = 0.0f;
    out[r * 5 + 4] = translate;
  }
  for (int c = 0; c < 5; ++c) out[15 + c] = c == 3 ? 1.0f : 0.0f;
}

}  // namespace

ColorConversionSkFilterCache::ColorConversionSkFilterCache() = default;
ColorConversionSkFilterCache::~ColorConversionSkFilterCache() = default;

sk_sp<SkColorFilter> ColorConversionSkFilterCache::Get(const ColorSpace& src, const ColorSpace& dst,
                                                       float resource_offset,
                                                       float resource_multiplier,
                                                       float sdr_max_luminance_nits,
                                                       float dst_max_luminance_relative) {
  const Key key{src,
                dst,
                resource_offset,
                resource_multiplier,
                sdr_max_luminance_nits,
                dst_max_luminance_relative};
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  float matrix[20];
  ConversionMatrix(src, resource_offset, resource_multiplier, matrix);
  sk_sp<SkColorFilter> filter = SkColorFilters::Matrix(matrix);
  cache_.emplace(key, filter);
  return filter;
}

}  // namespace gfx
