#include "platform/weft/in_process_pipe.h"

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace weft::internal {

namespace {

// The ids one end gives the associated endpoints it sends: the first end's carry this bit, the
// second end's do not, so the two ends never pick the same id.
constexpr uint32_t kFirstEndIdBit = 0x80000000u;

struct PipeState;

// An associated endpoint that travels on a parent pipe: its messages go there with its id.
struct Route {
  std::shared_ptr<PipeState> pipe;
  // The parent pipe end the endpoint sits at.
  int side = 0;
  uint32_t id = 0;
};

// An associated endpoint known at a parent pipe end. Closed ones stay, so that their ids are
// never taken again.
struct Slot {
  std::weak_ptr<PipeState> endpoint;
  // The endpoint's index in its own state.
  int index = 0;
  bool closed = false;
  std::shared_ptr<SyncWaiter> waiter;
};

struct Side {
  std::deque<Message> queue;
  bool closed = false;
  std::optional<DisconnectReason> close_reason;
  bool peer_closed_delivered = false;
  base::scoped_refptr<base::SequencedTaskRunner> runner;
  // Posted to `runner` to deliver one message. Made once per binding, so that a write neither
  // allocates nor copies the runner's reference: the closure holds one, and the state, until the
  // binding ends.
  base::RepeatingClosure deliver;
  MessagePipeEndpoint::Client* client = nullptr;
  // Nothing is delivered, nor posted for delivery, until resumed.
  bool paused = false;
  // Endpoints holding delivery here, the same way (this end's own, or an associated endpoint it
  // carries, while a message of theirs is handled elsewhere).
  int holds = 0;
  // Tasks of an earlier binding find a different generation and do nothing.
  uint64_t generation = 0;
  std::shared_ptr<SyncWaiter> waiter;
  // This end of an associated pair went over a pipe: the side stands for the endpoint the
  // receiver made of it, and the object left behind closes nothing.
  bool moved = false;
  // Parent pipes: the associated endpoints at this end, by interface id.
  std::map<uint32_t, Slot> slots;
  uint32_t next_id = 1;
};

// A parent pipe, or an associated endpoint pair: the two ends of one before either travels;
// after, the end left here (or the one a receiving pipe made) and a side standing for its peer.
struct PipeState {
  explicit PipeState(bool associated, std::optional<Route> route = std::nullopt)
      : associated(associated), route(std::move(route)) {}

  base::Lock lock;
  Side sides[2] GUARDED_BY(lock);
  const bool associated;
  std::optional<Route> route GUARDED_BY(lock);
};

// Interface-level message for an associated endpoint's id: the endpoint closed. The payload is
// the uint32 custom reason followed by the description's bytes.
constexpr uint32_t kEndpointClosedName = 0xFFFFFFFFu;

bool IsEndpointClosed(const Message& message) {
  return message.interface_id() != 0 && message.name() == kEndpointClosedName;
}

Message EndpointClosedMessage(uint32_t id, const std::optional<DisconnectReason>& reason) {
  const DisconnectReason given = reason.value_or(DisconnectReason());
  std::vector<uint8_t> bytes(Message::kHeaderSize + 4, 0);
  bytes[0] = Message::kHeaderSize;
  std::memcpy(&bytes[Message::kInterfaceIdOffset], &id, 4);
  std::memcpy(&bytes[Message::kNameOffset], &kEndpointClosedName, 4);
  std::memcpy(&bytes[Message::kHeaderSize], &given.custom_reason, 4);
  bytes.insert(bytes.end(), given.description.begin(), given.description.end());
  return Message::CreateFromBytes(bytes.data(), bytes.size(), {});
}

std::optional<DisconnectReason> ReasonOf(const Message& message) {
  if (message.payload_num_bytes() < 4) return std::nullopt;
  DisconnectReason reason;
  std::memcpy(&reason.custom_reason, message.payload(), 4);
  reason.description.assign(reinterpret_cast<const char*>(message.payload()) + 4,
                            message.payload_num_bytes() - 4);
  if (reason.custom_reason == 0 && reason.description.empty()) return std::nullopt;
  return reason;
}

void DeliverOne(const std::shared_ptr<PipeState>& state, int side_index, uint64_t generation,
                const base::scoped_refptr<base::SequencedTaskRunner>& runner);

struct Delivery {
  // Kept alive by `task`, which holds a reference.
  base::SequencedTaskRunner* runner = nullptr;
  base::RepeatingClosure task;
};

// Call with the lock held; post the returned delivery after releasing it.
Delivery NextDelivery(Side& side) {
  if (!side.client || side.paused || side.holds) return {};
  return {side.runner.get(), side.deliver};
}

// Ends one hold of end `index` of `pipe`; `pending` is what the delivery returned must be
// posted for.
Delivery EndHold(PipeState& pipe, int index, size_t* pending)
    EXCLUSIVE_LOCKS_REQUIRED(pipe.lock) {
  Side& side = pipe.sides[index];
  --side.holds;
  *pending = side.queue.size() + (pipe.sides[1 - index].closed ? 1 : 0);
  return NextDelivery(side);
}

void Post(Delivery delivery, size_t count = 1) {
  if (!delivery.runner || count == 0) return;
  for (size_t i = 1; i < count; ++i) delivery.runner->PostTask(FROM_HERE, delivery.task);
  delivery.runner->PostTask(FROM_HERE, std::move(delivery.task));
}

void Signal(const std::shared_ptr<SyncWaiter>& waiter) {
  if (waiter) waiter->Signal();
}

// The peer of the endpoint at `index` of an associated state closed, or its parent pipe did.
// With `in_order`, an endpoint bound on this sequence with nothing queued hears at once, in the
// parent pipe's order.
void ClosePeerOf(const std::shared_ptr<PipeState>& state, int index,
                 const std::optional<DisconnectReason>& reason, bool in_order = false) {
  Delivery delivery;
  std::shared_ptr<SyncWaiter> waiter;
  MessagePipeEndpoint::Client* now = nullptr;
  {
    base::AutoLock hold(state->lock);
    Side& peer = state->sides[1 - index];
    if (peer.closed) return;
    peer.closed = true;
    peer.close_reason = reason;
    Side& side = state->sides[index];
    waiter = side.waiter;
    if (in_order && side.client && !side.paused && !side.holds && side.queue.empty() &&
        !side.peer_closed_delivered &&
        side.runner->RunsTasksInCurrentSequence()) {
      side.peer_closed_delivered = true;
      now = side.client;
    } else {
      delivery = NextDelivery(side);
    }
  }
  Signal(waiter);
  if (now) now->OnPeerClosed(reason);
  Post(std::move(delivery));
}

// Marks every open slot of `side` closed; call with the parent's lock held, then tell the
// returned endpoints with ClosePeerOf.
std::vector<std::pair<std::shared_ptr<PipeState>, int>> CloseSlots(Side& side) {
  std::vector<std::pair<std::shared_ptr<PipeState>, int>> closed;
  for (auto& [id, slot] : side.slots) {
    if (slot.closed) continue;
    slot.closed = true;
    if (auto endpoint = slot.endpoint.lock()) closed.emplace_back(std::move(endpoint), slot.index);
  }
  return closed;
}

class InProcessEndpoint;

// Writes `message` at end `side` of the parent pipe `pipe`. Associated endpoints the message
// carries join the pipe first, each with a new id; what their kept ends wrote before follows the
// message. The caller may hold an associated state's lock, never the parent's. A refused
// message is left with the caller.
bool WriteToPipe(const std::shared_ptr<PipeState>& pipe, int side, Message&& message);

class InProcessEndpoint : public MessagePipeEndpoint {
 public:
  InProcessEndpoint(std::shared_ptr<PipeState> state, int index)
      : state_(std::move(state)), index_(index) {}
  InProcessEndpoint(const InProcessEndpoint&) = delete;
  InProcessEndpoint& operator=(const InProcessEndpoint&) = delete;
  ~InProcessEndpoint() override { CloseWithReason({}); }

  const std::shared_ptr<PipeState>& state() const { return state_; }
  int index() const { return index_; }

  [[nodiscard]] bool Write(Message&& message) override {
    if (!state_->associated) return WriteToPipe(state_, index_, std::move(message));
    base::ReleasableAutoLock hold(state_->lock);
    Side& peer = state_->sides[1 - index_];
    if (peer.closed || self().closed) return false;
    if (state_->route) {
      // Under this endpoint's lock, so that its messages keep their order on the pipe.
      message.set_interface_id(state_->route->id);
      return WriteToPipe(state_->route->pipe, state_->route->side, std::move(message));
    }
    std::shared_ptr<SyncWaiter> waiter;
    if (message.has_flag(Message::kFlagIsSync)) waiter = peer.waiter;
    peer.queue.push_back(std::move(message));
    Delivery delivery = NextDelivery(peer);
    hold.Release();
    Signal(waiter);
    Post(std::move(delivery));
    return true;
  }

  void Bind(base::scoped_refptr<base::SequencedTaskRunner> runner, Client* client) override {
    size_t pending;
    Delivery delivery;
    base::RepeatingClosure previous;
    {
      base::AutoLock hold(state_->lock);
      Side& side = self();
      ++side.generation;
      previous = std::exchange(
          side.deliver, base::BindRepeating(&DeliverOne, state_, index_, side.generation, runner));
      side.runner = std::move(runner);
      side.client = client;
      pending = side.queue.size() + (state_->sides[1 - index_].closed ? 1 : 0);
      delivery = NextDelivery(side);
    }
    Post(std::move(delivery), pending);
  }

  void Unbind() override {
    base::RepeatingClosure previous;
    base::AutoLock hold(state_->lock);
    self().client = nullptr;
    self().runner = nullptr;
    self().paused = false;
    previous = std::exchange(self().deliver, nullptr);
    ++self().generation;
  }

  void PauseDispatch() override {
    base::AutoLock hold(state_->lock);
    self().paused = true;
  }

  void ResumeDispatch() override {
    size_t pending;
    Delivery delivery;
    {
      base::AutoLock hold(state_->lock);
      Side& side = self();
      if (!side.paused) return;
      side.paused = false;
      // Deliveries posted before the pause may still run: one that finds nothing does nothing.
      pending = side.queue.size() + (state_->sides[1 - index_].closed ? 1 : 0);
      delivery = NextDelivery(side);
    }
    Post(std::move(delivery), pending);
  }

  void HoldDispatch() override {
    if (std::exchange(holding_, true)) return;
    base::AutoLock hold(state_->lock);
    ++self().holds;
    if (!state_->route) return;
    base::AutoLock parent(state_->route->pipe->lock);
    ++state_->route->pipe->sides[state_->route->side].holds;
  }

  void ReleaseDispatch() override {
    if (!std::exchange(holding_, false)) return;
    size_t pending = 0;
    size_t parent_pending = 0;
    Delivery delivery;
    Delivery parent_delivery;
    {
      base::AutoLock hold(state_->lock);
      delivery = EndHold(*state_, index_, &pending);
      if (state_->route) {
        base::AutoLock parent(state_->route->pipe->lock);
        parent_delivery = EndHold(*state_->route->pipe, state_->route->side, &parent_pending);
      }
    }
    Post(std::move(delivery), pending);
    Post(std::move(parent_delivery), parent_pending);
  }

  void CloseWithReason(DisconnectReason reason) override {
    // A hold on the parent pipe would stop it for good.
    ReleaseDispatch();
    std::deque<Message> dropped;
    Delivery delivery;
    std::shared_ptr<SyncWaiter> waiter;
    std::vector<std::shared_ptr<SyncWaiter>> slot_waiters;
    std::vector<std::pair<std::shared_ptr<PipeState>, int>> closed_slots;
    base::RepeatingClosure previous;
    {
      base::ReleasableAutoLock hold(state_->lock);
      Side& side = self();
      // The closure holds the state: letting go of it here ends that cycle.
      previous = std::exchange(side.deliver, nullptr);
      if (side.closed || side.moved) return;
      side.closed = true;
      if (!reason.description.empty() || reason.custom_reason != 0)
        side.close_reason = std::move(reason);
      side.client = nullptr;
      side.runner = nullptr;
      ++side.generation;
      dropped.swap(side.queue);
      if (state_->route) {
        // The peer hears after everything this end wrote; the id stays taken.
        const Route& route = *state_->route;
        WriteToPipe(route.pipe, route.side, EndpointClosedMessage(route.id, side.close_reason));
        base::AutoLock parent(route.pipe->lock);
        route.pipe->sides[route.side].slots[route.id].closed = true;
      } else {
        Side& peer = state_->sides[1 - index_];
        waiter = peer.waiter;
        delivery = NextDelivery(peer);
        closed_slots = CloseSlots(side);
        for (const auto& [id, slot] : peer.slots) slot_waiters.push_back(slot.waiter);
      }
    }
    // Dropped messages may hold pipe ends, whose closing takes other pipes' locks.
    dropped.clear();
    // Closing a pipe closes every associated endpoint at this end.
    for (const auto& [endpoint, index] : closed_slots) ClosePeerOf(endpoint, index, std::nullopt);
    Signal(waiter);
    for (const auto& slot_waiter : slot_waiters) Signal(slot_waiter);
    Post(std::move(delivery));
  }

  void SetSyncWaiter(std::shared_ptr<SyncWaiter> waiter) override {
    base::AutoLock hold(state_->lock);
    self().waiter = waiter;
    if (state_->route) {
      base::AutoLock parent(state_->route->pipe->lock);
      state_->route->pipe->sides[state_->route->side].slots[state_->route->id].waiter =
          std::move(waiter);
    }
  }

  bool TakeMessageIf(const std::function<bool(const Message&)>& wanted, Message* out) override {
    base::AutoLock hold(state_->lock);
    if (TakeFrom(self().queue, wanted, 0, out)) return true;
    if (!state_->route) return false;
    // What the parent pipe has not handed on yet, in its order.
    base::AutoLock parent(state_->route->pipe->lock);
    return TakeFrom(state_->route->pipe->sides[state_->route->side].queue, wanted,
                    state_->route->id, out);
  }

  bool IsPeerClosed() override {
    base::AutoLock hold(state_->lock);
    if (state_->sides[1 - index_].closed || self().closed) return true;
    if (!state_->route) return false;
    base::AutoLock parent(state_->route->pipe->lock);
    const Side* sides = state_->route->pipe->sides;
    return sides[0].closed || sides[1].closed;
  }

 private:
  // Messages for interface `id` only (a parent pipe's own end: those of its primary interface).
  bool TakeFrom(std::deque<Message>& queue, const std::function<bool(const Message&)>& wanted,
                uint32_t id, Message* out) EXCLUSIVE_LOCKS_REQUIRED(state_->lock) {
    const bool filter = !state_->associated || state_->route;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (filter && (it->interface_id() != id || IsEndpointClosed(*it))) continue;
      if (wanted(*it)) {
        *out = std::move(*it);
        queue.erase(it);
        return true;
      }
    }
    return false;
  }

  Side& self() EXCLUSIVE_LOCKS_REQUIRED(state_->lock) { return state_->sides[index_]; }

  const std::shared_ptr<PipeState> state_;
  const int index_;
  // This endpoint holds delivery (HoldDispatch); on the bound sequence only.
  bool holding_ = false;
};

// Joins the associated endpoints `message` carries to end `side` of `pipe`. Their pair locks
// stay in `held` until the message is written; the endpoint objects go to `graveyard`, to be
// destroyed once no lock is held. Returns the messages to write after this one.
// The analysis cannot follow locks kept in a list past the function that takes them.
void Attach(const std::shared_ptr<PipeState>& pipe, int side, Message& message,
            std::vector<Message>* after, std::vector<base::Lock*>* held,
            std::vector<ScopedMessagePipeHandle>* graveyard) NO_THREAD_SAFETY_ANALYSIS {
  std::vector<ScopedMessagePipeHandle>& endpoints = *message.mutable_associated_endpoints();
  std::vector<uint32_t>& ids = *message.mutable_interface_ids();
  ids.clear();
  for (ScopedMessagePipeHandle& handle : endpoints) {
    auto* sent = dynamic_cast<InProcessEndpoint*>(handle.get());
    CHECK(sent && sent->state()->associated && !sent->state()->route)
        << "only a new associated endpoint travels on a pipe";
    const std::shared_ptr<PipeState>& pair = sent->state();
    pair->lock.Acquire();
    const int kept = 1 - sent->index();
    uint32_t id;
    {
      base::AutoLock parent(pipe->lock);
      Side& end = pipe->sides[side];
      id = (end.next_id++ & ~kFirstEndIdBit) | (side == 0 ? kFirstEndIdBit : 0);
      end.slots[id] = Slot{pair, kept, pair->sides[kept].closed, pair->sides[kept].waiter};
    }
    pair->route = Route{pipe, side, id};
    Side& moved = pair->sides[sent->index()];
    moved.moved = true;
    for (Message& early : moved.queue) {
      early.set_interface_id(id);
      after->push_back(std::move(early));
    }
    moved.queue.clear();
    if (pair->sides[kept].closed)
      after->push_back(EndpointClosedMessage(id, pair->sides[kept].close_reason));
    ids.push_back(id);
    held->push_back(&pair->lock);
    graveyard->push_back(std::move(handle));
  }
  endpoints.clear();
}

// Queues `message` at `peer`, with the waiters a sync message wakes; call with the peer's
// pipe's lock held.
void QueueAtPeer(Side& peer, Message& message, std::vector<std::shared_ptr<SyncWaiter>>& waiters) {
  if (message.has_flag(Message::kFlagIsSync)) {
    waiters.push_back(peer.waiter);
    if (message.interface_id() != 0) {
      auto slot = peer.slots.find(message.interface_id());
      if (slot != peer.slots.end()) waiters.push_back(slot->second.waiter);
    }
  }
  peer.queue.push_back(std::move(message));
}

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

// Queues `messages` at the peer of end `side` and posts their deliveries; false when either end
// is closed.
bool QueueAndPost(const std::shared_ptr<PipeState>& pipe, int side, std::span<Message> messages) {
  std::vector<std::shared_ptr<SyncWaiter>> waiters;
  Delivery delivery;
  {
    base::AutoLock hold(pipe->lock);
    Side& peer = pipe->sides[1 - side];
    if (peer.closed || pipe->sides[side].closed) return false;
    for (Message& message : messages) QueueAtPeer(peer, message, waiters);
    delivery = NextDelivery(peer);
  }
  for (const auto& waiter : waiters) Signal(waiter);
  Post(std::move(delivery), messages.size());
  return true;
}

bool WriteToPipe(const std::shared_ptr<PipeState>& pipe, int side, Message&& message) {
  // Most messages carry no endpoint: nothing to attach.
  if (!message.num_associated_endpoints()) return QueueAndPost(pipe, side, {&message, 1});
  std::vector<ScopedMessagePipeHandle> graveyard;
  std::vector<Message> messages;
  {
    AttachedPairLocks held;
    {
      base::AutoLock hold(pipe->lock);
      if (pipe->sides[side].closed || pipe->sides[1 - side].closed) return false;
    }
    messages.push_back(std::move(message));
    for (size_t i = 0; i < messages.size(); ++i) {
      std::vector<Message> after;
      Attach(pipe, side, messages[i], &after, held.list(), &graveyard);
      for (Message& m : after) messages.push_back(std::move(m));
    }
    if (!QueueAndPost(pipe, side, messages)) return false;
  }
  return true;
}

// A message popped at a parent pipe end, routed under the pipe's lock.
struct Routed {
  enum Kind { kPrimary, kAssociated, kClosed, kDrop, kRefused } kind = kPrimary;
  std::shared_ptr<PipeState> endpoint;
  int index = 0;
  std::string refusal;
};

Routed RouteLocked(const std::shared_ptr<PipeState>& pipe, int side_index, Message& message)
    EXCLUSIVE_LOCKS_REQUIRED(pipe->lock) {
  Side& side = pipe->sides[side_index];
  const uint32_t id = message.interface_id();
  auto slot = side.slots.end();
  if (id != 0) {
    slot = side.slots.find(id);
    if (slot == side.slots.end()) return {Routed::kRefused, nullptr, 0, "unknown interface id"};
    if (IsEndpointClosed(message)) {
      if (slot->second.closed) return {Routed::kDrop};
      slot->second.closed = true;
      return {Routed::kClosed, slot->second.endpoint.lock(), slot->second.index};
    }
  }
  const std::vector<uint32_t>& ids = message.interface_ids();
  // The sender's ids carry the sender's end's bit; each is new on this pipe.
  const uint32_t sender_bit = side_index == 1 ? kFirstEndIdBit : 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    bool fresh = (ids[i] & ~kFirstEndIdBit) != 0 && (ids[i] & kFirstEndIdBit) == sender_bit &&
                 !side.slots.contains(ids[i]);
    for (size_t j = 0; j < i; ++j) fresh = fresh && ids[j] != ids[i];
    if (!fresh) return {Routed::kRefused, nullptr, 0, "reused interface id"};
  }
  for (uint32_t new_id : ids) {
    auto endpoint =
        std::make_shared<PipeState>(/*associated=*/true, Route{pipe, side_index, new_id});
    // Index 1 stands for the sender's end.
    side.slots[new_id] = Slot{endpoint, 0};
    message.mutable_associated_endpoints()->emplace_back(
        std::make_unique<InProcessEndpoint>(std::move(endpoint), 0));
  }
  if (id == 0) return {Routed::kPrimary};
  // Messages for an endpoint that closed are dropped (with the endpoints they carry).
  std::shared_ptr<PipeState> endpoint = slot->second.endpoint.lock();
  if (slot->second.closed || !endpoint) return {Routed::kDrop};
  return {Routed::kAssociated, std::move(endpoint), slot->second.index};
}

// Hands `message` to the associated endpoint at `index` of `endpoint`: at once when it is bound
// on this sequence with nothing queued before, so that it keeps the pipe's order with the
// primary interface; otherwise through its own queue.
void DeliverToAssociated(const std::shared_ptr<PipeState>& endpoint, int index, Message message) {
  base::ReleasableAutoLock hold(endpoint->lock);
  Side& side = endpoint->sides[index];
  if (side.closed) return;
  if (side.client && !side.paused && !side.holds && side.queue.empty() &&
      side.runner->RunsTasksInCurrentSequence()) {
    MessagePipeEndpoint::Client* client = side.client;
    hold.Release();
    client->OnMessage(std::move(message));
    return;
  }
  side.queue.push_back(std::move(message));
  Delivery delivery = NextDelivery(side);
  hold.Release();
  Post(std::move(delivery));
}

// `runner` is only held, for the writers that post to it after unlocking.
void DeliverOne(const std::shared_ptr<PipeState>& state, int side_index, uint64_t generation,
                const base::scoped_refptr<base::SequencedTaskRunner>& /*runner*/) {
  base::ReleasableAutoLock hold(state->lock);
  Side& side = state->sides[side_index];
  if (!side.client || side.paused || side.holds || side.generation != generation) return;
  MessagePipeEndpoint::Client* client = side.client;
  if (!side.queue.empty()) {
    Message message = std::move(side.queue.front());
    side.queue.pop_front();
    if (state->associated || (message.interface_id() == 0 && message.interface_ids().empty())) {
      hold.Release();
      client->OnMessage(std::move(message));
      return;
    }
    Routed routed = RouteLocked(state, side_index, message);
    hold.Release();
    switch (routed.kind) {
      case Routed::kPrimary:
        client->OnMessage(std::move(message));
        return;
      case Routed::kAssociated:
        DeliverToAssociated(routed.endpoint, routed.index, std::move(message));
        return;
      case Routed::kClosed:
        if (routed.endpoint)
          ClosePeerOf(routed.endpoint, routed.index, ReasonOf(message), /*in_order=*/true);
        return;
      case Routed::kDrop:
        return;
      case Routed::kRefused:
        client->OnRefused(routed.refusal);
        return;
    }
    return;
  }
  Side& peer = state->sides[1 - side_index];
  if (!peer.closed || side.peer_closed_delivered) return;
  side.peer_closed_delivered = true;
  const std::optional<DisconnectReason> reason = peer.close_reason;
  // The peer's end is gone: so is every associated endpoint at this end.
  std::vector<std::pair<std::shared_ptr<PipeState>, int>> closed_slots;
  if (!state->associated) closed_slots = CloseSlots(side);
  hold.Release();
  for (const auto& [endpoint, index] : closed_slots) ClosePeerOf(endpoint, index, std::nullopt);
  client->OnPeerClosed(reason);
}

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>> CreatePair(
    bool associated) {
  auto state = std::make_shared<PipeState>(associated);
  return {std::make_unique<InProcessEndpoint>(state, 0),
          std::make_unique<InProcessEndpoint>(state, 1)};
}

}  // namespace

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessPipe() {
  return CreatePair(false);
}

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessAssociatedPair() {
  return CreatePair(true);
}

}  // namespace weft::internal
