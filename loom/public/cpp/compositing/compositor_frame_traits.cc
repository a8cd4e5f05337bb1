/*
 * Guards a compositor frame at both ends of the wire. The writer only reports a frame without
 * passes or with an empty root and sends it anyway, while the reader turns the same two conditions
 * into failures. Read fills the output field by field, passes, then metadata, then resources, so a
 * failed read can leave it partly filled.
 */
#include "loom/public/cpp/compositing/compositor_frame_traits.h"

#include <algorithm>

#include "platform/base/debug/dump_without_crashing.h"
#include "platform/weft/deserialization_failure.h"

namespace weft {
namespace {

// The last pass is the root. Callers must rule out an empty list first, since back() on one is
// undefined.
bool HasEmptyRoot(const loom::CompositorRenderPassList& passes) {
  const gfx::Rect& root = passes.back()->output_rect;
  return root.width() == 0 || root.height() == 0;
}

// Every shared element of every directive names a pass of the frame, or none (id 0).
bool SharedElementsNamePasses(const loom::CompositorFrame& frame) {
  for (const loom::CompositorFrameTransitionDirective& directive :
       frame.metadata.transition_directives) {
    for (const auto& element : directive.shared_elements()) {
      if (!element.render_pass_id) continue;
      const bool found = std::any_of(
          frame.render_pass_list.begin(), frame.render_pass_list.end(),
          [&element](const auto& pass) { return pass->id == element.render_pass_id; });
      if (!found) return false;
    }
  }
  return true;
}

}  // namespace

loom::CompositorRenderPassList& StructTraits<loom::wire::CompositorFrameDataView,
                                             loom::CompositorFrame>::passes(
    loom::CompositorFrame& f) {
  if (f.render_pass_list.empty() || HasEmptyRoot(f.render_pass_list))
    base::debug::DumpWithoutCrashing(FROM_HERE, base::Seconds(300));
  return f.render_pass_list;
}

bool StructTraits<loom::wire::CompositorFrameDataView, loom::CompositorFrame>::Read(
    loom::wire::CompositorFrameDataView data, loom::CompositorFrame* output) {
  if (!data.ReadPasses(&output->render_pass_list)) return false;
  if (output->render_pass_list.empty()) {
    loom::SetDeserializationFailureReason("CompositorFrame::render_pass_list empty");
    return false;
  }
  if (HasEmptyRoot(output->render_pass_list)) {
    loom::SetDeserializationFailureReason("CompositorFrame empty");
    return false;
  }
  // The check needs both the passes and the metadata in place: with passes 1 and 2, an element
  // naming 3 fails here. No reason is set for that, so the earlier one stays.
  if (!data.ReadMetadata(&output->metadata) || !SharedElementsNamePasses(*output)) return false;
  if (!data.ReadResources(&output->resource_list)) {
    loom::SetDeserializationFailureReason("Failed read CompositorFrame::resource_list");
    return false;
  }
  return true;
}

}  // namespace weft
