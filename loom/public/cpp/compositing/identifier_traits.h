/*
 * Converts the identifiers of frame sinks and surfaces to and from their wire structs. The readers
 * build on one another: a surface id is read through the frame sink and local surface readers, and
 * surface infos and ranges through the surface id reader, so a rule of a small id also holds
 * inside the larger types. A reader that can refuse does so before it assigns, which leaves the
 * caller's output as it was. Callers can thus keep an old value when a read fails.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_IDENTIFIER_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_IDENTIFIER_TRAITS_H_

#include <cstdint>
#include <optional>

#include "loom/public/wire/identifiers.weft-shared.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/frame/ids/shared_element_resource_id.h"
#include "platform/frame/ids/subtree_capture_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/frame/ids/surface_range.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/base/unguessable_token_traits.h"

// Identifier readers. Their refusals leave no failure text: they surface as the read failure
// of the enclosing message.
namespace weft {

// (0, 0) names no frame sink and is refused.
template <>
struct StructTraits<loom::wire::FrameSinkIdDataView, loom::FrameSinkId> {
  static uint32_t client_id(const loom::FrameSinkId& id) { return id.client_id(); }
  static uint32_t sink_id(const loom::FrameSinkId& id) { return id.sink_id(); }
  static bool Read(loom::wire::FrameSinkIdDataView data, loom::FrameSinkId* output) {
    // Just the pair is refused: (0, 5) and (5, 0) both pass.
    if (data.client_id() == 0 && data.sink_id() == 0) return false;
    *output = loom::FrameSinkId(data.client_id(), data.sink_id());
    return true;
  }
};

// Any pair is accepted here, (0, 0) included, unlike a FrameSinkId.
template <>
struct StructTraits<loom::wire::FrameSinkBundleIdDataView, loom::FrameSinkBundleId> {
  static uint32_t client_id(const loom::FrameSinkBundleId& id) { return id.client_id(); }
  static uint32_t bundle_id(const loom::FrameSinkBundleId& id) { return id.bundle_id(); }
  static bool Read(loom::wire::FrameSinkBundleIdDataView data, loom::FrameSinkBundleId* output) {
    *output = loom::FrameSinkBundleId(data.client_id(), data.bundle_id());
    return true;
  }
};

// Both sequence numbers must be non-zero and the embed token not empty.
template <>
struct StructTraits<loom::wire::LocalSurfaceIdDataView, loom::LocalSurfaceId> {
  static uint32_t parent_sequence_number(const loom::LocalSurfaceId& id) {
    return id.parent_sequence_number();
  }
  static uint32_t child_sequence_number(const loom::LocalSurfaceId& id) {
    return id.child_sequence_number();
  }
  // Returned by reference into the id, so the id must outlive the write.
  static const base::UnguessableToken& embed_token(const loom::LocalSurfaceId& id) {
    return id.embed_token();
  }
  static bool Read(loom::wire::LocalSurfaceIdDataView data, loom::LocalSurfaceId* output) {
    base::UnguessableToken embed_token;
    // Fails before the sequence numbers are looked at if the token cannot be read.
    if (!data.ReadEmbedToken(&embed_token)) return false;
    loom::LocalSurfaceId id(data.parent_sequence_number(), data.child_sequence_number(),
                            embed_token);
    // The check is left to the built id, so the wire accepts just what the class itself calls
    // valid. Parent 0 with child 2 is refused even when the token is good.
    if (!id.is_valid()) return false;
    *output = id;
    return true;
  }
};

// Needs no validity check of its own, because both halves are refused by their own readers when
// they are invalid.
template <>
struct StructTraits<loom::wire::SurfaceIdDataView, loom::SurfaceId> {
  static const loom::FrameSinkId& frame_sink_id(const loom::SurfaceId& id) {
    return id.frame_sink_id();
  }
  static const loom::LocalSurfaceId& local_surface_id(const loom::SurfaceId& id) {
    return id.local_surface_id();
  }
  static bool Read(loom::wire::SurfaceIdDataView data, loom::SurfaceId* output) {
    loom::FrameSinkId frame_sink_id;
    loom::LocalSurfaceId local_surface_id;
    // Both parts go into locals first, so a good frame sink followed by a bad local id does not
    // leave a half-changed surface id in the output.
    if (!data.ReadFrameSinkId(&frame_sink_id) || !data.ReadLocalSurfaceId(&local_surface_id))
      return false;
    *output = loom::SurfaceId(frame_sink_id, local_surface_id);
    return true;
  }
};

// A valid surface id, a scale that is not 0 (NaN passes) and a non-empty size.
template <>
struct StructTraits<loom::wire::SurfaceInfoDataView, loom::SurfaceInfo> {
  static const loom::SurfaceId& surface_id(const loom::SurfaceInfo& info) { return info.id(); }
  static float device_scale_factor(const loom::SurfaceInfo& info) {
    return info.device_scale_factor();
  }
  static const gfx::Size& size_in_pixels(const loom::SurfaceInfo& info) {
    return info.size_in_pixels();
  }
  static bool Read(loom::wire::SurfaceInfoDataView data, loom::SurfaceInfo* output) {
    loom::SurfaceId surface_id;
    gfx::Size size;
    if (!data.ReadSurfaceId(&surface_id) || !data.ReadSizeInPixels(&size)) return false;
    // The scale is passed on unchecked, and is_valid then judges it together with the id and the
    // size. A size of 0 by 10 is refused even with a good id and a scale of 1.
    loom::SurfaceInfo info(surface_id, data.device_scale_factor(), size);
    if (!info.is_valid()) return false;
    *output = info;
    return true;
  }
};

// The start may be absent, but the end is required.
template <>
struct StructTraits<loom::wire::SurfaceRangeDataView, loom::SurfaceRange> {
  // Returned as an optional, so that an empty start is written as a null pointer.
  static const std::optional<loom::SurfaceId>& start(const loom::SurfaceRange& range) {
    return range.start();
  }
  static const loom::SurfaceId& end(const loom::SurfaceRange& range) { return range.end(); }
  static bool Read(loom::wire::SurfaceRangeDataView data, loom::SurfaceRange* output) {
    std::optional<loom::SurfaceId> start;
    loom::SurfaceId end;
    // A null start succeeds and leaves the optional empty. A start that is present goes through
    // the surface id reader and must meet its rules.
    if (!data.ReadStart(&start) || !data.ReadEnd(&end)) return false;
    loom::SurfaceRange range(start, end);
    // Two valid ids can still make an invalid range: a start with parent 5 and an end with parent
    // 1, alike in all else, is refused because the start is newer.
    if (!range.IsValid()) return false;
    *output = range;
    return true;
  }
};

// A single number with no reserved value on the wire: 0 is accepted like any other, so code that
// needs a real id must check for itself.
template <>
struct StructTraits<loom::wire::SubtreeCaptureIdDataView, loom::SubtreeCaptureId> {
  static uint32_t subtree_id(loom::SubtreeCaptureId id) { return id.subtree_id(); }
  static bool Read(loom::wire::SubtreeCaptureIdDataView data, loom::SubtreeCaptureId* output) {
    *output = loom::SubtreeCaptureId(data.subtree_id());
    return true;
  }
};

// As with the capture id, each number is accepted and the read cannot fail.
template <>
struct StructTraits<loom::wire::SharedElementResourceIdDataView, loom::SharedElementResourceId> {
  static uint32_t id(loom::SharedElementResourceId id) { return id.id(); }
  static bool Read(loom::wire::SharedElementResourceIdDataView data,
                   loom::SharedElementResourceId* output) {
    *output = loom::SharedElementResourceId(data.id());
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_IDENTIFIER_TRAITS_H_
