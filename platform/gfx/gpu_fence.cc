/*
 * Holds one fence handle and blocks on its descriptor with poll, without a timeout, retrying when
 * a signal interrupts the call.
 */
#include "platform/gfx/gpu_fence.h"

#include <poll.h>

#include <cerrno>
#include <utility>

#include "platform/base/logging.h"

namespace gfx {

GpuFence::GpuFence(GpuFenceHandle handle) : handle_(std::move(handle)) {}

GpuFence::~GpuFence() = default;

void GpuFence::Wait() {
  if (handle_.is_null()) return;
  pollfd fence = {handle_.fd(), POLLIN, 0};
  int result;
  do {
    result = poll(&fence, 1, -1);
  } while (result < 0 && (errno == EINTR || errno == EAGAIN));
  if (result < 0) {
    // Saved first, since logging may itself change errno.
    const int error = errno;
    LOG(ERROR) << "Waiting on a GPU fence failed, errno " << error;
  }
}

}  // namespace gfx
