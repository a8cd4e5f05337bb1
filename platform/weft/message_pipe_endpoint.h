#ifndef PLATFORM_WEFT_MESSAGE_PIPE_ENDPOINT_H_
#define PLATFORM_WEFT_MESSAGE_PIPE_ENDPOINT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/message.h"
#include "platform/weft/sync_waiter.h"

namespace weft::internal {

// Why the peer closed its end, when it gave a reason.
struct DisconnectReason {
  uint32_t custom_reason = 0;
  std::string description;
};

// One end of a message pipe, or an associated endpoint multiplexed on one: the seam between the
// bindings and the transport. The in-process pipe implements it; a transport over sockets would
// too. Destroying the endpoint closes it; closing a pipe's end closes the associated endpoints at
// that end, and each side's are told when the other's closes.
// Write() may be called from any thread; the rest from the bound sequence.
class MessagePipeEndpoint {
 public:
  // Receives what arrives, on the bound sequence, in order: every message the peer wrote
  // before closing, then OnPeerClosed.
  class Client {
   public:
    virtual void OnMessage(Message&& message) = 0;
    virtual void OnPeerClosed(const std::optional<DisconnectReason>& reason) = 0;
    // The pipe refused what arrived (an interface id it does not know or one already used);
    // `text` says which. Nothing further is delivered that the client does not close on.
    virtual void OnRefused(std::string_view text) = 0;

   protected:
    virtual ~Client() = default;
  };

  virtual ~MessagePipeEndpoint() = default;

  // Queues the message at the peer. False when the peer end is closed: the message is dropped,
  // or left for the caller to drop.
  [[nodiscard]] virtual bool Write(Message&& message) = 0;

  // Starts delivering to `client` by posting tasks to `runner`; messages that arrived before
  // are delivered first.
  virtual void Bind(base::scoped_refptr<base::SequencedTaskRunner> runner, Client* client) = 0;
  // Stops delivery; messages not yet delivered stay for the next Bind, which delivers them
  // unpaused.
  virtual void Unbind() = 0;

  // Holds delivery: what arrives, the peer's closing included, stays queued in order until
  // ResumeDispatch posts its delivery again. A paused pipe holds the messages of the associated
  // endpoints it carries too.
  virtual void PauseDispatch() = 0;
  virtual void ResumeDispatch() = 0;

  // While a message of this endpoint is handled elsewhere: holds delivery here, as a pause does,
  // and on the pipe an associated endpoint travels on, so that nothing that pipe carries
  // overtakes that message. Independent of the pause; closing the endpoint lets go too.
  virtual void HoldDispatch() = 0;
  virtual void ReleaseDispatch() = 0;

  // Closes this end; the peer learns `reason`.
  virtual void CloseWithReason(DisconnectReason reason) = 0;

  // Sync calls. `waiter` (of the bound thread) is signalled when a sync message arrives here
  // or the peer closes.
  virtual void SetSyncWaiter(std::shared_ptr<SyncWaiter> waiter) = 0;
  // Takes the first queued message for this endpoint's interface that satisfies `wanted` out of
  // the queue (the others keep their order); false when there is none.
  virtual bool TakeMessageIf(const std::function<bool(const Message&)>& wanted, Message* out) = 0;
  virtual bool IsPeerClosed() = 0;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_MESSAGE_PIPE_ENDPOINT_H_
