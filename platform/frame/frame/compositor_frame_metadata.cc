/*
 * Defines how frame metadata is moved and duplicated. Moves are memberwise, while Clone goes
 * through the private copy constructor, which is written by hand because the ink metadata sits in
 * a unique_ptr and so rules out a defaulted copy. That constructor lists the members one by one: a
 * field added to the class must be added there too, or clones will silently carry its default
 * value.
 */
#include "platform/frame/frame/compositor_frame_metadata.h"

namespace loom {

CompositorFrameMetadata::CompositorFrameMetadata() = default;
// The source's ink pointer is null afterwards, while its plain numbers and flags keep their
// values.
CompositorFrameMetadata::CompositorFrameMetadata(CompositorFrameMetadata&& other) = default;
// Ink metadata already held by the target is destroyed when the new pointer replaces it.
CompositorFrameMetadata& CompositorFrameMetadata::operator=(CompositorFrameMetadata&& other) =
    default;
CompositorFrameMetadata::~CompositorFrameMetadata() = default;

// Copies every plain member; the ink metadata is the only one that needs a deep copy.
CompositorFrameMetadata::CompositorFrameMetadata(const CompositorFrameMetadata& other)
    : device_scale_factor(other.device_scale_factor),
      root_scroll_offset(other.root_scroll_offset),
      page_scale_factor(other.page_scale_factor),
      scrollable_viewport_size(other.scrollable_viewport_size),
      content_color_usage(other.content_color_usage),
      may_contain_video(other.may_contain_video),
      may_throttle_if_undrawn_frames(other.may_throttle_if_undrawn_frames),
      is_resourceless_software_draw_with_scroll_or_animation(
          other.is_resourceless_software_draw_with_scroll_or_animation),
      root_background_color(other.root_background_color),
      latency_info(other.latency_info),
      referenced_surfaces(other.referenced_surfaces),
      activation_dependencies(other.activation_dependencies),
      deadline(other.deadline),
      begin_frame_ack(other.begin_frame_ack),
      frame_token(other.frame_token),
      send_frame_token_to_embedder(other.send_frame_token_to_embedder),
      top_controls_visible_height(other.top_controls_visible_height),
      min_page_scale_factor(other.min_page_scale_factor),
      preferred_frame_interval(other.preferred_frame_interval),
      display_transform_hint(other.display_transform_hint),
      delegated_ink_metadata(
          other.delegated_ink_metadata
              ? std::make_unique<gfx::DelegatedInkMetadata>(*other.delegated_ink_metadata)
              : nullptr),
      transition_directives(other.transition_directives),
      capture_bounds(other.capture_bounds),
      has_shared_element_resources(other.has_shared_element_resources) {}

// The result shares no ink object with this one, so either may be changed or destroyed first.
CompositorFrameMetadata CompositorFrameMetadata::Clone() const {
  return CompositorFrameMetadata(*this);
}

}  // namespace loom
