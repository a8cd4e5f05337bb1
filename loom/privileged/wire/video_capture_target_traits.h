/*
 * Converts a video capture target between its native variant form and its wire form. On writing,
 * the struct traits turn the empty alternative into a missing sub-target, and the union traits
 * pick a tag for the other two. On reading, the struct traits read the sub-target and then the
 * frame-sink id, and assign the output once both are accepted.
 */
#ifndef LOOM_PRIVILEGED_WIRE_VIDEO_CAPTURE_TARGET_TRAITS_H_
#define LOOM_PRIVILEGED_WIRE_VIDEO_CAPTURE_TARGET_TRAITS_H_

#include <optional>
#include <variant>

#include "loom/privileged/wire/frame_sink_video_capture.weft-shared.h"
#include "platform/base/check.h"
#include "platform/base/token.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/subtree_capture_id.h"
#include "platform/frame/ids/video_capture_target.h"

namespace weft {

// The whole-output alternative travels as a null union, so it is never written through here.
// A subtree id of 0 and an all-zero crop id name nothing and are refused.
template <>
struct UnionTraits<loom::wire::VideoCaptureSubTargetDataView, loom::VideoCaptureSubTarget> {
  using Tag = loom::wire::VideoCaptureSubTargetDataView::Tag;
  // The empty alternative has no tag, so `sub_target` below must filter it out first; reaching
  // this with it ends the process.
  static Tag GetTag(const loom::VideoCaptureSubTarget& input) {
    CHECK(!std::holds_alternative<std::monostate>(input));
    return std::holds_alternative<loom::SubtreeCaptureId>(input) ? Tag::kSubtreeCaptureId
                                                                 : Tag::kRegionCaptureCropId;
  }
  // Call this or the next getter according to `GetTag`: `std::get` fails when the variant holds
  // another alternative.
  static loom::SubtreeCaptureId subtree_capture_id(const loom::VideoCaptureSubTarget& input) {
    return std::get<loom::SubtreeCaptureId>(input);
  }
  static const base::Token& region_capture_crop_id(const loom::VideoCaptureSubTarget& input) {
    return std::get<base::Token>(input);
  }
  static bool Read(loom::wire::VideoCaptureSubTargetDataView data,
                   loom::VideoCaptureSubTarget* output) {
    if (data.is_region_capture_crop_id()) {
      base::Token crop_id;
      // The order matters: the zero test looks at the id after the read has filled it.
      if (!data.ReadRegionCaptureCropId(&crop_id) || crop_id.is_zero()) return false;
      *output = crop_id;
      return true;
    }
    // A tag that is neither of the two known ones is refused here, with the output unchanged.
    if (!data.is_subtree_capture_id()) return false;
    loom::SubtreeCaptureId subtree_capture_id;
    if (!data.ReadSubtreeCaptureId(&subtree_capture_id) || !subtree_capture_id.is_valid())
      return false;
    *output = subtree_capture_id;
    return true;
  }
};

// Only a target with a frame-sink id and a sound sub-target is read.
template <>
struct StructTraits<loom::wire::VideoCaptureTargetDataView, loom::VideoCaptureTarget> {
  static const loom::FrameSinkId& frame_sink_id(const loom::VideoCaptureTarget& input) {
    return input.frame_sink_id;
  }
  static std::optional<loom::VideoCaptureSubTarget> sub_target(
      const loom::VideoCaptureTarget& input) {
    // Returning nullopt is what makes the union null on the wire.
    if (std::holds_alternative<std::monostate>(input.sub_target)) return std::nullopt;
    return input.sub_target;
  }
  static bool Read(loom::wire::VideoCaptureTargetDataView data, loom::VideoCaptureTarget* output) {
    // Filled as a local so that a failure in either part leaves the caller's target as it was.
    loom::VideoCaptureTarget target;
    if (!data.ReadSubTarget(&target.sub_target)) return false;
    if (!data.ReadFrameSinkId(&target.frame_sink_id) || !target.frame_sink_id.is_valid())
      return false;
    *output = target;
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PRIVILEGED_WIRE_VIDEO_CAPTURE_TARGET_TRAITS_H_
