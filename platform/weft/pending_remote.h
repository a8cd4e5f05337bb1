#ifndef PLATFORM_WEFT_PENDING_REMOTE_H_
#define PLATFORM_WEFT_PENDING_REMOTE_H_

#include <cstdint>
#include <utility>

#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/pending_receiver.h"

namespace weft {

// The calling end of an interface pipe with the remote interface's version, not bound yet.
template <typename Interface>
class PendingRemote {
 public:
  PendingRemote() = default;
  PendingRemote(ScopedMessagePipeHandle pipe, uint32_t version)
      : pipe_(std::move(pipe)), version_(version) {}
  PendingRemote(PendingRemote&&) noexcept = default;
  PendingRemote& operator=(PendingRemote&&) noexcept = default;

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }
  uint32_t version() const { return version_; }
  void reset() { pipe_.reset(); }
  ScopedMessagePipeHandle PassPipe() { return std::move(pipe_); }

  // Makes a new pipe: this becomes its calling end (version 0); returns the receiving end.
  PendingReceiver<Interface> InitWithNewPipeAndPassReceiver() {
    MessagePipe pipe = WeftCreateMessagePipe();
    pipe_ = std::move(pipe.handle0);
    version_ = 0;
    return PendingReceiver<Interface>(std::move(pipe.handle1));
  }

 private:
  ScopedMessagePipeHandle pipe_;
  uint32_t version_ = 0;
};

template <typename Interface>
class PendingAssociatedRemote {
 public:
  PendingAssociatedRemote() = default;
  PendingAssociatedRemote(ScopedMessagePipeHandle pipe, uint32_t version)
      : pipe_(std::move(pipe)), version_(version) {}
  PendingAssociatedRemote(PendingAssociatedRemote&&) noexcept = default;
  PendingAssociatedRemote& operator=(PendingAssociatedRemote&&) noexcept = default;

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }
  uint32_t version() const { return version_; }
  void reset() { pipe_.reset(); }
  ScopedMessagePipeHandle PassHandle() { return std::move(pipe_); }

  // Makes a new associated endpoint: this becomes its calling end; returns the receiving end.
  PendingAssociatedReceiver<Interface> InitWithNewEndpointAndPassReceiver() {
    MessagePipe pipe = WeftCreateAssociatedEndpointPair();
    pipe_ = std::move(pipe.handle0);
    version_ = 0;
    return PendingAssociatedReceiver<Interface>(std::move(pipe.handle1));
  }

 private:
  ScopedMessagePipeHandle pipe_;
  uint32_t version_ = 0;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_PENDING_REMOTE_H_
