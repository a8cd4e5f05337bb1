#include "platform/gfx/color_conversion_sk_filter_cache.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/gfx/color_transform.h"
#include "platform/gfx/pixel_planes.h"
#include "platform/gfx/tabulated_color_transform.h"

namespace gfx {
namespace {

// Runs a colour transform on unpremultiplied colour, after undoing the resource's offset and
// multiplier; alpha passes through. Whole video frames go through it, so it works on rows.
class ColorTransformSkFilter final : public SkColorFilter {
 public:
  ColorTransformSkFilter(const ColorTransform& transform, float offset, float multiplier)
      : transform_(transform), offset_(offset), multiplier_(multiplier) {}

  void FilterPM(SkPMColor4f* colors, int count) const override {
    // Stack rows, so that no pixel allocates.
    float r[kChunk], g[kChunk], b[kChunk];
    for (int start = 0; start < count; start += kChunk) {
      const int n = std::min(kChunk, count - start);
      SkPMColor4f* pm = colors + start;
      for (int i = 0; i < n; ++i) {
        const float a = pm[i].fA;
        const float unpremul = a == 0.f ? 0.f : 1.f / a;
        r[i] = Sample(pm[i].fR * unpremul);
        g[i] = Sample(pm[i].fG * unpremul);
        b[i] = Sample(pm[i].fB * unpremul);
      }
      transform_.Transform(r, g, b, n);
      for (int i = 0; i < n; ++i) {
        const float a = pm[i].fA;
        pm[i] = {Clamp01(r[i]) * a, Clamp01(g[i]) * a, Clamp01(b[i]) * a, a};
      }
    }
  }

  // As the 8-bit path through FilterPM gives, with no colours in between. Pixels go through in
  // whole rows of the transform's, padded, whose loops of a known count vectorise.
  void FilterRow(uint32_t* pixels, int count) const override {
    float r[kChunk], g[kChunk], b[kChunk], alpha[kChunk];
    for (int start = 0; start < count; start += kChunk) {
      const int n = std::min(kChunk, count - start);
      UnpremultipliedPlanes(pixels + start, n, offset_, multiplier_, r, g, b, alpha);
      std::fill(r + n, r + kChunk, 0.f);
      std::fill(g + n, g + kChunk, 0.f);
      std::fill(b + n, b + kChunk, 0.f);
      transform_.TransformRow(r, g, b);
      PremultipliedPixels(r, g, b, alpha, n, pixels + start);
    }
  }

 private:
  static constexpr int kChunk = TabulatedColorTransform::kRow;

  float Sample(float value) const { return (value - offset_) * multiplier_; }
  // Not-a-number from out-of-domain curves turns black rather than poisoning the blend.
  static float Clamp01(float v) { return std::min(std::max(0.f, v), 1.f); }

  const TabulatedColorTransform transform_;
  const float offset_;
  const float multiplier_;
};

sk_sp<SkColorFilter> MakeFilter(const ColorSpace& src, const ColorSpace& dst, float offset,
                                float multiplier, const ColorTransform::Options& options) {
  std::unique_ptr<ColorTransform> transform = ColorTransform::NewColorTransform(src, dst, options);
  if (transform->IsIdentity() && offset == 0.f && multiplier == 1.f) return nullptr;
  return sk_make_sp<ColorTransformSkFilter>(*transform, offset, multiplier);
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

std::optional<ColorConversionSkFilterCache::Key> ColorConversionSkFilterCache::KeyOf(
    const ColorSpace& src, const ColorSpace& dst, float resource_offset, float resource_multiplier,
    float sdr_max_luminance_nits, float dst_max_luminance_relative, int src_bit_depth) {
  // Not-a-number would break the key's ordering.
  if (!std::isfinite(resource_offset) || !std::isfinite(resource_multiplier)) return std::nullopt;
  const ColorTransform::Options options =
      OptionsFor(dst, sdr_max_luminance_nits, dst_max_luminance_relative, src_bit_depth);
  return Key{src,
             dst,
             resource_offset,
             resource_multiplier,
             options.sdr_max_luminance_nits,
             options.dst_max_luminance_relative,
             options.src_bit_depth};
}

sk_sp<SkColorFilter> ColorConversionSkFilterCache::Get(const ColorSpace& src, const ColorSpace& dst,
                                                       float resource_offset,
                                                       float resource_multiplier,
                                                       float sdr_max_luminance_nits,
                                                       float dst_max_luminance_relative,
                                                       int src_bit_depth) {
  const std::optional<Key> key =
      KeyOf(src, dst, resource_offset, resource_multiplier, sdr_max_luminance_nits,
            dst_max_luminance_relative, src_bit_depth);
  if (!key) return nullptr;
  auto it = cache_.find(*key);
  if (it != cache_.end()) {
    it->second.last_use = ++uses_;
    return it->second.filter;
  }
  sk_sp<SkColorFilter> filter = MakeFilter(
      src, dst, resource_offset, resource_multiplier,
      OptionsFor(dst, sdr_max_luminance_nits, dst_max_luminance_relative, src_bit_depth));
  if (cache_.size() >= kMostFilters) EvictLeastRecentlyUsed();
  cache_.emplace(*key, Entry{filter, ++uses_});
  return filter;
}

std::optional<sk_sp<SkColorFilter>> ColorConversionSkFilterCache::Find(
    const ColorSpace& src, const ColorSpace& dst, float resource_offset, float resource_multiplier,
    float sdr_max_luminance_nits, float dst_max_luminance_relative, int src_bit_depth) {
  const std::optional<Key> key =
      KeyOf(src, dst, resource_offset, resource_multiplier, sdr_max_luminance_nits,
            dst_max_luminance_relative, src_bit_depth);
  // What cannot be a key converts nothing, as Get gives.
  if (!key) return sk_sp<SkColorFilter>();
  auto it = cache_.find(*key);
  if (it == cache_.end()) return std::nullopt;
  it->second.last_use = ++uses_;
  return it->second.filter;
}

// A walk of the few entries, only when a new one comes in: hits stay one lookup.
void ColorConversionSkFilterCache::EvictLeastRecentlyUsed() {
  auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
    return a.second.last_use < b.second.last_use;
  });
  if (oldest != cache_.end()) cache_.erase(oldest);
}

}  // namespace gfx
