#ifndef PLATFORM_MEDIA_BASE_VIDEO_FRAME_METADATA_H_
#define PLATFORM_MEDIA_BASE_VIDEO_FRAME_METADATA_H_

#include <cstdint>
#include <optional>

#include "platform/base/time/time.h"
#include "platform/gfx/geometry/rect.h"

namespace media {

// What a producer tells the consumers of a video frame beyond its pixels. Unset fields are
// unknown.
struct VideoFrameMetadata {
  // The frame may be promoted to an overlay.
  bool allow_overlay = false;
  // Consumers must wait on a read-lock fence before the producer reuses the frame's textures.
  bool read_lock_fences_enabled = false;
  // The producer made the frame in a way that saves power (hardware decode, for example).
  bool power_efficient = false;

  // Capture: when copying the frame began and ended, its number, and the part of the frame
  // that changed since the previous capture.
  std::optional<base::TimeTicks> capture_begin_time;
  std::optional<base::TimeTicks> capture_end_time;
  std::optional<int> capture_counter;
  std::optional<gfx::Rect> capture_update_rect;
  // How long the frame is expected to show, and the rate frames are produced at.
  std::optional<base::TimeDelta> frame_duration;
  std::optional<double> frame_rate;
  // The time the content of the frame was current.
  std::optional<base::TimeTicks> reference_time;

  // The captured page's geometry when the frame was made.
  std::optional<double> device_scale_factor;
  std::optional<double> page_scale_factor;
  std::optional<double> root_scroll_offset_x;
  std::optional<double> root_scroll_offset_y;
  std::optional<double> top_controls_visible_height;

  // Region capture: the cropped region in the page's coordinates, and the version of the crop
  // target that was applied.
  std::optional<gfx::Rect> region_capture_rect;
  uint32_t crop_version = 0;

  friend bool operator==(const VideoFrameMetadata&, const VideoFrameMetadata&) = default;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_FRAME_METADATA_H_
