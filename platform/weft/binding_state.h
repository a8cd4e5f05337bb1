#ifndef PLATFORM_WEFT_BINDING_STATE_H_
#define PLATFORM_WEFT_BINDING_STATE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/interface_endpoint_client.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/message_receiver.h"

namespace weft::internal {

// The receiving side of a bound pipe, without the interface type.
class LOOM_PLATFORM_EXPORT BindingStateBase {
 public:
  BindingStateBase();
  BindingStateBase(const BindingStateBase&) = delete;
  BindingStateBase& operator=(const BindingStateBase&) = delete;
  ~BindingStateBase();

  // Afterwards every incoming message is validated by `request_validator`, then given to the
  // stub on `runner` (null: the current sequence).
  void BindInternal(ScopedMessagePipeHandle pipe,
                    base::scoped_refptr<base::SequencedTaskRunner> runner,
                    const char* interface_name, std::unique_ptr<MessageReceiver> request_validator,
                    bool has_sync_methods, MessageReceiverWithResponderStatus* stub,
                    uint32_t interface_version, MessageToMethodHashFunction method_hash,
                    MessageToMethodNameFunction method_name);

  bool is_bound() const { return endpoint_client_ != nullptr; }
  void Close();
  void CloseWithReason(uint32_t custom_reason, std::string_view description);
  // Invalid, and still bound, while a request is read elsewhere.
  [[nodiscard]] ScopedMessagePipeHandle Unbind();
  void set_disconnect_handler(base::OnceClosure handler);
  void set_disconnect_with_reason_handler(
      base::OnceCallback<void(uint32_t, const std::string&)> handler);
  void ReportBadMessage(std::string_view error);
  base::OnceCallback<void(std::string_view)> GetBadMessageCallback();
  void PauseDispatch();
  void ResumeDispatch();
  void SetOffSequenceReading(base::scoped_refptr<base::SequencedTaskRunner> runner,
                             size_t min_bytes, std::shared_ptr<OffSequenceReader> reader);
  InterfaceEndpointClient* endpoint_client() const { return endpoint_client_.get(); }

 private:
  std::unique_ptr<InterfaceEndpointClient> endpoint_client_;
};

// The calling side of a bound pipe, without the interface type.
class LOOM_PLATFORM_EXPORT InterfacePtrStateBase {
 public:
  InterfacePtrStateBase();
  InterfacePtrStateBase(const InterfacePtrStateBase&) = delete;
  InterfacePtrStateBase& operator=(const InterfacePtrStateBase&) = delete;
  ~InterfacePtrStateBase();

  // Remembers the pipe and the sequence; InitializeEndpointClient then binds it.
  void SetPipe(ScopedMessagePipeHandle pipe, uint32_t version,
               base::scoped_refptr<base::SequencedTaskRunner> runner);
  // Replies are validated with `response_validator`, then routed by request id. False when
  // there is no pipe to bind.
  bool InitializeEndpointClient(const char* interface_name,
                                std::unique_ptr<MessageReceiver> response_validator,
                                MessageToMethodHashFunction method_hash,
                                MessageToMethodNameFunction method_name);

  bool is_bound() const { return endpoint_client_ != nullptr; }
  uint32_t version() const { return version_; }
  void Close();
  void CloseWithReason(uint32_t custom_reason, std::string_view description);
  ScopedMessagePipeHandle Unbind();
  InterfaceEndpointClient* endpoint_client() const { return endpoint_client_.get(); }

 private:
  ScopedMessagePipeHandle pipe_;
  uint32_t version_ = 0;
  base::scoped_refptr<base::SequencedTaskRunner> runner_;
  std::unique_ptr<InterfaceEndpointClient> endpoint_client_;
};

// For the entry points that add a binding (receiver and remote sets, self-owned receivers):
// the pending endpoint they were given is invalid. Such an endpoint comes from outside, in an
// optional field of the message being handled, so nothing is bound and that message is refused
// (its pipe closes once the implementation returns). Outside dispatch there is nothing to refuse.
LOOM_PLATFORM_EXPORT void RefuseInvalidEndpoint(const char* interface_name);

// Hands incoming requests to the generated stub dispatch of `Interface`.
template <typename Interface>
class InterfaceStub : public MessageReceiverWithResponderStatus {
 public:
  explicit InterfaceStub(Interface* sink) : sink_(sink) {}
  bool Accept(Message* message) override {
    return Interface::StubDispatch_::Accept(sink_, message);
  }
  bool AcceptWithResponder(Message* message,
                           std::unique_ptr<MessageReceiverWithStatus> responder) override {
    return Interface::StubDispatch_::AcceptWithResponder(sink_, message, std::move(responder));
  }
  Interface* sink() const { return sink_; }
  void set_sink(Interface* sink) { sink_ = sink; }

 private:
  Interface* sink_;
};

template <typename Interface>
void BindStub(BindingStateBase& state, ScopedMessagePipeHandle pipe,
              base::scoped_refptr<base::SequencedTaskRunner> runner,
              InterfaceStub<Interface>* stub) {
  state.BindInternal(std::move(pipe), std::move(runner), Interface::Name_,
                     std::make_unique<typename Interface::RequestValidator_>(),
                     Interface::HasSyncMethods_, stub, 0, &Interface::MessageToMethodHash,
                     &Interface::MessageToMethodName);
}

template <typename Interface>
bool BindProxy(InterfacePtrStateBase& state, ScopedMessagePipeHandle pipe, uint32_t version,
               base::scoped_refptr<base::SequencedTaskRunner> runner) {
  state.SetPipe(std::move(pipe), version, std::move(runner));
  return state.InitializeEndpointClient(
      Interface::Name_, std::make_unique<typename Interface::ResponseValidator_>(),
      &Interface::MessageToMethodHash, &Interface::MessageToMethodName);
}

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_BINDING_STATE_H_
