#ifndef LOOM_PUBLIC_CPP_COMPOSITING_RENDER_PASS_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_RENDER_PASS_TRAITS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/public/cpp/compositing/copy_output_request_traits.h"
#include "loom/public/cpp/compositing/draw_quad_traits.h"
#include "loom/public/cpp/compositing/filter_operation_traits.h"
#include "loom/public/cpp/compositing/identifier_traits.h"
#include "loom/public/wire/render_pass.weft-shared.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/gfx/wire/geometry_traits.h"

namespace loom {

using CompositorRenderPassPtr = std::unique_ptr<CompositorRenderPass>;

}  // namespace loom

namespace weft {

// The reader gives the output a new pass first and leaves what it filled in on failure. It
// refuses id 0 ("Invalid render pass ID"), a subtree larger than the output rect, a quad kind
// it cannot build ("AllocateAndConstruct quad failed") and a first quad without a shared quad
// state ("No shared quad state"). Quads are built in place in the pass's list; each points at
// the state carried by itself or by the nearest earlier quad that carried one.
template <>
struct StructTraits<loom::wire::CompositorRenderPassDataView, loom::CompositorRenderPassPtr> {
  using Pass = loom::CompositorRenderPassPtr;
  static loom::CompositorRenderPassId id(const Pass& p) { return p->id; }
  static const gfx::Rect& output_rect(const Pass& p) { return p->output_rect; }
  static const gfx::Rect& damage_rect(const Pass& p) { return p->damage_rect; }
  static const gfx::Transform& transform_to_root_target(const Pass& p) {
    return p->transform_to_root_target;
  }
  static const cc::FilterOperations& filters(const Pass& p) { return p->filters; }
  static const cc::FilterOperations& backdrop_filters(const Pass& p) {
    return p->backdrop_filters;
  }
  static const std::optional<gfx::RRectF>& backdrop_filter_bounds(const Pass& p) {
    return p->backdrop_filter_bounds;
  }
  static loom::SubtreeCaptureId subtree_capture_id(const Pass& p) {
    return p->subtree_capture_id;
  }
  static const gfx::Size& subtree_size(const Pass& p) { return p->subtree_size; }
  static loom::SharedElementResourceId shared_element_resource_id(const Pass& p) {
    return p->shared_element_resource_id;
  }
  static bool has_transparent_background(const Pass& p) {
    return p->has_transparent_background;
  }
  static bool cache_render_pass(const Pass& p) { return p->cache_render_pass; }
  static bool has_damage_from_contributing_content(const Pass& p) {
    return p->has_damage_from_contributing_content;
  }
  static bool generate_mipmap(const Pass& p) { return p->generate_mipmap; }
  // Writing a request takes its result callback away.
  static std::vector<loom::CopyOutputRequestPtr>& copy_requests(Pass& p) {
    return p->copy_requests;
  }
  static const loom::QuadList& quad_list(const Pass& p) { return p->quad_list; }
  static bool has_per_quad_damage(const Pass& p) { return p->has_per_quad_damage; }
  static bool Read(loom::wire::CompositorRenderPassDataView data, Pass* output);
};

}  // namespace weft

namespace weft::internal {

// A run of consecutive quads with one shared quad state carries it on its first quad only.
template <>
struct Serializer<ArrayDataView<loom::wire::DrawQuadDataView>, loom::QuadList> {
  using Data = WireTraits<ArrayDataView<loom::wire::DrawQuadDataView>>::Data;
  static void Serialize(const loom::QuadList& input, MessageFragment<Data>& fragment);
};

}  // namespace weft::internal

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_RENDER_PASS_TRAITS_H_
