/*
 * Builds and copies the render passes of a client's frame. A pass is made through Create, given
 * its properties by SetNew or SetAll, and then filled with shared quad states and the quads that
 * point at them. Quads copied in from elsewhere take the last state of this pass, so that state
 * must be appended first. DeepCopy repeats the whole sequence from an existing pass.
 */
#include "platform/frame/quads/compositor_render_pass.h"

#include "platform/base/check.h"

namespace loom {
namespace {

// Starting capacities for callers that give no sizes, allowing four quads per shared state. They
// are not limits, as the lists can grow.
constexpr size_t kDefaultNumSharedQuadStatesToReserve = 32;
constexpr size_t kDefaultNumQuadsToReserve = 128;

}  // namespace

CompositorRenderPass::CompositorRenderPass(size_t shared_quad_state_list_size,
                                           size_t quad_list_size)
    : RenderPassInternal(shared_quad_state_list_size, quad_list_size) {}

CompositorRenderPass::~CompositorRenderPass() = default;

std::unique_ptr<CompositorRenderPass> CompositorRenderPass::Create() {
  return Create(kDefaultNumSharedQuadStatesToReserve, kDefaultNumQuadsToReserve);
}

std::unique_ptr<CompositorRenderPass> CompositorRenderPass::Create(
    size_t shared_quad_state_list_size, size_t quad_list_size) {
  // The constructor is private, which std::make_unique cannot reach, so the object is created with
  // new and owned at once.
  return std::unique_ptr<CompositorRenderPass>(
      new CompositorRenderPass(shared_quad_state_list_size, quad_list_size));
}

void CompositorRenderPass::SetNew(CompositorRenderPassId id, const gfx::Rect& output_rect,
                                  const gfx::Rect& damage_rect,
                                  const gfx::Transform& transform_to_root_target) {
  this->id = id;
  this->output_rect = output_rect;
  this->damage_rect = damage_rect;
  this->transform_to_root_target = transform_to_root_target;
}

void CompositorRenderPass::SetAll(
    CompositorRenderPassId id, const gfx::Rect& output_rect, const gfx::Rect& damage_rect,
    const gfx::Transform& transform_to_root_target, const cc::FilterOperations& filters,
    const cc::FilterOperations& backdrop_filters,
    const std::optional<gfx::RRectF>& backdrop_filter_bounds, SubtreeCaptureId subtree_capture_id,
    const gfx::Size& subtree_size, SharedElementResourceId shared_element_resource_id,
    bool has_transparent_background, bool cache_render_pass,
    bool has_damage_from_contributing_content, bool generate_mipmap, bool has_per_quad_damage) {
  // SetNew covers the first four values; calling it alone leaves the fields below as they were.
  SetNew(id, output_rect, damage_rect, transform_to_root_target);
  this->filters = filters;
  this->backdrop_filters = backdrop_filters;
  this->backdrop_filter_bounds = backdrop_filter_bounds;
  this->subtree_capture_id = subtree_capture_id;
  this->subtree_size = subtree_size;
  this->shared_element_resource_id = shared_element_resource_id;
  this->has_transparent_background = has_transparent_background;
  this->cache_render_pass = cache_render_pass;
  this->has_damage_from_contributing_content = has_damage_from_contributing_content;
  this->generate_mipmap = generate_mipmap;
  this->has_per_quad_damage = has_per_quad_damage;
}

std::unique_ptr<CompositorRenderPass> CompositorRenderPass::DeepCopy() const {
  auto copy = Create(shared_quad_state_list.size(), quad_list.size());
  copy->CopyPropertiesFrom(*this);
  // The fields declared in this class are copied one by one, so a new field needs a line here as
  // well.
  copy->id = id;
  copy->subtree_capture_id = subtree_capture_id;
  copy->subtree_size = subtree_size;
  copy->shared_element_resource_id = shared_element_resource_id;
  copy->CopyQuadsAndStatesFrom(*this);
  return copy;
}

DrawQuad* CompositorRenderPass::CopyFromAndAppendDrawQuad(const DrawQuad* quad) {
  // A quad that draws an aggregated pass holds an id from another id space and cannot name a pass
  // of a client frame. A compositor render-pass quad is let through.
  CHECK(quad->material != DrawQuad::Material::kAggregatedRenderPass);
  return CopyFromAndAppendDrawQuadInternal(quad);
}

CompositorRenderPassDrawQuad* CompositorRenderPass::CopyFromAndAppendRenderPassDrawQuad(
    const CompositorRenderPassDrawQuad* quad, CompositorRenderPassId render_pass_id) {
  // The copy has the same kind as its source, so the downcast holds. The given id then replaces
  // the source's, letting the quad draw a pass numbered differently here.
  auto* copy = static_cast<CompositorRenderPassDrawQuad*>(CopyFromAndAppendDrawQuadInternal(quad));
  copy->render_pass_id = render_pass_id;
  return copy;
}

}  // namespace loom
