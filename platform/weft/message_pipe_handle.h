#ifndef PLATFORM_WEFT_MESSAGE_PIPE_HANDLE_H_
#define PLATFORM_WEFT_MESSAGE_PIPE_HANDLE_H_

#include <memory>

#include "platform/base/platform_export.h"

namespace weft {

namespace internal {
class MessagePipeEndpoint;
}

// Owns one end of a message pipe. Destroying it closes that end; the peer then sees the pipe
// close after every message sent before.
class LOOM_PLATFORM_EXPORT ScopedMessagePipeHandle {
 public:
  ScopedMessagePipeHandle();
  explicit ScopedMessagePipeHandle(std::unique_ptr<internal::MessagePipeEndpoint> endpoint);
  ScopedMessagePipeHandle(ScopedMessagePipeHandle&& other) noexcept;
  ScopedMessagePipeHandle& operator=(ScopedMessagePipeHandle&& other) noexcept;
  ~ScopedMessagePipeHandle();

  bool is_valid() const { return endpoint_ != nullptr; }
  internal::MessagePipeEndpoint* get() const { return endpoint_.get(); }
  std::unique_ptr<internal::MessagePipeEndpoint> release();
  void reset();

 private:
  std::unique_ptr<internal::MessagePipeEndpoint> endpoint_;
};

// Both ends of a new pipe.
struct LOOM_PLATFORM_EXPORT MessagePipe {
  MessagePipe();
  MessagePipe(MessagePipe&&) noexcept;
  MessagePipe& operator=(MessagePipe&&) noexcept;
  ~MessagePipe();

  ScopedMessagePipeHandle handle0;
  ScopedMessagePipeHandle handle1;
};

// Creates an in-process pipe.
LOOM_PLATFORM_EXPORT MessagePipe WeftCreateMessagePipe();
// Creates the two ends of an associated endpoint; they talk directly until one of them is sent
// on a pipe, and then on that pipe.
LOOM_PLATFORM_EXPORT MessagePipe WeftCreateAssociatedEndpointPair();

}  // namespace weft

#endif  // PLATFORM_WEFT_MESSAGE_PIPE_HANDLE_H_
