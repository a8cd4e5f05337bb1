#include "loom/service/display/aggregation/surface_aggregator_util.h"

#include <cmath>
#include <utility>

#include "platform/base/check.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"

namespace loom::surface_aggregator_util {

bool NeedsFullRedraw(const AggregationPassData& data) {
  return data.in_cached_render_pass || data.in_copy_request_pass ||
         data.in_pixel_moving_filter_pass;
}

std::optional<uint32_t> ClientOfPass(const SurfaceId& surface, const SurfaceId& root_surface) {
  const uint32_t client = surface.frame_sink_id().client_id();
  if (client == root_surface.frame_sink_id().client_id()) return std::nullopt;
  return client;
}

void MarkPassesDrawnForCopies(ResolvedFrameData& resolved_frame,
                              const Surface::CopyRequestsMap& copy_requests) {
  if (!resolved_frame.has_unreached_passes()) return;
  std::vector<ResolvedPassData>& passes = resolved_frame.resolved_passes();
  // A pass draws only passes before it: one walk back reaches all that a copied pass draws.
  for (auto pass = passes.rbegin(); pass != passes.rend(); ++pass) {
    if (pass->reached_from_root()) continue;
    const CompositorRenderPass& render_pass = pass->render_pass();
    AggregationPassData& data = pass->aggregation();
    data.drawn_for_copy |=
        !render_pass.copy_requests.empty() || copy_requests.contains(render_pass.id);
    if (!data.drawn_for_copy) continue;
    for (const DrawQuad* quad : pass->embedding_quads()) {
      if (quad->material != DrawQuad::Material::kCompositorRenderPass) continue;
      resolved_frame
          .GetRenderPassDataById(CompositorRenderPassDrawQuad::MaterialCast(quad)->render_pass_id)
          .aggregation()
          .drawn_for_copy = true;
    }
  }
}

namespace {

// For a transform that is the identity or a translation: whether it is the identity.
bool TranslatesByZero(const gfx::Transform& translation) {
  return translation.rc(0, 3) == 0 && translation.rc(1, 3) == 0 && translation.rc(2, 3) == 0;
}

bool HasFiniteOffset(const gfx::Transform& translation) {
  return std::isfinite(translation.rc(0, 3)) && std::isfinite(translation.rc(1, 3)) &&
         std::isfinite(translation.rc(2, 3));
}

}  // namespace

bool TranslatesFinitely(const gfx::Transform& transform) {
  return transform.IsIdentityOrTranslation() && HasFiniteOffset(transform);
}

gfx::Transform Product(const gfx::Transform& a, const gfx::Transform& b) {
  if (!TranslatesFinitely(a) || !TranslatesFinitely(b)) return a * b;
  // The product's other elements are the identity's, and its offset sums 0 + b's + a's, the
  // terms between adding only zeros.
  gfx::Transform product;
  for (int row = 0; row < 3; ++row) product.set_rc(row, 3, (0.0 + b.rc(row, 3)) + a.rc(row, 3));
  return product;
}

Placement::Placement(const gfx::Transform& transform, bool translates)
    : transform_(transform),
      translates_(translates || transform.IsIdentityOrTranslation()),
      by_zero_(translates_ && TranslatesByZero(transform)),
      finite_(translates_ && HasFiniteOffset(transform)) {}

bool Placement::SetToConcat(const gfx::Transform& b, gfx::Transform& identity) const {
  if (by_zero_) {
    identity = b;
    return b.IsIdentityOrTranslation();
  }
  // Each shape is asked once: the identity is the translation by zero.
  const bool b_translates = b.IsIdentityOrTranslation();
  if (b_translates && TranslatesByZero(b)) {
    identity = transform_;
    return translates_;
  }
  if (finite_ && b_translates && HasFiniteOffset(b)) {
    // The product's offset is 0 + b's + a's, the terms of the other elements adding only
    // zeros: the same bits without the 4x4 sum.
    for (int row = 0; row < 3; ++row)
      identity.set_rc(row, 3, (0.0 + b.rc(row, 3)) + transform_.rc(row, 3));
    return true;
  }
  identity = transform_ * b;
  return false;
}

gfx::Transform Concat(const gfx::Transform& a, const gfx::Transform& b) {
  gfx::Transform product;
  Placement(a).SetToConcat(b, product);
  return product;
}

void MoveCopyRequestsOfPass(CompositorRenderPassId pass_id, Surface::CopyRequestsMap& copy_requests,
                            std::vector<std::unique_ptr<CopyOutputRequest>>& destination) {
  auto [first, last] = copy_requests.equal_range(pass_id);
  for (auto it = first; it != last; ++it) destination.push_back(std::move(it->second));
  copy_requests.erase(first, last);
}

SharedQuadState* AppendTransformedSharedQuadState(
    const SharedQuadState& source, const gfx::Transform& quad_to_target_transform,
    const Placement& target, const gfx::Rect& quad_layer_rect,
    const gfx::Rect& visible_quad_layer_rect, const std::optional<gfx::Rect>& added_clip_rect,
    const MaskFilterInfoExt* mask_filter_info, AggregatedRenderPass* dest_pass, bool* translates) {
  SharedQuadState* state = dest_pass->CreateAndAppendSharedQuadState();
  std::optional<gfx::Rect> clip_rect = added_clip_rect;
  if (source.clip_rect) {
    const gfx::Rect source_clip =
        cc::MathUtil::MapEnclosingClippedRect(target.transform(), *source.clip_rect);
    if (clip_rect) {
      clip_rect->Intersect(source_clip);
    } else {
      clip_rect = source_clip;
    }
  }
  // Field by field, inline: a call with every field as an argument costs more than the stores.
  // A new state's transform is the identity.
  DCHECK(state->quad_to_target_transform.IsIdentity());
  const bool known_translation =
      target.SetToConcat(quad_to_target_transform, state->quad_to_target_transform);
  if (translates) *translates = known_translation;
  state->quad_layer_rect = quad_layer_rect;
  state->visible_quad_layer_rect = visible_quad_layer_rect;
  if (mask_filter_info) {
    state->mask_filter_info = mask_filter_info->mask_filter_info;
    state->is_fast_rounded_corner = mask_filter_info->is_fast_rounded_corner;
  } else {
    // Placed in the state itself: no copy of the mask is built on the way.
    state->mask_filter_info = source.mask_filter_info;
    if (!state->mask_filter_info.IsEmpty())
      (void)state->mask_filter_info.Transform(target.transform());
    state->is_fast_rounded_corner = source.is_fast_rounded_corner;
  }
  state->clip_rect = clip_rect;
  state->are_contents_opaque = source.are_contents_opaque;
  state->opacity = source.opacity;
  state->blend_mode = source.blend_mode;
  state->sorting_context_id = source.sorting_context_id;
  state->de_jelly_delta_y = source.de_jelly_delta_y;
  return state;
}

}  // namespace loom::surface_aggregator_util
