#ifndef PLATFORM_WEFT_PENDING_RECEIVER_H_
#define PLATFORM_WEFT_PENDING_RECEIVER_H_

#include <string_view>
#include <utility>

#include "platform/weft/message_pipe_handle.h"

namespace weft {

// The receiving end of an interface pipe that is not bound yet; messages wait in the pipe.
template <typename Interface>
class PendingReceiver {
 public:
  PendingReceiver() = default;
  explicit PendingReceiver(ScopedMessagePipeHandle pipe) : pipe_(std::move(pipe)) {}
  PendingReceiver(PendingReceiver&&) noexcept = default;
  PendingReceiver& operator=(PendingReceiver&&) noexcept = default;

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }
  void reset() { pipe_.reset(); }
  ScopedMessagePipeHandle PassPipe() { return std::move(pipe_); }

 private:
  ScopedMessagePipeHandle pipe_;
};

// The same for an associated interface: its messages keep their order with those of the pipe
// it travels on.
template <typename Interface>
class PendingAssociatedReceiver {
 public:
  PendingAssociatedReceiver() = default;
  explicit PendingAssociatedReceiver(ScopedMessagePipeHandle pipe) : pipe_(std::move(pipe)) {}
  PendingAssociatedReceiver(PendingAssociatedReceiver&&) noexcept = default;
  PendingAssociatedReceiver& operator=(PendingAssociatedReceiver&&) noexcept = default;

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }
  void reset() { pipe_.reset(); }
  ScopedMessagePipeHandle PassHandle() { return std::move(pipe_); }

 private:
  ScopedMessagePipeHandle pipe_;
};

// An associated receiver whose interface is known only by name.
class GenericPendingAssociatedReceiver {
 public:
  GenericPendingAssociatedReceiver() = default;
  GenericPendingAssociatedReceiver(const char* interface_name, ScopedMessagePipeHandle pipe)
      : interface_name_(interface_name), pipe_(std::move(pipe)) {}
  template <typename Interface>
  GenericPendingAssociatedReceiver(PendingAssociatedReceiver<Interface> receiver)  // NOLINT
      : interface_name_(Interface::Name_), pipe_(receiver.PassHandle()) {}
  GenericPendingAssociatedReceiver(GenericPendingAssociatedReceiver&&) noexcept = default;
  GenericPendingAssociatedReceiver& operator=(GenericPendingAssociatedReceiver&&) noexcept =
      default;

  bool is_valid() const { return pipe_.is_valid(); }
  const char* interface_name() const { return interface_name_; }
  ScopedMessagePipeHandle PassHandle() { return std::move(pipe_); }
  // The receiver typed as `Interface`, or an invalid one (left here) when the names differ.
  template <typename Interface>
  PendingAssociatedReceiver<Interface> As() {
    if (!is_valid() || std::string_view(interface_name_) != Interface::Name_)
      return PendingAssociatedReceiver<Interface>();
    return PendingAssociatedReceiver<Interface>(PassHandle());
  }

 private:
  const char* interface_name_ = "";
  ScopedMessagePipeHandle pipe_;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_PENDING_RECEIVER_H_
