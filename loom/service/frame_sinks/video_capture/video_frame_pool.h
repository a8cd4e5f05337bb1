#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_VIDEO_FRAME_POOL_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_VIDEO_FRAME_POOL_H_

#include <cstddef>
#include <cstdint>

#include "loom/service/service_export.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gfx/geometry/size.h"
#include "platform/media/base/video_frame.h"
#include "platform/media/base/video_types.h"
#include "platform/media/capture/video_buffer_handle.h"

namespace loom {

// A bounded source of video frames for a capturer: at most `capacity` frames of a pool live at
// once, so the buffers shared with the consumer stay bounded. Compositor thread only.
class LOOM_SERVICE_EXPORT VideoFramePool {
 public:
  VideoFramePool(const VideoFramePool&) = delete;
  VideoFramePool& operator=(const VideoFramePool&) = delete;
  virtual ~VideoFramePool();

  // A new frame of `format` and `size`, or null when none can be made.
  virtual base::scoped_refptr<media::VideoFrame> ReserveVideoFrame(media::VideoPixelFormat format,
                                                                   const gfx::Size& size) = 0;
  // How the consumer reaches the pixels of `frame`, which this pool made.
  virtual media::wire::VideoBufferHandle CloneHandleForDelivery(
      const media::VideoFrame& frame) = 0;
  // Frames of this pool alive now.
  virtual size_t GetNumberOfReservedFrames() const = 0;

  float GetUtilization() const;

 protected:
  // A capacity that is not positive is 0: every reservation fails.
  explicit VideoFramePool(int capacity);

  const uint64_t capacity_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_VIDEO_FRAME_POOL_H_
