/*
 * Reads frame metadata and region capture bounds from wire data. The metadata reader goes field by
 * field, checks the scale factor, frame token and frame interval itself, leaves other checks to
 * the readers of the field types, and stops at the first refusal. It writes to the output as it
 * goes, so after a false return the output may be partly new and should be discarded.
 */
#include "loom/public/cpp/compositing/frame_metadata_traits.h"

#include <memory>

#include "platform/weft/deserialization_failure.h"

namespace weft {

// Collects into a local map first, so a refused entry leaves the output as it was.
bool StructTraits<loom::wire::RegionCaptureBoundsDataView, loom::RegionCaptureBounds>::Read(
    loom::wire::RegionCaptureBoundsDataView data, loom::RegionCaptureBounds* output) {
  std::vector<loom::RegionCaptureBoundsEntry> entries;
  if (!data.ReadBounds(&entries)) return false;
  base::flat_map<base::Token, gfx::Rect> bounds;
  // A crop id given again keeps its first bounds.
  for (const loom::RegionCaptureBoundsEntry& entry : entries)
    bounds.try_emplace(entry.first, entry.second);
  *output = loom::RegionCaptureBounds(std::move(bounds));
  return true;
}

bool StructTraits<loom::wire::CompositorFrameMetadataDataView, loom::CompositorFrameMetadata>::
    Read(loom::wire::CompositorFrameMetadataDataView data, Metadata* output) {
  // Written so that NaN passes.
  if (0 >= data.device_scale_factor()) {
    loom::SetDeserializationFailureReason("Invalid device scale factor");
    return false;
  }
  output->device_scale_factor = data.device_scale_factor();
  if (!data.ReadRootScrollOffset(&output->root_scroll_offset)) return false;
  output->page_scale_factor = data.page_scale_factor();
  if (!data.ReadScrollableViewportSize(&output->scrollable_viewport_size)) return false;
  // Refused without a reason text, unlike the scale factor above.
  if (data.frame_token() == 0) return false;
  output->frame_token = data.frame_token();
  if (!data.ReadContentColorUsage(&output->content_color_usage)) return false;
  output->may_contain_video = data.may_contain_video();
  output->may_throttle_if_undrawn_frames = data.may_throttle_if_undrawn_frames();
  output->has_shared_element_resources = data.has_shared_element_resources();
  output->is_resourceless_software_draw_with_scroll_or_animation =
      data.is_resourceless_software_draw_with_scroll_or_animation();
  output->send_frame_token_to_embedder = data.send_frame_token_to_embedder();
  output->root_background_color = data.root_background_color();
  output->min_page_scale_factor = data.min_page_scale_factor();
  if (data.top_controls_visible_height_set())
    output->top_controls_visible_height = data.top_controls_visible_height();
  if (!data.ReadPreferredFrameInterval(&output->preferred_frame_interval)) return false;
  // An absent interval passes and so does 0; -1 microsecond is refused.
  if (output->preferred_frame_interval && output->preferred_frame_interval->is_negative())
    return false;
  // A field's own reader may set a failure reason, as the begin frame ack's does for sequence
  // number 0.
  if (!data.ReadLatencyInfo(&output->latency_info) ||
      !data.ReadReferencedSurfaces(&output->referenced_surfaces) ||
      !data.ReadDeadline(&output->deadline) ||
      !data.ReadActivationDependencies(&output->activation_dependencies) ||
      !data.ReadBeginFrameAck(&output->begin_frame_ack) ||
      !data.ReadDisplayTransformHint(&output->display_transform_hint)) {
    return false;
  }
  // The view is fetched first to tell an absent anchor from a present one, as reading needs an
  // object to fill. Resetting on null matters when the output is reused: an anchor from an earlier
  // frame would otherwise stay.
  gfx::wire::DelegatedInkMetadataDataView ink;
  data.GetDelegatedInkMetadataDataView(&ink);
  if (ink.is_null()) {
    output->delegated_ink_metadata.reset();
  } else {
    output->delegated_ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>();
    if (!data.ReadDelegatedInkMetadata(output->delegated_ink_metadata.get())) return false;
  }
  return data.ReadTransitionDirectives(&output->transition_directives) &&
         data.ReadCaptureBounds(&output->capture_bounds);
}

}  // namespace weft
