#ifndef PLATFORM_FRAME_IDS_VIDEO_CAPTURE_TARGET_H_
#define PLATFORM_FRAME_IDS_VIDEO_CAPTURE_TARGET_H_

#include <variant>

#include "platform/base/token.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/subtree_capture_id.h"

namespace loom {

// What part of a frame sink's output to capture: all of it, one layer subtree's render pass,
// or a region named by a crop id.
using VideoCaptureSubTarget = std::variant<std::monostate, SubtreeCaptureId, base::Token>;

struct VideoCaptureTarget {
  VideoCaptureTarget() = default;
  explicit VideoCaptureTarget(const FrameSinkId& frame_sink_id) : frame_sink_id(frame_sink_id) {}
  VideoCaptureTarget(const FrameSinkId& frame_sink_id, const VideoCaptureSubTarget& sub_target)
      : frame_sink_id(frame_sink_id), sub_target(sub_target) {}

  friend bool operator==(const VideoCaptureTarget&, const VideoCaptureTarget&) = default;

  FrameSinkId frame_sink_id;
  VideoCaptureSubTarget sub_target;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_VIDEO_CAPTURE_TARGET_H_
