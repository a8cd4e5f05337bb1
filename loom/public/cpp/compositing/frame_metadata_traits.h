/*
 * Maps compositor frame metadata to and from its wire form. On writing, weft takes the fields from
 * static accessors, many of which return references or pointers into the metadata, so it has to
 * outlive the write. On reading, Read fills a native object from the data view and may refuse it.
 * Capture bounds are a map in memory and a list of id and rect pairs on the wire, so they pass
 * through the entry traits. The ink anchor may be absent, which the serializer specialisation at
 * the end handles.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_FRAME_METADATA_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_FRAME_METADATA_TRAITS_H_

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "loom/public/cpp/compositing/begin_frame_traits.h"
#include "loom/public/cpp/compositing/identifier_traits.h"
#include "loom/public/cpp/compositing/transition_directive_traits.h"
#include "loom/public/wire/frame_metadata.weft-shared.h"
#include "platform/base/token.h"
#include "platform/frame/frame/compositor_frame_metadata.h"
#include "platform/frame/frame/region_capture_bounds.h"
#include "platform/gfx/wire/frame_hints_traits.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/base/time_traits.h"
#include "platform/weft/base/token_traits.h"
#include "ui/latency/wire/latency_info_traits.h"

namespace loom {

// One capture target and its bounds, as the bounds travel.
using RegionCaptureBoundsEntry = std::pair<base::Token, gfx::Rect>;

}  // namespace loom

namespace weft {

// The pair is read in place: when the rect is refused, the id has already been stored, and the
// reader of the whole list then drops its entries.
template <>
struct StructTraits<loom::wire::RegionCaptureBoundsEntryDataView, loom::RegionCaptureBoundsEntry> {
  using Entry = loom::RegionCaptureBoundsEntry;
  static const base::Token& crop_id(const Entry& e) { return e.first; }
  static const gfx::Rect& bounds(const Entry& e) { return e.second; }
  static bool Read(loom::wire::RegionCaptureBoundsEntryDataView data, Entry* output) {
    return data.ReadCropId(&output->first) && data.ReadBounds(&output->second);
  }
};

template <>
struct StructTraits<loom::wire::RegionCaptureBoundsDataView, loom::RegionCaptureBounds> {
  // Builds a new list in the map's key order, so equal bounds give equal bytes whatever order they
  // were set in.
  static std::vector<loom::RegionCaptureBoundsEntry> bounds(const loom::RegionCaptureBounds& b) {
    return {b.bounds().begin(), b.bounds().end()};
  }
  static bool Read(loom::wire::RegionCaptureBoundsDataView data,
                   loom::RegionCaptureBounds* output);
};

// Refuses a device scale factor that is not above 0 ("Invalid device scale factor"), frame
// token 0, a negative preferred frame interval and any field its own reader refuses. The
// top-controls height counts only when marked set.
template <>
struct StructTraits<loom::wire::CompositorFrameMetadataDataView, loom::CompositorFrameMetadata> {
  using Metadata = loom::CompositorFrameMetadata;
  // Written as it stands: the accessors do not apply the limits that Read enforces, so a scale
  // factor of 0 would be sent and then refused by the receiver.
  static float device_scale_factor(const Metadata& m) { return m.device_scale_factor; }
  static const gfx::PointF& root_scroll_offset(const Metadata& m) {
    return m.root_scroll_offset;
  }
  static float page_scale_factor(const Metadata& m) { return m.page_scale_factor; }
  static const gfx::SizeF& scrollable_viewport_size(const Metadata& m) {
    return m.scrollable_viewport_size;
  }
  static gfx::ContentColorUsage content_color_usage(const Metadata& m) {
    return m.content_color_usage;
  }
  static bool may_contain_video(const Metadata& m) { return m.may_contain_video; }
  static bool may_throttle_if_undrawn_frames(const Metadata& m) {
    return m.may_throttle_if_undrawn_frames;
  }
  static bool is_resourceless_software_draw_with_scroll_or_animation(const Metadata& m) {
    return m.is_resourceless_software_draw_with_scroll_or_animation;
  }
  static uint32_t root_background_color(const Metadata& m) { return m.root_background_color; }
  static const std::vector<ui::LatencyInfo>& latency_info(const Metadata& m) {
    return m.latency_info;
  }
  static const std::vector<loom::SurfaceRange>& referenced_surfaces(const Metadata& m) {
    return m.referenced_surfaces;
  }
  static const loom::FrameDeadline& deadline(const Metadata& m) { return m.deadline; }
  static const std::vector<loom::SurfaceId>& activation_dependencies(const Metadata& m) {
    return m.activation_dependencies;
  }
  static const loom::BeginFrameAck& begin_frame_ack(const Metadata& m) {
    return m.begin_frame_ack;
  }
  // Must be nonzero by the time the frame is written, since Read refuses 0.
  static uint32_t frame_token(const Metadata& m) { return m.frame_token; }
  static bool send_frame_token_to_embedder(const Metadata& m) {
    return m.send_frame_token_to_embedder;
  }
  // The optional height crosses as this flag and the number below: 5 gives true and 5, an empty
  // height gives false and 0. The flag is what tells an empty height from a real 0.
  static bool top_controls_visible_height_set(const Metadata& m) {
    return m.top_controls_visible_height.has_value();
  }
  static float top_controls_visible_height(const Metadata& m) {
    return m.top_controls_visible_height.value_or(0.0f);
  }
  static float min_page_scale_factor(const Metadata& m) { return m.min_page_scale_factor; }
  // May be empty. A sender must not put a negative interval here, as Read refuses it; 0 is
  // allowed.
  static const std::optional<base::TimeDelta>& preferred_frame_interval(const Metadata& m) {
    return m.preferred_frame_interval;
  }
  static gfx::OverlayTransform display_transform_hint(const Metadata& m) {
    return m.display_transform_hint;
  }
  // Null when the frame has no anchor. The metadata keeps ownership, and the Serializer below
  // accepts the null.
  static const gfx::DelegatedInkMetadata* delegated_ink_metadata(const Metadata& m) {
    return m.delegated_ink_metadata.get();
  }
  static const std::vector<loom::CompositorFrameTransitionDirective>& transition_directives(
      const Metadata& m) {
    return m.transition_directives;
  }
  static const loom::RegionCaptureBounds& capture_bounds(const Metadata& m) {
    return m.capture_bounds;
  }
  static bool has_shared_element_resources(const Metadata& m) {
    return m.has_shared_element_resources;
  }
  static bool Read(loom::wire::CompositorFrameMetadataDataView data, Metadata* output);
};

}  // namespace weft

namespace weft::internal {

// The ink anchor when the frame has one, else a null pointer.
template <>
struct Serializer<gfx::wire::DelegatedInkMetadataDataView, const gfx::DelegatedInkMetadata*> {
  using Data = WireTraits<gfx::wire::DelegatedInkMetadataDataView>::Data;
  // For null the fragment stays untouched, so Read sees a null view and clears the anchor of its
  // output. Otherwise the anchor itself is written like an ordinary struct.
  static void Serialize(const gfx::DelegatedInkMetadata* input, MessageFragment<Data>& fragment) {
    if (input) internal::Serialize<gfx::wire::DelegatedInkMetadataDataView>(*input, fragment);
  }
};

}  // namespace weft::internal

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_FRAME_METADATA_TRAITS_H_
