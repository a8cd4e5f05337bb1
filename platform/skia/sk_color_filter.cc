/*
 * Recolours single colours and pixel rows through colour filters. The public entry points convert
 * their input to premultiplied floats and hand it to the virtual FilterPM, which each concrete
 * filter supplies; the results are then converted back. The matrix filter also replaces FilterRow
 * to try a dedicated row routine first. The factories at the end reject unusable parameters by
 * returning null, so the filter classes don't test for them again.
 */
#include "platform/skia/sk_color_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/skia/raster/blend.h"
#include "platform/skia/raster/color_matrix_row.h"

namespace {

// A result that is not a number (a matrix of huge entries) comes out 0, not as a byte undefined.
float Clamp01(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

class MatrixColorFilter final : public SkColorFilter {
 public:
  explicit MatrixColorFilter(const float m[20]) { std::copy(m, m + 20, matrix_.begin()); }

  void FilterPM(SkPMColor4f* colors, int count) const override {
    const float* m = matrix_.data();
    for (int i = 0; i < count; ++i) {
      // With a red offset of 0.5, premultiplied red 0.125 at alpha 0.5 becomes 0.25 here, then
      // 0.75, and is stored as 0.375. At alpha 0 the input is all zeros, so only the offset column
      // counts.
      SkColor4f c = colors[i].unpremul();
      float in[4] = {c.fR, c.fG, c.fB, c.fA};
      float out[4];
      for (int row = 0; row < 4; ++row) {
        const float* r = m + row * 5;
        out[row] = Clamp01(r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4]);
      }
      colors[i] = SkColor4f{out[0], out[1], out[2], out[3]}.premul();
    }
  }

  void FilterRow(uint32_t* pixels, int count) const override {
    // The return value is taken as the number of leading pixels finished; the base version does
    // the rest through FilterPM. Both paths must give identical bytes, or a pixel's result would
    // depend on its position in the row.
    const int done = skia_raster::ColorMatrixRow(pixels, count, matrix_.data());
    SkColorFilter::FilterRow(pixels + done, count - done);
  }

 private:
  bool onAsAColorMatrix(float matrix[20]) const override {
    std::copy(matrix_.begin(), matrix_.end(), matrix);
    return true;
  }

  std::array<float, 20> matrix_;
};

class BlendColorFilter final : public SkColorFilter {
 public:
  BlendColorFilter(const SkColor4f& color, SkBlendMode mode)
      : color_(SkColor4f{Clamp01(color.fR), Clamp01(color.fG), Clamp01(color.fB), Clamp01(color.fA)}
                   .premul()),
        mode_(mode) {}

  void FilterPM(SkPMColor4f* colors, int count) const override {
    // Both arrays run blue, green, red, alpha, so out[2] is red and out[0] blue when the result is
    // read back.
    const float src[4] = {color_.fB, color_.fG, color_.fR, color_.fA};
    for (int i = 0; i < count; ++i) {
      const float dst[4] = {colors[i].fB, colors[i].fG, colors[i].fR, colors[i].fA};
      float out[4];
      skia_raster::BlendFloat(mode_, src, dst, out);
      float a = Clamp01(out[3]);
      // Colour is capped at alpha to keep the result valid as premultiplied: red 0.8 with alpha
      // 0.5 is stored as 0.5.
      colors[i] = {std::clamp(out[2], 0.0f, a), std::clamp(out[1], 0.0f, a),
                   std::clamp(out[0], 0.0f, a), a};
    }
  }

 private:
  const SkPMColor4f color_;
  const SkBlendMode mode_;
};

// Neither pointer may be null; Compose sees to that. FilterRow is inherited, so both stages run on
// floats and rounding to bytes happens once, after the outer one.
class ComposeColorFilter final : public SkColorFilter {
 public:
  ComposeColorFilter(sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner)
      : outer_(std::move(outer)), inner_(std::move(inner)) {}

  void FilterPM(SkPMColor4f* colors, int count) const override {
    inner_->FilterPM(colors, count);
    outer_->FilterPM(colors, count);
  }

 private:
  const sk_sp<SkColorFilter> outer_;
  const sk_sp<SkColorFilter> inner_;
};

}  // namespace

SkColor4f SkColorFilter::filterColor4f(const SkColor4f& color, SkColorSpace*, SkColorSpace*) const {
  SkColor4f clamped{Clamp01(color.fR), Clamp01(color.fG), Clamp01(color.fB), Clamp01(color.fA)};
  SkPMColor4f pm = clamped.premul();
  FilterPM(&pm, 1);
  return pm.unpremul();
}

SkColor SkColorFilter::filterColor(SkColor color) const {
  return filterColor4f(SkColor4f::FromColor(color), nullptr, nullptr).toSkColor();
}

sk_sp<SkColorFilter> SkColorFilter::makeComposed(sk_sp<SkColorFilter> inner) const {
  return SkColorFilters::Compose(sk_ref_sp(const_cast<SkColorFilter*>(this)), std::move(inner));
}

bool SkColorFilter::affectsTransparentBlack() const {
  SkPMColor4f pm{0, 0, 0, 0};
  FilterPM(&pm, 1);
  return pm.fA != 0 || pm.fR != 0 || pm.fG != 0 || pm.fB != 0;
}

void SkColorFilter::FilterRow(uint32_t* pixels, int count) const {
  // Whole images go through here: the loops convert through signed integers, which vectorise.
  constexpr int kChunk = 256;
  // A fixed buffer serves rows of any length: 600 pixels go as chunks of 256, 256 and 88.
  SkPMColor4f colors[kChunk];
  constexpr float k = 1 / 255.0f;
  auto channel = [](uint32_t pixel, int shift) {
    return static_cast<float>(static_cast<int32_t>((pixel >> shift) & 0xFF)) * k;
  };
  auto byte = [](float v) {
    // Adding 0.5 before truncating rounds to nearest only for non-negative input, hence the clamps
    // at the calls below.
    return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f + 0.5f));
  };
  for (int start = 0; start < count; start += kChunk) {
    int n = std::min(kChunk, count - start);
    uint32_t* p = pixels + start;
    for (int i = 0; i < n; ++i) {
      colors[i] = {channel(p[i], 16), channel(p[i], 8), channel(p[i], 0), channel(p[i], 24)};
    }
    FilterPM(colors, n);
    for (int i = 0; i < n; ++i) {
      // No channel above alpha; byte() keeps that order.
      const float a = Clamp01(colors[i].fA);
      p[i] = (byte(a) << 24) | (byte(std::clamp(colors[i].fR, 0.0f, a)) << 16) |
             (byte(std::clamp(colors[i].fG, 0.0f, a)) << 8) |
             byte(std::clamp(colors[i].fB, 0.0f, a));
    }
  }
}

namespace SkColorFilters {

sk_sp<SkColorFilter> Matrix(const float row_major[20]) {
  if (!row_major || !std::all_of(row_major, row_major + 20, [](float v) { return std::isfinite(v); })) {
    return nullptr;
  }
  return sk_make_sp<MatrixColorFilter>(row_major);
}

sk_sp<SkColorFilter> Blend(const SkColor4f& color, SkBlendMode mode) {
  // The mode is range-checked because an integer cast to the enum can hold a value that names no
  // mode.
  if (!std::isfinite(color.fR) || !std::isfinite(color.fG) || !std::isfinite(color.fB) ||
      !std::isfinite(color.fA) || int(mode) < 0 || int(mode) >= kSkBlendModeCount) {
    return nullptr;
  }
  return sk_make_sp<BlendColorFilter>(color, mode);
}

sk_sp<SkColorFilter> Blend(SkColor color, SkBlendMode mode) {
  return Blend(SkColor4f::FromColor(color), mode);
}

sk_sp<SkColorFilter> Compose(sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner) {
  if (!outer) return inner;
  if (!inner) return outer;
  return sk_make_sp<ComposeColorFilter>(std::move(outer), std::move(inner));
}

}  // namespace SkColorFilters
