/*
 * Passes ownership of a file descriptor by move, leaving -1 in the source so that its destructor
 * closes nothing.
 */
#include "platform/weft/platform_handle.h"

#include <unistd.h>

#include <utility>

namespace weft {

PlatformHandle::PlatformHandle(PlatformHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

PlatformHandle& PlatformHandle::operator=(PlatformHandle&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far, which the next line would otherwise leak.
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PlatformHandle::~PlatformHandle() { reset(); }

int PlatformHandle::ReleaseFD() { return std::exchange(fd_, -1); }

void PlatformHandle::reset() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

}  // namespace weft
