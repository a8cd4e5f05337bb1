/*
 * Lends out GPU-backed frames up to a fixed number and tracks how many are still alive. Each
 * reservation raises a count that the frame's destruction observer lowers again. Losing the
 * context replaces the underlying pool and starts a new generation, and the generation bound into
 * each observer tells whether its frame still belongs to the count.
 */
#include "loom/service/frame_sinks/video_capture/gpu_memory_buffer_video_frame_pool.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/gfx/color_space.h"

namespace loom {

GpuMemoryBufferVideoFramePool::GpuMemoryBufferVideoFramePool(
    int capacity, GmbVideoFramePoolContextProvider* context_provider)
    : VideoFramePool(capacity), context_provider_(context_provider) {
  RecreateVideoFramePool();
}

GpuMemoryBufferVideoFramePool::~GpuMemoryBufferVideoFramePool() = default;

base::scoped_refptr<media::VideoFrame> GpuMemoryBufferVideoFramePool::ReserveVideoFrame(
    media::VideoPixelFormat, const gfx::Size& size) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (num_reserved_frames_ >= capacity_) return nullptr;
  base::scoped_refptr<media::VideoFrame> frame =
      video_frame_pool_->MaybeCreateVideoFrame(size, gfx::ColorSpace::CreateREC709());
  if (!frame) return nullptr;
  ++num_reserved_frames_;
  // The weak pointer lets a frame outlive this pool; its observer then does nothing.
  frame->AddDestructionObserver(base::BindOnce(&GpuMemoryBufferVideoFramePool::OnVideoFrameDestroyed,
                                               weak_factory_.GetWeakPtr(), pool_generation_));
  return frame;
}

media::wire::VideoBufferHandle GpuMemoryBufferVideoFramePool::CloneHandleForDelivery(
    const media::VideoFrame& frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(frame.GetGpuMemoryBuffer());
  gfx::GpuMemoryBufferHandle handle = frame.GetGpuMemoryBuffer()->CloneHandle();
  // The clone's own id is overwritten, so the receiver gets the buffer without it.
  handle.id = gfx::GenericSharedMemoryId(-1);
  return media::wire::VideoBufferHandle::NewGpuMemoryBufferHandle(std::move(handle));
}

size_t GpuMemoryBufferVideoFramePool::GetNumberOfReservedFrames() const {
  return static_cast<size_t>(num_reserved_frames_);
}

// Runs from the constructor and again on each context loss. The callback can run only once, so
// every new context gets a fresh one.
void GpuMemoryBufferVideoFramePool::RecreateVideoFramePool() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  video_frame_pool_ = media::RenderableGpuMemoryBufferVideoFramePool::Create(
      context_provider_->CreateContext(base::BindOnce(
          &GpuMemoryBufferVideoFramePool::RecreateVideoFramePool, weak_factory_.GetWeakPtr())));
  ++pool_generation_;
  num_reserved_frames_ = 0;
}

// Without the test, an old frame dying after a reset would take the unsigned count from 0 to its
// maximum, and ReserveVideoFrame would refuse from then on.
void GpuMemoryBufferVideoFramePool::OnVideoFrameDestroyed(uint32_t generation) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (generation == pool_generation_) --num_reserved_frames_;
}

}  // namespace loom
