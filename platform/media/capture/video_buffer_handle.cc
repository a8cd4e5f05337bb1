/*
 * Builds each form of the handle by moving the argument into a fixed slot of the variant; the slot
 * numbers here must match the order of the variant's types, the Tag enumerators and the numbered
 * std::get calls of the getters.
 */
#include "platform/media/capture/video_buffer_handle.h"

#include <utility>

namespace media::wire {

VideoBufferHandle VideoBufferHandle::NewSharedBufferHandle(base::UnsafeSharedMemoryRegion region) {
  return VideoBufferHandle(Value(std::in_place_index<0>, std::move(region)));
}

VideoBufferHandle VideoBufferHandle::NewReadOnlyShmemRegion(
    base::ReadOnlySharedMemoryRegion region) {
  return VideoBufferHandle(Value(std::in_place_index<1>, std::move(region)));
}

VideoBufferHandle VideoBufferHandle::NewSharedMemoryViaRawFileDescriptor(
    SharedMemoryViaRawFileDescriptor memory) {
  return VideoBufferHandle(Value(std::in_place_index<2>, std::move(memory)));
}

VideoBufferHandle VideoBufferHandle::NewMailboxHandles(MailboxBufferHandleSet handles) {
  return VideoBufferHandle(Value(std::in_place_index<3>, std::move(handles)));
}

VideoBufferHandle VideoBufferHandle::NewGpuMemoryBufferHandle(gfx::GpuMemoryBufferHandle handle) {
  return VideoBufferHandle(Value(std::in_place_index<4>, std::move(handle)));
}

VideoBufferHandle::VideoBufferHandle(Value value) : value_(std::move(value)) {}
VideoBufferHandle::VideoBufferHandle() = default;
// A moved-from variant keeps its index, so which() on the source still reports the old tag
// although the payload has been moved out.
VideoBufferHandle::VideoBufferHandle(VideoBufferHandle&&) = default;
VideoBufferHandle& VideoBufferHandle::operator=(VideoBufferHandle&&) = default;
VideoBufferHandle::~VideoBufferHandle() = default;

}  // namespace media::wire
