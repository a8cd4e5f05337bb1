#include "loom/public/cpp/compositing/render_pass_traits.h"

#include <algorithm>
#include <utility>

#include "platform/frame/quads/spare_render_passes.h"
#include "platform/weft/deserialization_failure.h"

namespace weft {
namespace {

// Most passes share a few states among their quads; more grow the list as they come.
constexpr size_t kStatesToReserve = 32;

}  // namespace

bool StructTraits<loom::wire::CompositorRenderPassDataView, loom::CompositorRenderPassPtr>::Read(
    loom::wire::CompositorRenderPassDataView data, Pass* output) {
  ArrayDataView<loom::wire::DrawQuadDataView> quads;
  data.GetQuadListDataView(&quads);
  // A pass an earlier frame was done with, with the storage it kept; else storage for as many
  // quads as arrive, and for at most as many states: a pass reserved at the default size would
  // cost a frame of many small passes far more than its quads.
  *output = loom::SpareRenderPasses::Get().Take();
  if (!*output) {
    const size_t quad_count = std::max<size_t>(quads.size(), 1);
    *output =
        loom::CompositorRenderPass::Create(std::min(quad_count, kStatesToReserve), quad_count);
  }
  loom::CompositorRenderPass& pass = **output;
  if (!data.ReadOutputRect(&pass.output_rect) || !data.ReadDamageRect(&pass.damage_rect) ||
      !data.ReadTransformToRootTarget(&pass.transform_to_root_target) ||
      !data.ReadFilters(&pass.filters) || !data.ReadBackdropFilters(&pass.backdrop_filters) ||
      !data.ReadBackdropFilterBounds(&pass.backdrop_filter_bounds) ||
      !data.ReadSubtreeCaptureId(&pass.subtree_capture_id) ||
      !data.ReadSubtreeSize(&pass.subtree_size) || !data.ReadCopyRequests(&pass.copy_requests) ||
      !data.ReadSharedElementResourceId(&pass.shared_element_resource_id) ||
      !data.ReadId(&pass.id)) {
    return false;
  }
  if (!pass.id) {
    loom::SetDeserializationFailureReason("Invalid render pass ID");
    return false;
  }
  if (pass.subtree_size.width() > pass.output_rect.width() ||
      pass.subtree_size.height() > pass.output_rect.height()) {
    return false;
  }
  pass.has_transparent_background = data.has_transparent_background();
  pass.has_per_quad_damage = data.has_per_quad_damage();
  pass.cache_render_pass = data.cache_render_pass();
  pass.has_damage_from_contributing_content = data.has_damage_from_contributing_content();
  pass.generate_mipmap = data.generate_mipmap();
  return loom::ReadQuadList(quads, pass);
}

}  // namespace weft

namespace weft::internal {

void Serializer<ArrayDataView<loom::wire::DrawQuadDataView>, loom::QuadList>::Serialize(
    const loom::QuadList& input, MessageFragment<Data>& fragment) {
  fragment.AllocateArrayData(input.size());
  const loom::SharedQuadState* previous = nullptr;
  size_t index = 0;
  for (const loom::DrawQuad* quad : input) {
    const loom::SharedQuadState* own = quad->shared_quad_state;
    loom::QuadWithState element{*quad, own != previous ? own : nullptr};
    previous = own;
    SerializeElement<loom::wire::DrawQuadDataView>(element, fragment, index++);
  }
}

}  // namespace weft::internal
