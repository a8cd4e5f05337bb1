/*
 * Holds the untyped halves of a bound pipe: one state for the side that receives requests, one for
 * the side that makes calls. Both put the pipe, task runner and generated functions into an
 * InterfaceEndpointClient, and having that client is what counts as being bound. The receiving
 * side binds in one step, while the calling side stores its pipe first and builds the client in a
 * second call. Most other methods forward to the client and do nothing without one.
 */
#include "platform/weft/binding_state.h"

#include <string>
#include <utility>

namespace weft::internal {

BindingStateBase::BindingStateBase() = default;
BindingStateBase::~BindingStateBase() = default;

void BindingStateBase::BindInternal(
    ScopedMessagePipeHandle pipe, base::scoped_refptr<base::SequencedTaskRunner> runner,
    const char* interface_name, std::unique_ptr<MessageReceiver> request_validator,
    bool has_sync_methods, MessageReceiverWithResponderStatus* stub, uint32_t interface_version,
    MessageToMethodHashFunction method_hash, MessageToMethodNameFunction method_name) {
  InterfaceEndpointClient::Config config;
  config.interface_name = interface_name;
  config.payload_validator = std::move(request_validator);
  config.incoming_receiver = stub;
  config.has_sync_methods = has_sync_methods;
  config.interface_version = interface_version;
  config.method_hash = method_hash;
  config.method_name = method_name;
  // Assigning over an earlier client destroys it, and handlers or a pause set on that one do not
  // carry over to the new one.
  endpoint_client_ = std::make_unique<InterfaceEndpointClient>(std::move(pipe), std::move(runner),
                                                               std::move(config));
}

void BindingStateBase::Close() { endpoint_client_.reset(); }

void BindingStateBase::CloseWithReason(uint32_t custom_reason, std::string_view description) {
  // The reason has to go out before the reset, which destroys the client that sends it.
  if (endpoint_client_) endpoint_client_->CloseWithReason(custom_reason, description);
  endpoint_client_.reset();
}

ScopedMessagePipeHandle BindingStateBase::Unbind() {
  if (!endpoint_client_) return ScopedMessagePipeHandle();
  ScopedMessagePipeHandle pipe = endpoint_client_->PassHandle();
  // Refused: stays bound until the request being read elsewhere has made its call.
  if (endpoint_client_->reading_elsewhere()) return pipe;
  endpoint_client_.reset();
  return pipe;
}

void BindingStateBase::set_disconnect_handler(base::OnceClosure handler) {
  // Without a client the handler is destroyed unrun, not stored for a later bind, so bind first
  // and set handlers afterwards.
  if (endpoint_client_) endpoint_client_->set_disconnect_handler(std::move(handler));
}

void BindingStateBase::set_disconnect_with_reason_handler(
    base::OnceCallback<void(uint32_t, const std::string&)> handler) {
  if (endpoint_client_) endpoint_client_->set_disconnect_with_reason_handler(std::move(handler));
}

void BindingStateBase::ReportBadMessage(std::string_view error) {
  if (endpoint_client_) endpoint_client_->ReportBadMessage(error);
}

base::OnceCallback<void(std::string_view)> BindingStateBase::GetBadMessageCallback() {
  // Unbound, the caller gets an empty callback and must test it before running it.
  if (!endpoint_client_) return base::OnceCallback<void(std::string_view)>();
  return endpoint_client_->GetBadMessageCallback();
}

void BindingStateBase::PauseDispatch() {
  // A pause while unbound is not remembered: a later BindInternal starts without it.
  if (endpoint_client_) endpoint_client_->PauseDispatch();
}

void BindingStateBase::ResumeDispatch() {
  if (endpoint_client_) endpoint_client_->ResumeDispatch();
}

void BindingStateBase::SetOffSequenceReading(
    base::scoped_refptr<base::SequencedTaskRunner> runner, size_t min_bytes,
    std::shared_ptr<OffSequenceReader> reader) {
  if (endpoint_client_)
    endpoint_client_->SetOffSequenceReading(std::move(runner), min_bytes, std::move(reader));
}

void RefuseInvalidEndpoint(const char* interface_name) {
  InterfaceEndpointClient* dispatching = InterfaceEndpointClient::CurrentDispatching();
  if (dispatching) {
    // For an interface named "Foo" the report reads "invalid pending endpoint of Foo".
    dispatching->ReportBadMessage(std::string("invalid pending endpoint of ") + interface_name);
  }
}

InterfacePtrStateBase::InterfacePtrStateBase() = default;
InterfacePtrStateBase::~InterfacePtrStateBase() = default;

void InterfacePtrStateBase::SetPipe(ScopedMessagePipeHandle pipe, uint32_t version,
                                    base::scoped_refptr<base::SequencedTaskRunner> runner) {
  // Drops any earlier client first, so is_bound() is false until InitializeEndpointClient
  // succeeds.
  endpoint_client_.reset();
  pipe_ = std::move(pipe);
  version_ = version;
  runner_ = std::move(runner);
}

bool InterfacePtrStateBase::InitializeEndpointClient(
    const char* interface_name, std::unique_ptr<MessageReceiver> response_validator,
    MessageToMethodHashFunction method_hash, MessageToMethodNameFunction method_name) {
  // Leaves before anything is changed, so an existing client survives a failed call.
  if (!pipe_.is_valid()) return false;
  InterfaceEndpointClient::Config config;
  config.interface_name = interface_name;
  config.payload_validator = std::move(response_validator);
  config.interface_version = version_;
  config.method_hash = method_hash;
  config.method_name = method_name;
  // Pipe and runner move into the client, so a further bind needs another SetPipe. The version is
  // only copied, which keeps version() answering.
  endpoint_client_ = std::make_unique<InterfaceEndpointClient>(std::move(pipe_), std::move(runner_),
                                                               std::move(config));
  return true;
}

void InterfacePtrStateBase::Close() {
  endpoint_client_.reset();
  // Covers a pipe that was set but never handed to a client.
  pipe_.reset();
}

void InterfacePtrStateBase::CloseWithReason(uint32_t custom_reason, std::string_view description) {
  if (endpoint_client_) endpoint_client_->CloseWithReason(custom_reason, description);
  Close();
}

ScopedMessagePipeHandle InterfacePtrStateBase::Unbind() {
  // Before InitializeEndpointClient the pipe is still held here, so it is returned directly.
  if (!endpoint_client_) return std::move(pipe_);
  ScopedMessagePipeHandle pipe = endpoint_client_->PassHandle();
  // The handle is taken out first, because the client is destroyed here.
  endpoint_client_.reset();
  return pipe;
}

}  // namespace weft::internal
