#ifndef PLATFORM_GFX_COLOR_CONVERSION_SK_FILTER_CACHE_H_
#define PLATFORM_GFX_COLOR_CONVERSION_SK_FILTER_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gfx {

// Colour filters that convert from one colour space to another, made once per set of
// arguments. Each undoes `resource_offset` and `resource_multiplier` (sample = (value - offset) *
// multiplier), then converts by `ColorTransform`: matrix and range, transfer functions and
// primaries, with PQ taken relative to `sdr_max_luminance_nits` and PQ and HLG content tone
// mapped under `dst_max_luminance_relative` (1 for an SDR destination). `src_bit_depth` is that
// of the samples before they were normalised to [0, 1]: limited-range offsets depend on it. Null
// when nothing changes or an argument is not finite. The arguments come from clients, so the
// cache keeps only the kMostFilters used last.
class LOOM_PLATFORM_EXPORT ColorConversionSkFilterCache {
 public:
  static constexpr size_t kMostFilters = 64;

  ColorConversionSkFilterCache();
  ColorConversionSkFilterCache(const ColorConversionSkFilterCache&) = delete;
  ColorConversionSkFilterCache& operator=(const ColorConversionSkFilterCache&) = delete;
  ~ColorConversionSkFilterCache();

  sk_sp<SkColorFilter> Get(const ColorSpace& src, const ColorSpace& dst, float resource_offset,
                           float resource_multiplier, float sdr_max_luminance_nits,
                           float dst_max_luminance_relative, int src_bit_depth = 8);
  // As Get, but only what the cache holds: nullopt, making nothing, when it holds no filter for
  // these arguments.
  std::optional<sk_sp<SkColorFilter>> Find(const ColorSpace& src, const ColorSpace& dst,
                                           float resource_offset, float resource_multiplier,
                                           float sdr_max_luminance_nits,
                                           float dst_max_luminance_relative, int src_bit_depth = 8);

  size_t size() const { return cache_.size(); }

 private:
  using Key = std::tuple<ColorSpace, ColorSpace, float, float, float, float, int>;
  struct Entry {
    sk_sp<SkColorFilter> filter;
    uint64_t last_use = 0;
  };

  // Nullopt when an argument cannot be a key.
  static std::optional<Key> KeyOf(const ColorSpace& src, const ColorSpace& dst,
                                  float resource_offset, float resource_multiplier,
                                  float sdr_max_luminance_nits, float dst_max_luminance_relative,
                                  int src_bit_depth);
  void EvictLeastRecentlyUsed();

  std::map<Key, Entry> cache_;
  uint64_t uses_ = 0;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_COLOR_CONVERSION_SK_FILTER_CACHE_H_
