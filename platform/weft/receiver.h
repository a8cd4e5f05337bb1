#ifndef PLATFORM_WEFT_RECEIVER_H_
#define PLATFORM_WEFT_RECEIVER_H_

#include <cstddef>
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

// The receiving end of an interface, bound on one sequence: messages become calls on `impl`,
// which must outlive the binding.
template <typename Interface, template <typename> class PendingReceiverT,
          template <typename> class PendingRemoteT>
class ReceiverBase {
 public:
  explicit ReceiverBase(Interface* impl) : stub_(impl) {}
  ReceiverBase(Interface* impl, PendingReceiverT<Interface> pending,
               base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr)
      : stub_(impl) {
    Bind(std::move(pending), std::move(runner));
  }
  ReceiverBase(const ReceiverBase&) = delete;
  ReceiverBase& operator=(const ReceiverBase&) = delete;
  ~ReceiverBase() = default;

  // `runner` null: the current sequence.
  void Bind(PendingReceiverT<Interface> pending,
            base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    reset();
    if (pending.is_valid())
      BindStub<Interface>(state_, TakePipe(pending), std::move(runner), &stub_);
  }

  PendingRemoteT<Interface> BindNewPipeAndPassRemote(
      base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    PendingRemoteT<Interface> remote;
    Bind(NewPipe(remote), std::move(runner));
    return remote;
  }

  bool is_bound() const { return state_.is_bound(); }
  explicit operator bool() const { return is_bound(); }

  void reset() { state_.Close(); }
  // Closes the pipe; the remote's disconnect-with-reason handler gets the code and text.
  void ResetWithReason(uint32_t custom_reason, std::string_view description) {
    state_.CloseWithReason(custom_reason, description);
  }
  // Refused while a request is read on another sequence (an invalid pending receiver, still
  // bound): the request has left the pipe and its call is still to come; unbind after it.
  [[nodiscard]] PendingReceiverT<Interface> Unbind() {
    return PendingReceiverT<Interface>(state_.Unbind());
  }

  void set_disconnect_handler(base::OnceClosure handler) {
    CHECK(is_bound());
    state_.set_disconnect_handler(std::move(handler));
  }
  void set_disconnect_with_reason_handler(
      base::OnceCallback<void(uint32_t, const std::string&)> handler) {
    CHECK(is_bound());
    state_.set_disconnect_with_reason_handler(std::move(handler));
  }

  // Refuses the message being handled: the pipe closes and the disconnect handler runs.
  void ReportBadMessage(std::string_view error) { state_.ReportBadMessage(error); }
  base::OnceCallback<void(std::string_view)> GetBadMessageCallback() {
    return state_.GetBadMessageCallback();
  }

  // Messages that arrive while paused wait in the pipe, in order, and are dispatched once
  // resumed. Rebinding starts unpaused.
  void PauseDispatch() { state_.PauseDispatch(); }
  void ResumeDispatch() { state_.ResumeDispatch(); }

  // Requests of `min_bytes` or more are validated and read by `reader` on `runner`, so that a
  // large one does not hold this sequence up; the call each makes runs here in its turn, the
  // pipe (and for an associated receiver, the pipe it travels on) waiting meanwhile. A sync
  // request handled while this thread waits on a sync call is read here. Until unbound.
  void ReadLargeRequestsOn(base::scoped_refptr<base::SequencedTaskRunner> runner,
                           size_t min_bytes, std::shared_ptr<OffSequenceReader> reader) {
    state_.SetOffSequenceReading(std::move(runner), min_bytes, std::move(reader));
  }

  Interface* impl() const { return stub_.sink(); }
  // Whether a message of this receiver is being dispatched on this thread now.
  bool IsDispatching() const {
    return state_.endpoint_client() &&
           state_.endpoint_client() == InterfaceEndpointClient::CurrentDispatching();
  }
  void SwapImplForTesting(Interface* impl) { stub_.set_sink(impl); }

 private:
  static ScopedMessagePipeHandle TakePipe(PendingReceiver<Interface>& p) { return p.PassPipe(); }
  static ScopedMessagePipeHandle TakePipe(PendingAssociatedReceiver<Interface>& p) {
    return p.PassHandle();
  }
  static PendingReceiver<Interface> NewPipe(PendingRemote<Interface>& p) {
    return p.InitWithNewPipeAndPassReceiver();
  }
  static PendingAssociatedReceiver<Interface> NewPipe(PendingAssociatedRemote<Interface>& p) {
    return p.InitWithNewEndpointAndPassReceiver();
  }

  InterfaceStub<Interface> stub_;
  BindingStateBase state_;
};

}  // namespace internal

template <typename Interface>
using Receiver = internal::ReceiverBase<Interface, PendingReceiver, PendingRemote>;

template <typename Interface>
using AssociatedReceiver =
    internal::ReceiverBase<Interface, PendingAssociatedReceiver, PendingAssociatedRemote>;

}  // namespace weft

#endif  // PLATFORM_WEFT_RECEIVER_H_
