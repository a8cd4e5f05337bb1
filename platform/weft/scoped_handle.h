#ifndef PLATFORM_WEFT_SCOPED_HANDLE_H_
#define PLATFORM_WEFT_SCOPED_HANDLE_H_

#include <variant>

#include "platform/base/platform_export.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/platform_handle.h"

namespace weft {

// One entry of a message's handle list: a pipe end, a kernel handle, or nothing (taken).
class LOOM_PLATFORM_EXPORT ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(ScopedMessagePipeHandle pipe) : value_(std::move(pipe)) {}
  explicit ScopedHandle(PlatformHandle handle) : value_(std::move(handle)) {}
  ScopedHandle(ScopedHandle&&) noexcept = default;
  ScopedHandle& operator=(ScopedHandle&&) noexcept = default;
  ~ScopedHandle() = default;

  bool is_valid() const { return !std::holds_alternative<std::monostate>(value_); }
  bool is_pipe() const { return std::holds_alternative<ScopedMessagePipeHandle>(value_); }
  bool is_platform_handle() const { return std::holds_alternative<PlatformHandle>(value_); }

  // Take the handle out; an entry of the other kind (or an empty one) gives an invalid handle
  // and stays as it was.
  ScopedMessagePipeHandle TakePipe();
  PlatformHandle TakePlatformHandle();

 private:
  std::variant<std::monostate, ScopedMessagePipeHandle, PlatformHandle> value_;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_SCOPED_HANDLE_H_
