#ifndef PLATFORM_WEFT_IN_PROCESS_ASSOCIATED_ROUTING_H_
#define PLATFORM_WEFT_IN_PROCESS_ASSOCIATED_ROUTING_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/weft/in_process_pipe_state.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_endpoint.h"

// How associated endpoints travel on an in-process parent pipe: each end gives those it sends
// ids of its own, the receiving end makes an endpoint for each, and messages for them, and
// their closing, come in the pipe's order with their id.
namespace weft::internal {

// Whether `message` tells that the associated endpoint of its id closed.
bool IsEndpointClosed(const Message& message);
Message EndpointClosedMessage(uint32_t id, const std::optional<DisconnectReason>& reason);

// Marks every open slot of `side` closed; call with the parent's lock held, then tell the
// returned endpoints with ClosePeerOf.
std::vector<std::pair<std::shared_ptr<PipeState>, int>> CloseSlots(Side& side);

// Joins the associated endpoints `message` carries to end `side` of `pipe`. Their pair locks
// stay in `held` until the message is written; the endpoint objects go to `graveyard`, to be
// destroyed once no lock is held. Returns the messages to write after this one.
void Attach(const std::shared_ptr<PipeState>& pipe, int side, Message& message,
            std::vector<Message>* after, std::vector<base::Lock*>* held,
            std::vector<ScopedMessagePipeHandle>* graveyard);

// The pair locks Attach took, released when the message is written.
class AttachedPairLocks {
 public:
  AttachedPairLocks() = default;
  AttachedPairLocks(const AttachedPairLocks&) = delete;
  AttachedPairLocks& operator=(const AttachedPairLocks&) = delete;
  ~AttachedPairLocks() NO_THREAD_SAFETY_ANALYSIS {
    for (base::Lock* lock : locks_) lock->Release();
  }

  std::vector<base::Lock*>* list() { return &locks_; }

 private:
  std::vector<base::Lock*> locks_;
};

// A message popped at a parent pipe end, routed under the pipe's lock.
struct Routed {
  enum Kind { kPrimary, kAssociated, kClosed, kDrop, kRefused } kind = kPrimary;
  std::shared_ptr<PipeState> endpoint;
  int index = 0;
  std::string refusal;
};

// Routes `message`, popped at end `side_index` of the parent pipe `pipe`: endpoints it carries
// join that end; refused when an id is unknown or not new.
Routed RouteLocked(const std::shared_ptr<PipeState>& pipe, int side_index, Message& message)
    EXCLUSIVE_LOCKS_REQUIRED(pipe->lock);

// Hands on a message `routed` at a parent pipe end whose client is `client`: to the client, to
// an associated endpoint, or as the close of one; a refused message is reported to the client.
void HandOn(const Routed& routed, Message message, MessagePipeEndpoint::Client* client);

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_IN_PROCESS_ASSOCIATED_ROUTING_H_
