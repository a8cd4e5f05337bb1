#ifndef PLATFORM_WEFT_REMOTE_H_
#define PLATFORM_WEFT_REMOTE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/callback.h"
#include "platform/base/check.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/binding_state.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"

namespace weft {

namespace internal {

// The calling end of an interface, bound on one sequence: calls on it become messages.
// `PendingRemoteT` / `PendingReceiverT` choose plain or associated endpoints.
template <typename Interface, template <typename> class PendingRemoteT,
          template <typename> class PendingReceiverT>
class RemoteBase {
 public:
  using Proxy = typename Interface::Proxy_;

  RemoteBase() = default;
  explicit RemoteBase(PendingRemoteT<Interface> pending,
                      base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    Bind(std::move(pending), std::move(runner));
  }
  RemoteBase(const RemoteBase&) = delete;
  RemoteBase& operator=(const RemoteBase&) = delete;
  ~RemoteBase() = default;

  // `runner` null: the current sequence.
  void Bind(PendingRemoteT<Interface> pending,
            base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    reset();
    if (!pending.is_valid()) return;
    const uint32_t version = pending.version();
    if (BindProxy<Interface>(state_, TakePipe(pending), version, std::move(runner)))
      proxy_ = std::make_unique<Proxy>(state_.endpoint_client());
  }

  // Binds to a new pipe and returns its receiving end.
  PendingReceiverT<Interface> BindNewPipeAndPassReceiver(
      base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    PendingRemoteT<Interface> pending;
    PendingReceiverT<Interface> receiver = NewPipe(pending);
    Bind(std::move(pending), std::move(runner));
    return receiver;
  }

  bool is_bound() const { return proxy_ != nullptr; }
  explicit operator bool() const { return is_bound(); }
  // Bound and not yet disconnected.
  bool is_connected() const { return is_bound() && !state_.endpoint_client()->encountered_error(); }
  uint32_t version() const { return state_.version(); }

  void reset() {
    proxy_.reset();
    state_.Close();
  }
  // Closes the pipe; the receiver's disconnect-with-reason handler gets the code and text.
  void ResetWithReason(uint32_t custom_reason, std::string_view description) {
    proxy_.reset();
    state_.CloseWithReason(custom_reason, description);
  }
  // Gives the pipe back (pending replies are dropped).
  PendingRemoteT<Interface> Unbind() {
    const uint32_t version = state_.version();
    proxy_.reset();
    return PendingRemoteT<Interface>(state_.Unbind(), version);
  }

  void set_disconnect_handler(base::OnceClosure handler) {
    CHECK(is_bound());
    state_.endpoint_client()->set_disconnect_handler(std::move(handler));
  }
  void set_disconnect_with_reason_handler(
      base::OnceCallback<void(uint32_t, const std::string&)> handler) {
    CHECK(is_bound());
    state_.endpoint_client()->set_disconnect_with_reason_handler(std::move(handler));
  }

  InterfaceEndpointClient* internal_endpoint_client() const { return state_.endpoint_client(); }

  Proxy* get() const {
    CHECK(is_bound());
    return proxy_.get();
  }
  Proxy* operator->() const { return get(); }
  Proxy& operator*() const { return *get(); }

 private:
  static ScopedMessagePipeHandle TakePipe(PendingRemote<Interface>& p) { return p.PassPipe(); }
  static ScopedMessagePipeHandle TakePipe(PendingAssociatedRemote<Interface>& p) {
    return p.PassHandle();
  }
  static PendingReceiver<Interface> NewPipe(PendingRemote<Interface>& p) {
    return p.InitWithNewPipeAndPassReceiver();
  }
  static PendingAssociatedReceiver<Interface> NewPipe(PendingAssociatedRemote<Interface>& p) {
    return p.InitWithNewEndpointAndPassReceiver();
  }

  InterfacePtrStateBase state_;
  std::unique_ptr<Proxy> proxy_;
};

}  // namespace internal

template <typename Interface>
using Remote = internal::RemoteBase<Interface, PendingRemote, PendingReceiver>;

// Associated endpoints travel on the pipe of the message that carries their other end, and
// their messages keep their order with everything else on that pipe.
template <typename Interface>
using AssociatedRemote =
    internal::RemoteBase<Interface, PendingAssociatedRemote, PendingAssociatedReceiver>;

}  // namespace weft

#endif  // PLATFORM_WEFT_REMOTE_H_
