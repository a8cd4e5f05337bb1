#ifndef PLATFORM_WEFT_PLATFORM_HANDLE_H_
#define PLATFORM_WEFT_PLATFORM_HANDLE_H_

#include "platform/base/platform_export.h"

namespace weft {

// An owned kernel handle (a file descriptor here: shared memory, fences) carried by a message.
class LOOM_PLATFORM_EXPORT PlatformHandle {
 public:
  PlatformHandle() = default;
  explicit PlatformHandle(int fd) : fd_(fd) {}
  PlatformHandle(PlatformHandle&& other) noexcept;
  PlatformHandle& operator=(PlatformHandle&& other) noexcept;
  PlatformHandle(const PlatformHandle&) = delete;
  PlatformHandle& operator=(const PlatformHandle&) = delete;
  ~PlatformHandle();

  bool is_valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Gives up ownership without closing.
  int ReleaseFD();
  void reset();

 private:
  int fd_ = -1;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_PLATFORM_HANDLE_H_
