/*
 * Hands out video frames over shared memory and takes the memory back when they die. A reservation
 * first looks for a released buffer that is large enough, then trades released ones for a larger
 * one, and only then adds a buffer. While a frame lives, its read-only region sits in a map keyed
 * by the frame and its writable mapping travels in the destruction observer, which reunites the
 * two for reuse.
 */
#include "loom/service/frame_sinks/video_capture/shared_memory_video_frame_pool.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/logging.h"

namespace loom {

SharedMemoryVideoFramePool::SharedMemoryVideoFramePool(int capacity) : VideoFramePool(capacity) {}

SharedMemoryVideoFramePool::~SharedMemoryVideoFramePool() = default;

base::scoped_refptr<media::VideoFrame> SharedMemoryVideoFramePool::ReserveVideoFrame(
    media::VideoPixelFormat format, const gfx::Size& size) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Sizes come from the browser's constraints: nothing reaches an allocation unchecked.
  if (!media::VideoFrame::IsValidConfig(format, media::VideoFrame::STORAGE_UNOWNED_MEMORY, size,
                                        gfx::Rect(size), size)) {
    return nullptr;
  }
  const size_t bytes_required = media::VideoFrame::AllocationSize(format, size);

  // Takes the first fit from the newest end, not the tightest: with 100 and then 200 bytes
  // released, a request for 100 gets the 200-byte buffer.
  for (auto it = available_buffers_.rbegin(); it != available_buffers_.rend(); ++it) {
    if (it->mapping.size() < bytes_required) continue;
    base::MappedReadOnlyRegion buffer = std::move(*it);
    // A reverse iterator's base() is one past its element, so the step forward is needed to erase
    // the buffer just moved from.
    available_buffers_.erase(std::next(it).base());
    return WrapBuffer(std::move(buffer), format, size);
  }

  // Needs no capacity check, since each new buffer replaces a released one. When this yields null
  // no released buffers remain, so the live ones counted below are all there are.
  if (base::scoped_refptr<media::VideoFrame> frame = Regrow(format, size, bytes_required))
    return frame;

  if (utilized_buffers_.size() >= capacity_) return nullptr;
  base::MappedReadOnlyRegion buffer = base::ReadOnlySharedMemoryRegion::Create(bytes_required);
  if (!buffer.IsValid()) {
    // The throttle is asked only when warnings are on, and it is shared with Regrow(), so a
    // message there can silence this one.
    if (LOG_IS_ON(WARNING) && fail_log_.Allow())
      LOG(WARNING) << "Failed to allocate " << bytes_required << " bytes.";
    return nullptr;
  }
  return WrapBuffer(std::move(buffer), format, size);
}

base::scoped_refptr<media::VideoFrame> SharedMemoryVideoFramePool::Regrow(
    media::VideoPixelFormat format, const gfx::Size& size, size_t bytes) {
  while (!available_buffers_.empty()) {
    auto largest = available_buffers_.begin();
    for (auto it = available_buffers_.begin(); it != available_buffers_.end(); ++it) {
      if (it->mapping.size() >= largest->mapping.size()) largest = it;
    }
    // Dropped before the new allocation so that its memory can be given back first. If every
    // attempt fails, all released buffers are gone.
    available_buffers_.erase(largest);
    base::MappedReadOnlyRegion buffer = base::ReadOnlySharedMemoryRegion::Create(bytes);
    if (buffer.IsValid()) return WrapBuffer(std::move(buffer), format, size);
    if (LOG_IS_ON(WARNING) && fail_log_.Allow())
      LOG(WARNING) << "Failed to re-allocate " << bytes << " bytes.";
  }
  return nullptr;
}

base::scoped_refptr<media::VideoFrame> SharedMemoryVideoFramePool::WrapBuffer(
    base::MappedReadOnlyRegion buffer, media::VideoPixelFormat format, const gfx::Size& size) {
  base::scoped_refptr<media::VideoFrame> frame = media::VideoFrame::WrapExternalData(
      format, size, gfx::Rect(size), size, static_cast<uint8_t*>(buffer.mapping.memory()),
      buffer.mapping.size(), base::TimeDelta());
  // The configuration was checked and the buffer holds the frame's bytes.
  CHECK(frame);
  // The address serves as the key for CloneHandleForDelivery() and for the observer below.
  utilized_buffers_.emplace(frame.get(), std::move(buffer.region));
  // Holding the mapping in the callback keeps the pixels writable as long as the frame lives, even
  // after the pool is gone.
  frame->AddDestructionObserver(base::BindOnce(&SharedMemoryVideoFramePool::OnFrameWrapperDestroyed,
                                               weak_factory_.GetWeakPtr(), frame.get(),
                                               std::move(buffer.mapping)));
  return frame;
}

void SharedMemoryVideoFramePool::OnFrameWrapperDestroyed(
    const media::VideoFrame* frame, base::WritableSharedMemoryMapping mapping) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = utilized_buffers_.find(frame);
  CHECK(it != utilized_buffers_.end());
  // The buffer returns at its full size, whatever smaller frame it last held. The region is moved
  // out before its entry is erased.
  available_buffers_.push_back(
      base::MappedReadOnlyRegion{std::move(it->second), std::move(mapping)});
  utilized_buffers_.erase(it);
}

media::wire::VideoBufferHandle SharedMemoryVideoFramePool::CloneHandleForDelivery(
    const media::VideoFrame& frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = utilized_buffers_.find(&frame);
  CHECK(it != utilized_buffers_.end());
  // A duplicate goes out because the pool needs its own region when the buffer is reused.
  return media::wire::VideoBufferHandle::NewReadOnlyShmemRegion(it->second.Duplicate());
}

size_t SharedMemoryVideoFramePool::GetNumberOfReservedFrames() const {
  return utilized_buffers_.size();
}

}  // namespace loom
