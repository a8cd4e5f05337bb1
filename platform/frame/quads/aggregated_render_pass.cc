/*
 * Fills, copies and edits the render passes of an aggregated frame. Quads copied from another pass
 * are tied to the last shared quad state in this pass, so a state must be appended before the
 * quads that use it. NoteQuadOwner has to be called between appends, because it records owners by
 * the length of the quad list at that moment. Copy carries the properties, and DeepCopy builds on
 * it by adding the quads and their owners.
 */
#include "platform/frame/quads/aggregated_render_pass.h"

#include "platform/base/check.h"
#include "platform/base/trace_event/traced_value.h"

namespace loom {

AggregatedRenderPass::AggregatedRenderPass() = default;

AggregatedRenderPass::AggregatedRenderPass(size_t shared_quad_state_list_size,
                                           size_t quad_list_size)
    : RenderPassInternal(shared_quad_state_list_size, quad_list_size) {}

AggregatedRenderPass::~AggregatedRenderPass() = default;

void AggregatedRenderPass::SetNew(AggregatedRenderPassId id, const gfx::Rect& output_rect,
                                  const gfx::Rect& damage_rect,
                                  const gfx::Transform& transform_to_root_target) {
  this->id = id;
  this->output_rect = output_rect;
  this->damage_rect = damage_rect;
  this->transform_to_root_target = transform_to_root_target;
}

// The conversion flag, continues_kept_drawing, client_id and quad_owners are not parameters and
// keep their values, so a caller that needs them sets them itself.
void AggregatedRenderPass::SetAll(AggregatedRenderPassId id, const gfx::Rect& output_rect,
                                  const gfx::Rect& damage_rect,
                                  const gfx::Transform& transform_to_root_target,
                                  const cc::FilterOperations& filters,
                                  const cc::FilterOperations& backdrop_filters,
                                  const std::optional<gfx::RRectF>& backdrop_filter_bounds,
                                  gfx::ContentColorUsage content_color_usage,
                                  bool has_transparent_background, bool cache_render_pass,
                                  bool has_damage_from_contributing_content, bool generate_mipmap) {
  SetNew(id, output_rect, damage_rect, transform_to_root_target);
  this->filters = filters;
  this->backdrop_filters = backdrop_filters;
  this->backdrop_filter_bounds = backdrop_filter_bounds;
  this->content_color_usage = content_color_usage;
  this->has_transparent_background = has_transparent_background;
  this->cache_render_pass = cache_render_pass;
  this->has_damage_from_contributing_content = has_damage_from_contributing_content;
  this->generate_mipmap = generate_mipmap;
}

std::unique_ptr<AggregatedRenderPass> AggregatedRenderPass::Copy(
    AggregatedRenderPassId new_id) const {
  auto copy =
      std::make_unique<AggregatedRenderPass>(shared_quad_state_list.size(), quad_list.size());
  copy->CopyPropertiesFrom(*this);
  copy->id = new_id;
  // These fields are declared in this class, not in the base, so each needs its own line.
  // quad_owners is left out because its indices refer to quads this copy does not have.
  copy->content_color_usage = content_color_usage;
  copy->is_color_conversion_pass = is_color_conversion_pass;
  copy->continues_kept_drawing = continues_kept_drawing;
  copy->client_id = client_id;
  return copy;
}

std::unique_ptr<AggregatedRenderPass> AggregatedRenderPass::DeepCopy() const {
  auto copy = Copy(id);
  copy->CopyQuadsAndStatesFrom(*this);
  copy->quad_owners = quad_owners;
  return copy;
}

// Keeps neighbouring runs under different clients and their starts rising. With client_id 7 and
// three quads appended, a call with 9 adds the run {3, 9}; a call with 7 before another quad
// arrives removes that run and adds none. Set client_id first, since it is the owner compared with
// while there are no runs.
void AggregatedRenderPass::NoteQuadOwner(std::optional<uint32_t> client) {
  const auto owner_of_next = [this] {
    return quad_owners.empty() ? client_id : quad_owners.back().client;
  };
  if (owner_of_next() == client) return;
  const size_t next = quad_list.size();
  // A run that got no quads gives way.
  if (!quad_owners.empty() && quad_owners.back().first_quad == next) {
    quad_owners.pop_back();
    if (owner_of_next() == client) return;
  }
  quad_owners.push_back({next, client});
}

DrawQuad* AggregatedRenderPass::CopyFromAndAppendDrawQuad(const DrawQuad* quad) {
  // Such a quad names its pass with a client frame's id type, so it must go through the overload
  // that takes an AggregatedRenderPassId.
  CHECK(quad->material != DrawQuad::Material::kCompositorRenderPass);
  return CopyFromAndAppendDrawQuadInternal(quad);
}

AggregatedRenderPassDrawQuad* AggregatedRenderPass::CopyFromAndAppendRenderPassDrawQuad(
    const CompositorRenderPassDrawQuad* quad, AggregatedRenderPassId render_pass_id) {
  CHECK(!shared_quad_state_list.empty()) << "a copied quad needs a shared quad state";
  // The source is a different class with a different material, so the quad is built field by field
  // instead of through the internal copy.
  auto* copy = CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  copy->SetAll(shared_quad_state_list.back(), quad->rect, quad->visible_rect, quad->needs_blending,
               render_pass_id, quad->mask_resource_id(), quad->mask_uv_rect,
               quad->mask_texture_size, quad->filters_scale, quad->filters_origin,
               quad->tex_coord_rect, quad->force_anti_aliasing_off, quad->backdrop_filter_quality,
               quad->intersects_damage_under);
  return copy;
}

AggregatedRenderPassDrawQuad* AggregatedRenderPass::CopyFromAndAppendRenderPassDrawQuad(
    const AggregatedRenderPassDrawQuad* quad, AggregatedRenderPassId render_pass_id) {
  auto* copy = static_cast<AggregatedRenderPassDrawQuad*>(CopyFromAndAppendDrawQuadInternal(quad));
  copy->render_pass_id = render_pass_id;
  return copy;
}

SolidColorDrawQuad* AggregatedRenderPass::ReplaceExistingQuadWithSolidColor(
    QuadList::Iterator at, SkColor color, SkBlendMode blend_mode) {
  const SharedQuadState* state = at->shared_quad_state;
  const bool opaque_color = SkColorGetA(color) == SK_AlphaOPAQUE;
  // Other quads may share the state, so it is copied rather than changed. An opaque kSrcOver state
  // keeps serving a kSrcOver colour of alpha 255, but alpha 128 gets a copy with
  // are_contents_opaque false. The flag is never raised from false to true.
  if (state->blend_mode != blend_mode || (state->are_contents_opaque && !opaque_color)) {
    SharedQuadState* new_state = shared_quad_state_list.AllocateAndCopyFrom(state);
    new_state->blend_mode = blend_mode;
    new_state->are_contents_opaque = state->are_contents_opaque && opaque_color;
    state = new_state;
  }
  // Both rects are read before the replacement, which ends the old quad's life.
  const gfx::Rect rect = at->rect;
  const gfx::Rect visible_rect = at->visible_rect;
  auto* quad = quad_list.ReplaceExistingElement<SolidColorDrawQuad>(at);
  quad->SetAll(state, rect, visible_rect, /*needs_blending=*/false, color,
               /*force_anti_aliasing_off=*/true);
  return quad;
}

void AggregatedRenderPass::AsValueInto(base::trace_event::TracedValue* value) const {
  value->SetInteger("id", static_cast<int64_t>(id.GetUnsafeValue()));
  value->SetInteger("content_color_usage", static_cast<int>(content_color_usage));
  value->SetBoolean("is_color_conversion_pass", is_color_conversion_pass);
  value->SetBoolean("continues_kept_drawing", continues_kept_drawing);
  // The qualifier is needed: this method hides the base's, so an unqualified call would recurse.
  RenderPassInternal::AsValueInto(value);
}

}  // namespace loom
