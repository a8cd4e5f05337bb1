#include "platform/weft/interface_endpoint_client.h"

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/weft/off_sequence_reader.h"
#include "platform/weft/validation_errors.h"

namespace weft::internal {

namespace {

thread_local InterfaceEndpointClient* g_dispatching = nullptr;

// The sync machinery of one thread: the waiter its endpoints signal, and the receivers bound
// here whose sync requests a waiting sync call handles.
struct SyncRegistry {
  std::shared_ptr<SyncWaiter> waiter = std::make_shared<SyncWaiter>();
  std::vector<InterfaceEndpointClient*> sync_receivers;
};

SyncRegistry& ThreadSyncRegistry() {
  thread_local SyncRegistry registry;
  return registry;
}

bool IsSyncRequest(const Message& message) {
  return !message.has_flag(Message::kFlagIsResponse) && message.has_flag(Message::kFlagIsSync);
}

class ScopedDispatch {
 public:
  explicit ScopedDispatch(InterfaceEndpointClient* client)
      : previous_(std::exchange(g_dispatching, client)) {}
  ~ScopedDispatch() { g_dispatching = previous_; }

 private:
  InterfaceEndpointClient* const previous_;
};

void RecordRefusal(const char* interface_name, ValidationError error, const Message& message,
                   std::string_view text) {
  ValidationErrorReport report;
  report.error = error;
  report.text = std::string(text);
  report.interface_name = interface_name;
  report.is_reply = message.has_flag(Message::kFlagIsResponse);
  NotifyValidationError(report);
}

// Hands a validated request to `stub`; a refusal the reader reported already is not reported
// twice.
bool AcceptRequest(MessageReceiverWithResponderStatus* stub, const char* interface_name,
                   Message* message, std::unique_ptr<MessageReceiverWithStatus> responder) {
  bool accepted = false;
  const uint64_t reports_before = ValidationErrorsReportedOnThisThread();
  if (stub) {
    accepted = responder ? stub->AcceptWithResponder(message, std::move(responder))
                         : stub->Accept(message);
  }
  if (!accepted && ValidationErrorsReportedOnThisThread() == reports_before) {
    RecordRefusal(interface_name, ValidationError::kBadMessage, *message,
                  "message refused by the receiver");
  }
  return accepted;
}

}  // namespace

// The reply path of one received request. Replies sent from another sequence are carried over
// to the endpoint's own.
class InterfaceEndpointClient::ResponderThunk : public MessageReceiverWithStatus {
 public:
  ResponderThunk(base::WeakPtr<InterfaceEndpointClient> client,
                 base::scoped_refptr<base::SequencedTaskRunner> runner)
      : client_(std::move(client)), runner_(std::move(runner)) {}

  bool Accept(Message* message) override {
    if (!runner_->RunsTasksInCurrentSequence()) {
      runner_->PostTask(FROM_HERE,
                        base::BindOnce(
                            [](base::WeakPtr<InterfaceEndpointClient> client, Message reply) {
                              if (client) client->Accept(&reply);
                            },
                            client_, std::move(*message)));
      return true;
    }
    return client_ && client_->Accept(message);
  }

  bool IsConnected() override { return client_ && !client_->encountered_error(); }

 private:
  base::WeakPtr<InterfaceEndpointClient> client_;
  base::scoped_refptr<base::SequencedTaskRunner> runner_;
};

// What a read elsewhere made, left for its receiver's thread: by a task posted there, or by a
// sync wait there that needs the call made first, whichever comes first.
class InterfaceEndpointClient::ReadReturn {
 public:
  void Put(base::OnceClosure call) {
    base::AutoLock hold(lock_);
    call_ = std::move(call);
    returned_ = true;
  }
  bool returned() {
    base::AutoLock hold(lock_);
    return returned_;
  }
  base::OnceClosure TakeCall() {
    base::AutoLock hold(lock_);
    return std::move(call_);
  }

 private:
  base::Lock lock_;
  bool returned_ GUARDED_BY(lock_) = false;
  base::OnceClosure call_ GUARDED_BY(lock_);
};

// Carries the end of a read elsewhere home: the call it made, or nothing when the reader's
// sequence destroys the read unrun (as a pool does with its pending work when it shuts down),
// which closes the pipe rather than leave it paused for good.
class InterfaceEndpointClient::ReadEnd {
 public:
  ReadEnd(base::WeakPtr<InterfaceEndpointClient> client,
          base::scoped_refptr<base::SequencedTaskRunner> home, std::shared_ptr<ReadReturn> read,
          std::shared_ptr<SyncWaiter> waiter)
      : client_(std::move(client)),
        home_(std::move(home)),
        read_(std::move(read)),
        waiter_(std::move(waiter)) {}
  ReadEnd(ReadEnd&&) = default;
  ReadEnd& operator=(ReadEnd&&) = delete;
  ~ReadEnd() { Finish(base::OnceClosure()); }

  void Finish(base::OnceClosure call) {
    if (!home_) return;
    read_->Put(std::move(call));
    // The home thread may be waiting in a sync call that needs this call made first.
    waiter_->Signal();
    std::exchange(home_, nullptr)
        ->PostTask(FROM_HERE, base::BindOnce(&InterfaceEndpointClient::OnReadElsewhere,
                                             std::move(client_), std::move(read_)));
  }

 private:
  base::WeakPtr<InterfaceEndpointClient> client_;
  base::scoped_refptr<base::SequencedTaskRunner> home_;
  std::shared_ptr<ReadReturn> read_;
  std::shared_ptr<SyncWaiter> waiter_;
};

InterfaceEndpointClient::InterfaceEndpointClient(
    ScopedMessagePipeHandle pipe, base::scoped_refptr<base::SequencedTaskRunner> runner,
    Config config)
    : pipe_(std::move(pipe)),
      runner_(runner ? std::move(runner) : base::SequencedTaskRunnerHandle::Get()),
      config_(std::move(config)) {
  CHECK(pipe_.is_valid());
  pipe_.get()->Bind(runner_, this);
  if (runner_->RunsTasksInCurrentSequence()) {
    RegisterForSync();
  } else {
    // Made for another sequence: bound to it by the first task there.
    DETACH_FROM_SEQUENCE(sequence_checker_);
    runner_->PostTask(FROM_HERE,
                      base::BindOnce(&InterfaceEndpointClient::RegisterForSync, GetWeakPtr()));
  }
}

InterfaceEndpointClient::~InterfaceEndpointClient() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  for (DispatchFrame* frame = dispatch_frames_; frame; frame = frame->outer)
    frame->destroyed = true;
  UnregisterForSync();
  if (pipe_.is_valid()) pipe_.get()->Unbind();
}

void InterfaceEndpointClient::RegisterForSync() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (registered_for_sync_ || !pipe_.is_valid()) return;
  registered_for_sync_ = true;
  SyncRegistry& registry = ThreadSyncRegistry();
  pipe_.get()->SetSyncWaiter(registry.waiter);
  if (config_.incoming_receiver && config_.has_sync_methods)
    registry.sync_receivers.push_back(this);
}

void InterfaceEndpointClient::UnregisterForSync() {
  if (!registered_for_sync_) return;
  registered_for_sync_ = false;
  std::erase(ThreadSyncRegistry().sync_receivers, this);
}

bool InterfaceEndpointClient::DispatchOneSyncRequest() {
  const std::vector<InterfaceEndpointClient*> receivers = ThreadSyncRegistry().sync_receivers;
  for (InterfaceEndpointClient* receiver : receivers) {
    if (!receiver->pipe_.is_valid() || receiver->encountered_error_ || receiver->paused_) continue;
    if (receiver->reading_elsewhere_) {
      if (!receiver->ReadBlocksSyncRequest()) continue;
      receiver->FinishReadElsewhere();
      return true;
    }
    Message request;
    if (receiver->pipe_.get()->TakeMessageIf(&IsSyncRequest, &request)) {
      // Read here, whatever its size: this thread waits, so a read elsewhere could not come
      // back to make its call until the wait ends, which may need that very call.
      receiver->HandleHere(&request);
      return true;
    }
  }
  return false;
}

bool InterfaceEndpointClient::ReadBlocksSyncRequest() {
  if (!read_return_->returned()) return false;
  // Looks without taking: the request is handled once the read's call is made.
  bool waiting = false;
  Message unused;
  std::ignore = pipe_.get()->TakeMessageIf(
      [&waiting](const Message& message) {
        waiting = waiting || IsSyncRequest(message);
        return false;
      },
      &unused);
  return waiting;
}

bool InterfaceEndpointClient::Accept(Message* message) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return Write(message);
}

bool InterfaceEndpointClient::AcceptWithResponder(Message* message,
                                                  std::unique_ptr<MessageReceiver> responder) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!message->has_flag(Message::kFlagIsSync)) return SendRequest(message, std::move(responder));
  message->set_request_id(next_request_id_++);
  SyncCall(message, std::move(responder));
  return true;
}

bool InterfaceEndpointClient::SendRequest(Message* message,
                                          std::unique_ptr<MessageReceiver> responder) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const uint64_t request_id = next_request_id_++;
  const uint32_t name = message->name();
  message->set_request_id(request_id);
  if (!Write(message)) return false;
  AddPendingReply(request_id, name, std::move(responder));
  return true;
}

void InterfaceEndpointClient::AddPendingReply(uint64_t request_id, uint32_t name,
                                              std::unique_ptr<MessageReceiver> responder) {
  if (spare_reply_.empty()) {
    responders_[request_id] = {name, std::move(responder)};
    return;
  }
  spare_reply_.key() = request_id;
  spare_reply_.mapped() = {name, std::move(responder)};
  responders_.insert(std::move(spare_reply_));
}

void InterfaceEndpointClient::set_disconnect_handler(base::OnceClosure handler) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  disconnect_handler_ = std::move(handler);
}

void InterfaceEndpointClient::set_disconnect_with_reason_handler(
    base::OnceCallback<void(uint32_t, const std::string&)> handler) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  disconnect_with_reason_handler_ = std::move(handler);
}

void InterfaceEndpointClient::CloseWithReason(uint32_t custom_reason,
                                              std::string_view description) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  encountered_error_ = true;
  responders_.clear();
  if (pipe_.is_valid()) pipe_.get()->CloseWithReason({custom_reason, std::string(description)});
  pipe_.reset();
}

ScopedMessagePipeHandle InterfaceEndpointClient::PassHandle() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (reading_elsewhere_) return ScopedMessagePipeHandle();
  if (pipe_.is_valid()) pipe_.get()->Unbind();
  responders_.clear();
  paused_ = false;
  return std::move(pipe_);
}

void InterfaceEndpointClient::PauseDispatch() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (paused_ || !pipe_.is_valid()) return;
  paused_ = true;
  pipe_.get()->PauseDispatch();
}

void InterfaceEndpointClient::ResumeDispatch() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!paused_) return;
  paused_ = false;
  if (pipe_.is_valid()) pipe_.get()->ResumeDispatch();
}

void InterfaceEndpointClient::SetOffSequenceReading(
    base::scoped_refptr<base::SequencedTaskRunner> runner, size_t min_bytes,
    std::shared_ptr<OffSequenceReader> reader) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  off_sequence_ = {std::move(runner), min_bytes, std::move(reader)};
}

void InterfaceEndpointClient::ReportBadMessage(std::string_view error) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ValidationErrorReport report;
  report.error = ValidationError::kBadMessage;
  report.text = std::string(error);
  report.interface_name = config_.interface_name;
  NotifyValidationError(report);
  if (g_dispatching == this) {
    // Closed once the implementation has returned from the message.
    bad_message_reported_ = true;
    return;
  }
  NotifyError(std::nullopt);
}

base::OnceCallback<void(std::string_view)> InterfaceEndpointClient::GetBadMessageCallback() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return base::BindOnce(
      [](base::WeakPtr<InterfaceEndpointClient> client, std::string_view error) {
        if (client) client->ReportBadMessage(error);
      },
      GetWeakPtr());
}

InterfaceEndpointClient* InterfaceEndpointClient::CurrentDispatching() { return g_dispatching; }

void InterfaceEndpointClient::OnMessage(Message&& message) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (encountered_error_) return;
  HandleIncoming(&message);
}

void InterfaceEndpointClient::OnPeerClosed(const std::optional<DisconnectReason>& reason) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  NotifyError(reason);
}

void InterfaceEndpointClient::OnRefused(std::string_view text) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ValidationErrorReport report;
  report.error = ValidationError::kIllegalInterfaceId;
  report.text = std::string(text);
  report.interface_name = config_.interface_name;
  NotifyValidationError(report);
  NotifyError(std::nullopt);
}

bool InterfaceEndpointClient::HandleIncoming(Message* message) {
  if (off_sequence_.reader && !message->has_flag(Message::kFlagIsResponse) &&
      message->data_num_bytes() >= off_sequence_.min_bytes) {
    ReadElsewhere(std::move(*message));
    return true;
  }
  return HandleHere(message);
}

bool InterfaceEndpointClient::HandleHere(Message* message) {
  TRACE_EVENT1("weft", config_.method_name ? config_.method_name(*message) : "Receive weft message",
               "method_hash", config_.method_hash ? config_.method_hash(*message) : 0u);
  return Dispatch(message, base::OnceClosure());
}

bool InterfaceEndpointClient::Dispatch(Message* message, base::OnceClosure call) {
  DispatchFrame frame{false, dispatch_frames_};
  dispatch_frames_ = &frame;
  bool accepted = true;
  {
    ScopedDispatch dispatch(this);
    if (call) {
      std::move(call).Run();
    } else {
      accepted = config_.payload_validator->Accept(message) && DispatchValidated(message);
    }
  }
  if (frame.destroyed) return accepted;
  dispatch_frames_ = frame.outer;
  if (!accepted) {
    NotifyError(std::nullopt);
    return false;
  }
  if (std::exchange(bad_message_reported_, false)) {
    NotifyError(std::nullopt);
    return false;
  }
  return true;
}

void InterfaceEndpointClient::ReadElsewhere(Message message) {
  pipe_.get()->HoldDispatch();
  reading_elsewhere_ = true;
  read_return_ = std::make_shared<ReadReturn>();
  std::unique_ptr<MessageReceiverWithStatus> responder;
  if (message.has_flag(Message::kFlagExpectsResponse))
    responder = std::make_unique<ResponderThunk>(GetWeakPtr(), runner_);
  const bool posted = off_sequence_.runner->PostTask(
      FROM_HERE,
      base::BindOnce(&InterfaceEndpointClient::ReadOffSequence, off_sequence_.reader,
                     config_.interface_name, std::move(message), std::move(responder),
                     ReadEnd(GetWeakPtr(), runner_, read_return_, ThreadSyncRegistry().waiter)));
  // A reader that takes no more work (its thread stopped) would leave the pipe waiting for good.
  if (!posted) {
    reading_elsewhere_ = false;
    read_return_.reset();
    NotifyError(std::nullopt);
  }
}

// static
void InterfaceEndpointClient::ReadOffSequence(std::shared_ptr<OffSequenceReader> reader,
                                              const char* interface_name, Message message,
                                              std::unique_ptr<MessageReceiverWithStatus> responder,
                                              ReadEnd end) {
  TRACE_EVENT0("weft", "Read weft message elsewhere");
  base::OnceClosure call;
  if (reader->validator().Accept(&message) &&
      AcceptRequest(&reader->stub(), interface_name, &message, std::move(responder))) {
    call = reader->TakeCall();
    // A capture that kept nothing: the pipe closes on a refusal like any other.
    if (!call) {
      RecordRefusal(interface_name, ValidationError::kBadMessage, message,
                    "request read elsewhere made no call");
    }
  }
  end.Finish(std::move(call));
}

void InterfaceEndpointClient::OnReadElsewhere(const std::shared_ptr<ReadReturn>& read) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (read == read_return_) FinishReadElsewhere();
}

void InterfaceEndpointClient::FinishReadElsewhere() {
  base::OnceClosure call = std::exchange(read_return_, nullptr)->TakeCall();
  reading_elsewhere_ = false;
  if (encountered_error_ || !pipe_.is_valid()) return;
  if (!call) {
    NotifyError(std::nullopt);
    return;
  }
  // What the pipe holds is delivered by tasks posted now, so after the call.
  pipe_.get()->ReleaseDispatch();
  Dispatch(nullptr, std::move(call));
}

bool InterfaceEndpointClient::DispatchValidated(Message* message) {
  if (message->has_flag(Message::kFlagIsResponse)) {
    auto it = responders_.find(message->request_id());
    if (it == responders_.end()) {
      ValidationErrorReport report;
      report.error = ValidationError::kUnexpectedRequestId;
      report.interface_name = config_.interface_name;
      report.is_reply = true;
      NotifyValidationError(report);
      return false;
    }
    spare_reply_ = responders_.extract(it);
    // Out of the node, which the handler's own requests may take.
    PendingReply pending = std::move(spare_reply_.mapped());
    // A reply was validated as the reply of its own name; read as another message's reply,
    // its bytes would be taken for fields no validator checked.
    if (message->name() != pending.name) {
      RecordRefusal(config_.interface_name, ValidationError::kUnexpectedRequestId, *message,
                    "reply to a request of another message");
      return false;
    }
    return pending.responder->Accept(message);
  }
  std::unique_ptr<MessageReceiverWithStatus> responder;
  if (message->has_flag(Message::kFlagExpectsResponse))
    responder = std::make_unique<ResponderThunk>(GetWeakPtr(), runner_);
  return AcceptRequest(config_.incoming_receiver, config_.interface_name, message,
                       std::move(responder));
}

bool InterfaceEndpointClient::Write(Message* message) {
  if (encountered_error_ || !pipe_.is_valid()) return false;
  // Only the two frame submissions may exceed the limit; anything else is a sender's fault.
  CHECK(!message->size_limited() || message->data_num_bytes() <= Message::kMaxMessageSize);
  return pipe_.get()->Write(std::move(*message));
}

void InterfaceEndpointClient::SyncCall(Message* message,
                                       std::unique_ptr<MessageReceiver> responder) {
  const uint64_t request_id = message->request_id();
  const uint32_t name = message->name();
  const bool interruptible = !message->has_flag(Message::kFlagNoInterrupt);
  RegisterForSync();
  if (!Write(message)) return;
  base::WeakPtr<InterfaceEndpointClient> alive = GetWeakPtr();
  SyncWaiter& waiter = *ThreadSyncRegistry().waiter;
  // Any reply with the request's id ends the wait; one that carries another message's name is
  // refused when it is dispatched.
  auto is_reply = [request_id](const Message& m) {
    return m.has_flag(Message::kFlagIsResponse) && m.request_id() == request_id;
  };
  while (true) {
    const uint64_t epoch = waiter.epoch();
    Message reply;
    if (pipe_.get()->TakeMessageIf(is_reply, &reply)) {
      AddPendingReply(request_id, name, std::move(responder));
      HandleIncoming(&reply);
      return;
    }
    // Sync requests to receivers of this thread (this one's peer calling back, or a receiver
    // called by this thread itself) are handled while waiting, unless the call forbids it.
    if (interruptible && DispatchOneSyncRequest()) {
      if (!alive || encountered_error_) return;
      continue;
    }
    // The peer's closing itself is delivered by the usual task.
    if (pipe_.get()->IsPeerClosed()) return;
    waiter.WaitForChange(epoch);
  }
}

void InterfaceEndpointClient::NotifyError(const std::optional<DisconnectReason>& reason) {
  if (encountered_error_) return;
  encountered_error_ = true;
  pipe_.reset();
  responders_.clear();
  if (disconnect_with_reason_handler_) {
    const DisconnectReason given = reason.value_or(DisconnectReason());
    std::move(disconnect_with_reason_handler_).Run(given.custom_reason, given.description);
  } else if (disconnect_handler_) {
    std::move(disconnect_handler_).Run();
  }
}

}  // namespace weft::internal
