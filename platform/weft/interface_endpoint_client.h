#ifndef PLATFORM_WEFT_INTERFACE_ENDPOINT_CLIENT_H_
#define PLATFORM_WEFT_INTERFACE_ENDPOINT_CLIENT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/message_receiver.h"

namespace weft {
class OffSequenceReader;
}

namespace weft::internal {

using MessageToMethodHashFunction = uint32_t (*)(Message& message);
using MessageToMethodNameFunction = const char* (*)(Message& message);

// One bound end of an interface pipe, on one sequence (checked in debug builds; the accessors
// may be read from anywhere). Outgoing: sends requests (assigning
// request ids and keeping their reply handlers) and replies. Incoming: validates every message
// with the payload validator, then hands requests to the stub and replies to the handler
// registered under their request id, only when the reply carries its request's message name
// (the validator checked it as the reply of that name). A message that is refused (by the
// validator, the stub or a reply handler, or reported bad while it is handled) never goes
// further: the pipe closes, pending reply handlers are dropped and the disconnect handler runs.
class LOOM_PLATFORM_EXPORT InterfaceEndpointClient : public MessageReceiverWithResponder,
                                                     private MessagePipeEndpoint::Client {
 public:
  struct Config {
    const char* interface_name = "";
    // The request validator (receivers) or response validator (remotes).
    std::unique_ptr<MessageReceiver> payload_validator;
    // The stub; null on the calling side.
    MessageReceiverWithResponderStatus* incoming_receiver = nullptr;
    bool has_sync_methods = false;
    uint32_t interface_version = 0;
    MessageToMethodHashFunction method_hash = nullptr;
    MessageToMethodNameFunction method_name = nullptr;
  };

  // `runner` null: the current sequence's default runner.
  InterfaceEndpointClient(ScopedMessagePipeHandle pipe,
                          base::scoped_refptr<base::SequencedTaskRunner> runner, Config config);
  InterfaceEndpointClient(const InterfaceEndpointClient&) = delete;
  InterfaceEndpointClient& operator=(const InterfaceEndpointClient&) = delete;
  ~InterfaceEndpointClient() override;

  // Sending. False when the message was dropped because the pipe is closed.
  bool Accept(Message* message) override;
  bool AcceptWithResponder(Message* message, std::unique_ptr<MessageReceiver> responder) override;

  // Sends a request and registers `responder` for its reply without waiting, whatever its
  // flags (a sync caller on another thread waits by itself).
  bool SendRequest(Message* message, std::unique_ptr<MessageReceiver> responder);

  void set_disconnect_handler(base::OnceClosure handler);
  void set_disconnect_with_reason_handler(
      base::OnceCallback<void(uint32_t, const std::string&)> handler);

  bool encountered_error() const { return encountered_error_; }
  const char* interface_name() const { return config_.interface_name; }
  uint32_t interface_version() const { return config_.interface_version; }
  base::SequencedTaskRunner* task_runner() const { return runner_.get(); }

  // Closes the pipe; the peer learns the reason. No local disconnect handler runs.
  void CloseWithReason(uint32_t custom_reason, std::string_view description);
  // Stops delivery and gives the pipe back; queued messages stay in it. Refused (an invalid
  // handle, this client unchanged) while a request is read elsewhere: that request has left the
  // pipe, its handles are in the read, so it cannot go back; its call is still to be made here.
  [[nodiscard]] ScopedMessagePipeHandle PassHandle();
  bool reading_elsewhere() const { return reading_elsewhere_; }

  // While paused, incoming messages (sync requests too) and the peer's closing wait in the
  // pipe, in order; resuming delivers them. Sending is unaffected.
  void PauseDispatch();
  void ResumeDispatch();

  // Requests of `min_bytes` or more are validated and read by `reader` on `runner`; the call
  // each makes runs here in the request's turn, the pipe waiting meanwhile. A sync request
  // handled while this thread waits on a sync call is read here whatever its size; such a wait
  // makes the call of a request read elsewhere that a sync request waits behind.
  void SetOffSequenceReading(base::scoped_refptr<base::SequencedTaskRunner> runner,
                             size_t min_bytes, std::shared_ptr<OffSequenceReader> reader);

  // Refuses the message being handled (or, outside dispatch, the connection): records the
  // report, closes the pipe and runs the disconnect handler.
  void ReportBadMessage(std::string_view error);
  // The same, to be run later; does nothing once this client is gone.
  base::OnceCallback<void(std::string_view)> GetBadMessageCallback();

  // The client dispatching a message on this thread, or null.
  static InterfaceEndpointClient* CurrentDispatching();

  base::WeakPtr<InterfaceEndpointClient> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  class ResponderThunk;
  class ReadEnd;
  class ReadReturn;

  // A dispatch of this client in progress on the stack. Destroying the client marks every one,
  // so that each returns without touching it; cheaper per message than a weak pointer.
  struct DispatchFrame {
    bool destroyed = false;
    DispatchFrame* outer = nullptr;
  };

  struct OffSequenceReading {
    base::scoped_refptr<base::SequencedTaskRunner> runner;
    size_t min_bytes = 0;
    std::shared_ptr<OffSequenceReader> reader;
  };

  // The handler of one awaited reply and the message name of its request.
  struct PendingReply {
    uint32_t name = 0;
    std::unique_ptr<MessageReceiver> responder;
  };

  void OnMessage(Message&& message) override;
  void OnPeerClosed(const std::optional<DisconnectReason>& reason) override;
  void OnRefused(std::string_view text) override;

  // Validates and dispatches one incoming message, or hands a large request to the reader
  // elsewhere; false when it was refused.
  bool HandleIncoming(Message* message);
  // The same, on this sequence whatever the message's size.
  bool HandleHere(Message* message);
  // Dispatches `message`, or with a message read elsewhere the call it made, as the message
  // being handled.
  bool Dispatch(Message* message, base::OnceClosure call);
  bool DispatchValidated(Message* message);
  void ReadElsewhere(Message message);
  // On the reader's sequence.
  static void ReadOffSequence(std::shared_ptr<OffSequenceReader> reader, const char* interface_name,
                              Message message, std::unique_ptr<MessageReceiverWithStatus> responder,
                              ReadEnd end);
  // The read `read` came back; does nothing when a sync wait made its call already.
  void OnReadElsewhere(const std::shared_ptr<ReadReturn>& read);
  // Makes the call of the read that came back; none: the request was refused, or its read was
  // dropped unrun.
  void FinishReadElsewhere();
  // During a sync wait: the read came back and a sync request waits behind it. The wait keeps
  // its thread from the task that would finish the read, and the sync request must follow it.
  bool ReadBlocksSyncRequest();
  [[nodiscard]] bool Write(Message* message);
  void AddPendingReply(uint64_t request_id, uint32_t name,
                       std::unique_ptr<MessageReceiver> responder);
  void SyncCall(Message* message, std::unique_ptr<MessageReceiver> responder);
  // Joins the sync machinery of the bound thread (once, on that thread).
  void RegisterForSync();
  void UnregisterForSync();
  // During a sync wait: handles one queued sync request of any receiver on this thread.
  static bool DispatchOneSyncRequest();
  // Closes the pipe, drops reply handlers and runs the disconnect handler (at most once).
  void NotifyError(const std::optional<DisconnectReason>& reason);
  void RefuseMessage(Message* message, std::string_view text);

  ScopedMessagePipeHandle pipe_;
  base::scoped_refptr<base::SequencedTaskRunner> runner_;
  Config config_;
  uint64_t next_request_id_ = 1;
  std::map<uint64_t, PendingReply> responders_;
  // The node of the last reply handled, taken again by the next request, so that calls one after
  // the other allocate none for their replies.
  std::map<uint64_t, PendingReply>::node_type spare_reply_;
  base::OnceClosure disconnect_handler_;
  base::OnceCallback<void(uint32_t, const std::string&)> disconnect_with_reason_handler_;
  bool encountered_error_ = false;
  // Set when the message being dispatched was reported bad.
  bool bad_message_reported_ = false;
  bool registered_for_sync_ = false;
  bool paused_ = false;
  OffSequenceReading off_sequence_;
  // A request is being read elsewhere; the pipe (and the pipe an associated endpoint travels
  // on) waits.
  bool reading_elsewhere_ = false;
  // Where that read leaves its call.
  std::shared_ptr<ReadReturn> read_return_;
  // The innermost dispatch in progress, or null.
  DispatchFrame* dispatch_frames_ = nullptr;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<InterfaceEndpointClient> weak_factory_{this};
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_INTERFACE_ENDPOINT_CLIENT_H_
