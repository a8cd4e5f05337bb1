/*
 * Decides how a render pass holding one quad can be replaced by that quad. CalculateBypassParams
 * first weighs the quad's blend mode against an empty pass, and either reports that the quad
 * itself need not be drawn or rewrites the render-pass quad's params in place to suit the inner
 * quad. MakeOpacityFilter stands apart and turns an opacity into a colour filter.
 */
#include "loom/service/display/skia/skia_renderer_rpdq_params.h"

#include <cmath>

#include "loom/service/display/skia/skia_renderer_draw_quad_params.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_blend_mode.h"

namespace loom {
namespace {

// Higher ranks sample better.
int SamplingRank(const SkSamplingOptions& sampling) {
  if (sampling.useCubic) return 3;
  if (sampling.mipmap != SkMipmapMode::kNone) return 2;
  return sampling.filter == SkFilterMode::kLinear ? 1 : 0;
}

// Whether drawing with `mode` into a transparent pass leaves the pass transparent.
bool LeavesPassTransparent(SkBlendMode mode) {
  SkBlendModeCoeff src, dst;
  if (!SkBlendMode_AsCoeff(mode, &src, &dst)) return false;
  // On a transparent pass the destination term is zero, so only the source factor counts: zero
  // itself, or the pass's own zero colour or alpha.
  return src == SkBlendModeCoeff::kZero || src == SkBlendModeCoeff::kDC ||
         src == SkBlendModeCoeff::kDA;
}

// Whether drawing transparent black with `mode` changes nothing.
bool KeepsDestinationForTransparent(SkBlendMode mode) {
  SkBlendModeCoeff src, dst;
  if (!SkBlendMode_AsCoeff(mode, &src, &dst)) return false;
  // With source colour and alpha both zero, one minus either is 1 and the destination stays whole.
  return dst == SkBlendModeCoeff::kOne || dst == SkBlendModeCoeff::kISC ||
         dst == SkBlendModeCoeff::kISA;
}

}  // namespace

sk_sp<SkColorFilter> MakeOpacityFilter(float opacity, sk_sp<SkColorFilter> input) {
  // Expects opacity in 0 to 1, so the result fits a byte; 0.5 gives 127.5, cut to 127.
  const unsigned alpha = static_cast<unsigned>(opacity * 255.0f);
  sk_sp<SkColorFilter> filter =
      SkColorFilters::Blend(SkColorSetARGB(alpha, 0xFF, 0xFF, 0xFF), SkBlendMode::kDstIn);
  // Compose runs its second argument first.
  return input ? SkColorFilters::Compose(std::move(filter), std::move(input)) : filter;
}

SkiaRenderer::BypassMode SkiaRenderer::CalculateBypassParams(const RendererSettings& settings,
                                                             const DrawQuad& bypass_quad,
                                                             DrawRPDQParams* rpdq_params,
                                                             DrawQuadParams* params) {
  if (LeavesPassTransparent(bypass_quad.shared_quad_state->blend_mode)) {
    return KeepsDestinationForTransparent(params->blend_mode) ? BypassMode::kSkip
                                                              : BypassMode::kDrawTransparentQuad;
  }
  const SkMatrix transform =
      gfx::TransformToFlattenedSkMatrix(bypass_quad.shared_quad_state->quad_to_target_transform);
  // Brings the region's four corners from the pass's space into the inner quad's.
  if (params->draw_region && !transform.isIdentity()) {
    SkMatrix inverse;
    if (transform.invert(&inverse)) inverse.mapPoints(params->draw_region->data(), 4);
  }
  const DrawQuadParams bypass =
      CalculateDrawQuadParams(settings, DrawQuadContext(), bypass_quad, nullptr);
  // Must come before visible_rect is overwritten below, as it saves the pass's own value.
  rpdq_params->bypass_geometry =
      DrawRPDQParams::BypassGeometry{transform, params->rect, params->visible_rect};
  params->visible_rect = bypass.visible_rect;
  params->vis_tex_coords = bypass.vis_tex_coords;
  params->aa_flags &= bypass.aa_flags;
  params->opacity *= bypass.opacity;
  if (SamplingRank(bypass.sampling) > SamplingRank(params->sampling)) {
    params->sampling = bypass.sampling;
  }
  return BypassMode::kDrawBypassQuad;
}

}  // namespace loom
