#ifndef PLATFORM_SKIA_RASTER_BLEND_H_
#define PLATFORM_SKIA_RASTER_BLEND_H_

#include <cstdint>
#include <vector>

#include "platform/skia/raster/src_over_row.h"
#include "platform/skia/sk_blend_mode.h"

namespace skia_raster {

// Blends premultiplied platform-order pixels: dst[i] = lerp(dst[i], mode(src[i], dst[i]),
// coverage[i] / 255). A null `coverage` means full coverage. Pixels with zero coverage are
// left as they are, whatever the mode.
void BlendRow(SkBlendMode mode, uint32_t* dst, const uint32_t* src, const uint8_t* coverage,
              int count);
// The same with one source colour for the whole row.
void BlendRowSolid(SkBlendMode mode, uint32_t* dst, uint32_t src, const uint8_t* coverage,
                   int count);
// A stretch of a coverage row that is whole, or partial, as BlendRowSolid splits rows; it skips
// the rest, which is none.
struct CoverageRun {
  int start;
  int count;
  bool whole;
};
// The runs BlendRowSolid splits `coverage` into, for blending many rows covered alike.
void SplitCoverage(const uint8_t* coverage, int count, std::vector<CoverageRun>* runs);
// BlendRowSolid of a row whose coverage SplitCoverage split into `runs`; `whole` is
// UncoveredSolidRow(mode, src).
void BlendRunsSolid(SkBlendMode mode, uint32_t* dst, uint32_t src, const uint8_t* coverage,
                    const std::vector<CoverageRun>& runs, SolidRow whole);
// What BlendRowSolid runs for a row of `src` without coverage, for the modes that run one row
// function; null for the others.
SolidRow UncoveredSolidRow(SkBlendMode mode, uint32_t src);
// Blends one premultiplied colour of fractions in platform order (b, g, r, a), unclamped.
void BlendFloat(SkBlendMode mode, const float src[4], const float dst[4], float out[4]);
// Multiplies each pixel of `row` by alpha / 255.
void ScaleRow(uint32_t* row, uint8_t alpha, int count);

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_BLEND_H_
