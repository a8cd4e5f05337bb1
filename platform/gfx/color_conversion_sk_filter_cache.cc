#include "platform/gfx/color_conversion_sk_filter_cache.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/gfx/color_transform.h"

namespace gfx {
namespace {

// Runs a colour transform on unpremultiplied colour, after undoing the resource's offset and
// multiplier; alpha passes through.
class ColorTransformSkFilter final : public SkColorFilter {
 public:
  ColorTransformSkFilter(std::unique_ptr<ColorTransform> transform, float offset, float multiplier)
      : transform_(std::move(transform)), offset_(offset), multiplier_(multiplier) {}

  void FilterPM(SkPMColor4f* colors, int count) const override {
    // A stack chunk, so that no pixel allocates.
    constexpr int kChunk = 64;
    ColorTransform::TriStim chunk[kChunk];
    for (int start = 0; start < count; start += kChunk) {
      const int n = std::min(kChunk, count - start);
      SkPMColor4f* pm = colors + start;
      for (int i = 0; i < n; ++i) {
        const SkColor4f c = pm[i].unpremul();
        chunk[i].SetPoint(Sample(c.fR), Sample(c.fG), Sample(c.fB));
      }
      transform_->Transform(chunk, static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        pm[i] =
            SkColor4f{Clamp01(chunk[i].x()), Clamp01(chunk[i].y()), Clamp01(chunk[i].z()), pm[i].fA}
                .premul();
      }
    }
  }

 private:
  float Sample(float value) const { return (value - offset_) * multiplier_; }
  // Not-a-number from out-of-domain curves turns black rather than poisoning the blend.
  static float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

  const std::unique_ptr<ColorTransform> transform_;
  const float offset_;
  const float multiplier_;
};

sk_sp<SkColorFilter> MakeFilter(const ColorSpace& src, const ColorSpace& dst, float offset,
                                float multiplier, const ColorTransform::Options& options) {
  std::unique_ptr<ColorTransform> transform = ColorTransform::NewColorTransform(src, dst, options);
  if (transform->IsIdentity() && offset == 0.f && multiplier == 1.f) return nullptr;
  return sk_make_sp<ColorTransformSkFilter>(std::move(transform), offset, multiplier);
}

bool IsUsable(float luminance) { return std::isfinite(luminance) && luminance > 0.f; }

// Unusable luminances keep the defaults.
ColorTransform::Options OptionsFor(const ColorSpace& dst, float sdr_max_luminance_nits,
                                   float dst_max_luminance_relative, int src_bit_depth) {
  ColorTransform::Options options;
  // As the transform clamps it, so that a client's depth cannot grow the cache.
  options.src_bit_depth = std::clamp(src_bit_depth, 8, 16);
  options.tone_map_pq_and_hlg_to_dst = true;
  if (IsUsable(sdr_max_luminance_nits)) options.sdr_max_luminance_nits = sdr_max_luminance_nits;
  // An SDR destination shows nothing past SDR white, whatever the display could.
  if (dst.IsHDR() && IsUsable(dst_max_luminance_relative)) {
    options.dst_max_luminance_relative = std::max(dst_max_luminance_relative, 1.f);
  }
  return options;
}

}  // namespace

ColorConversionSkFilterCache::ColorConversionSkFilterCache() = default;
ColorConversionSkFilterCache::~ColorConversionSkFilterCache() = default;

sk_sp<SkColorFilter> ColorConversionSkFilterCache::Get(const ColorSpace& src, const ColorSpace& dst,
                                                       float resource_offset,
                                                       float resource_multiplier,
                                                       float sdr_max_luminance_nits,
                                                       float dst_max_luminance_relative,
                                                       int src_bit_depth) {
  // Not-a-number would break the key's ordering.
  if (!std::isfinite(resource_offset) || !std::isfinite(resource_multiplier)) return nullptr;
  const ColorTransform::Options options =
      OptionsFor(dst, sdr_max_luminance_nits, dst_max_luminance_relative, src_bit_depth);
  const Key key{src,
                dst,
                resource_offset,
                resource_multiplier,
                options.sdr_max_luminance_nits,
                options.dst_max_luminance_relative,
                options.src_bit_depth};
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second.last_use = ++uses_;
    return it->second.filter;
  }
  sk_sp<SkColorFilter> filter = MakeFilter(src, dst, resource_offset, resource_multiplier, options);
  if (cache_.size() >= kMostFilters) EvictLeastRecentlyUsed();
  cache_.emplace(key, Entry{filter, ++uses_});
  return filter;
}

// A walk of the few entries, only when a new one comes in: hits stay one lookup.
void ColorConversionSkFilterCache::EvictLeastRecentlyUsed() {
  auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
    return a.second.last_use < b.second.last_use;
  });
  if (oldest != cache_.end()) cache_.erase(oldest);
}

}  // namespace gfx
