#ifndef PLATFORM_SKIA_SK_SAMPLING_OPTIONS_H_
#define PLATFORM_SKIA_SK_SAMPLING_OPTIONS_H_

enum class SkFilterMode { kNearest = 0, kLinear = 1, kLast = kLinear };
enum class SkMipmapMode { kNone = 0, kNearest = 1, kLinear = 2, kLast = kLinear };

// The two cubic parameters; B = C = 1/3 is the Mitchell filter.
struct SkCubicResampler {
  float B = 0;
  float C = 0;

  static constexpr SkCubicResampler Mitchell() { return {1 / 3.0f, 1 / 3.0f}; }
  static constexpr SkCubicResampler CatmullRom() { return {0.0f, 0.5f}; }
  friend bool operator==(const SkCubicResampler&, const SkCubicResampler&) = default;
};

// How an image is read: nearest or linear filtering with a mipmap mode, or a cubic filter.
struct SkSamplingOptions {
  bool useCubic = false;
  SkCubicResampler cubic = {0, 0};
  SkFilterMode filter = SkFilterMode::kNearest;
  SkMipmapMode mipmap = SkMipmapMode::kNone;

  constexpr SkSamplingOptions() = default;
  constexpr explicit SkSamplingOptions(SkFilterMode filter_mode,
                                       SkMipmapMode mipmap_mode = SkMipmapMode::kNone)
      : filter(filter_mode), mipmap(mipmap_mode) {}
  constexpr explicit SkSamplingOptions(const SkCubicResampler& resampler)
      : useCubic(true), cubic(resampler) {}

  friend bool operator==(const SkSamplingOptions&, const SkSamplingOptions&) = default;
};

#endif  // PLATFORM_SKIA_SK_SAMPLING_OPTIONS_H_
