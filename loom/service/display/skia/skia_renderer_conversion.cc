/*
 * Supplies the colour filters that take a source colour space into a destination one, and limits
 * how many new ones are made on a client's behalf. ConversionIntoCurrentPass and
 * GetColorSpaceConversionFilter both end in AllowedConversion, which tries color_filter_cache_
 * first, then asks conversion_allowance_ to charge the client, and only then lets the cache supply
 * a filter it does not hold. A refusal is recorded in drew_stand_ins_ and answered from the cache,
 * or with null.
 */
#include "loom/service/display/color/nearest_named_color_space.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

sk_sp<SkColorFilter> SkiaRenderer::ConversionIntoCurrentPass(const gfx::ColorSpace& src,
                                                             bool adjust_source_white_level,
                                                             ResourceId source_resource) {
  const gfx::ColorSpace dst = CurrentRenderPassColorSpace();
  // Most draws are in their target's space already: they look nothing up.
  if (!src.IsValid() || src == dst) return nullptr;
  if (adjust_source_white_level)
    return GetColorSpaceConversionFilter(src, dst, 0.0f, 1.0f, 8, source_resource);
  // The source goes in as it is here, while the branch above first gives it the frame's SDR white
  // level.
  return AllowedConversion(src, dst, 0.0f, 1.0f, 8, source_resource,
                           ConversionAllowance::SourceOf(src));
}

sk_sp<SkColorFilter> SkiaRenderer::GetColorSpaceConversionFilter(
    const gfx::ColorSpace& src, const gfx::ColorSpace& dst, float resource_offset,
    float resource_multiplier, int src_bit_depth, ResourceId source_resource) {
  const float sdr_white_level = current_frame().display_color_spaces.GetSDRMaxLuminanceNits();
  // The allowance kind comes from the unadjusted src, so applying the white level does not change
  // what is charged.
  return AllowedConversion(src.GetWithSDRWhiteLevel(sdr_white_level), dst, resource_offset,
                           resource_multiplier, src_bit_depth, source_resource,
                           ConversionAllowance::SourceOf(src));
}

sk_sp<SkColorFilter> SkiaRenderer::AllowedConversion(const gfx::ColorSpace& src,
                                                     const gfx::ColorSpace& dst,
                                                     float resource_offset,
                                                     float resource_multiplier, int src_bit_depth,
                                                     ResourceId source_resource,
                                                     ConversionAllowance::Source kind) {
  const gfx::DisplayColorSpaces& spaces = current_frame().display_color_spaces;
  const float sdr_nits = spaces.GetSDRMaxLuminanceNits();
  const float hdr_relative = spaces.GetHDRMaxLuminanceRelative();
  // A null resource names no client to charge, so it goes straight to Get below.
  if (!source_resource.is_null()) {
    if (std::optional<sk_sp<SkColorFilter>> held =
            color_filter_cache_.Find(src, dst, resource_offset, resource_multiplier, sdr_nits,
                                     hdr_relative, src_bit_depth)) {
      // A hit returns before Spend, so reusing a filter costs the client nothing.
      return *std::move(held);
    }
    const uint32_t client =
        resource_provider_->GetSurfaceId(source_resource).frame_sink_id().client_id();
    if (!conversion_allowance_.Spend(client, kind)) {
      drew_stand_ins_ = true;
      std::optional<sk_sp<SkColorFilter>> named = color_filter_cache_.Find(
          NearestNamedColorSpace(src), dst, 0.0f, 1.0f, sdr_nits, hdr_relative, src_bit_depth);
      TRACE_EVENT_INSTANT2("loom", "SkiaRenderer::NewConversionRefused", TRACE_EVENT_SCOPE_THREAD,
                           "client", client, "nearest_named", named.has_value());
      // Null leaves the draw unconverted for now; drew_stand_ins_ is set in either case.
      return named ? *std::move(named) : nullptr;
    }
  }
  return color_filter_cache_.Get(src, dst, resource_offset, resource_multiplier, sdr_nits,
                                 hdr_relative, src_bit_depth);
}

}  // namespace loom
