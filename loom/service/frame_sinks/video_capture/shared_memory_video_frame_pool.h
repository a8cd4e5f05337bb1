#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_SHARED_MEMORY_VIDEO_FRAME_POOL_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_SHARED_MEMORY_VIDEO_FRAME_POOL_H_

#include <cstddef>
#include <map>
#include <vector>

#include "loom/service/display/log_throttle.h"
#include "loom/service/frame_sinks/video_capture/video_frame_pool.h"
#include "loom/service/service_export.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"

namespace loom {

// I420 and ARGB frames whose pixels live in read-only shared memory the consumer can map.
// Released buffers are reused newest first; when none is large enough the largest is given up
// for a larger one, so memory stays at one buffer per frame.
class LOOM_SERVICE_EXPORT SharedMemoryVideoFramePool : public VideoFramePool {
 public:
  static constexpr base::TimeDelta kMinLoggingPeriod = base::Seconds(10);

  explicit SharedMemoryVideoFramePool(int capacity);
  ~SharedMemoryVideoFramePool() override;

  // Null for a format and size no frame can have, at capacity, or when no memory can be had.
  base::scoped_refptr<media::VideoFrame> ReserveVideoFrame(media::VideoPixelFormat format,
                                                           const gfx::Size& size) override;
  media::wire::VideoBufferHandle CloneHandleForDelivery(const media::VideoFrame& frame) override;
  size_t GetNumberOfReservedFrames() const override;

 private:
  base::scoped_refptr<media::VideoFrame> WrapBuffer(base::MappedReadOnlyRegion buffer,
                                                    media::VideoPixelFormat format,
                                                    const gfx::Size& size);
  void OnFrameWrapperDestroyed(const media::VideoFrame* frame,
                               base::WritableSharedMemoryMapping mapping);
  // Gives up released buffers, largest first (the last of equal ones), until a new one of
  // `bytes` can be had; null when none could.
  base::scoped_refptr<media::VideoFrame> Regrow(media::VideoPixelFormat format,
                                                const gfx::Size& size, size_t bytes);

  SEQUENCE_CHECKER(sequence_checker_);
  // Released buffers, the most recently released last.
  std::vector<base::MappedReadOnlyRegion> available_buffers_;
  // Buffers inside live frames; the frame keeps the writable mapping.
  std::map<const media::VideoFrame*, base::ReadOnlySharedMemoryRegion> utilized_buffers_;
  LogThrottle fail_log_{kMinLoggingPeriod};
  base::WeakPtrFactory<SharedMemoryVideoFramePool> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_SHARED_MEMORY_VIDEO_FRAME_POOL_H_
