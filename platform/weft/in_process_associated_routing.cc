#include "platform/weft/in_process_associated_routing.h"

#include <cstring>
#include <utility>

#include "platform/base/check.h"

namespace weft::internal {
namespace {

// The ids one end gives the associated endpoints it sends: the first end's carry this bit, the
// second end's do not, so the two ends never pick the same id.
constexpr uint32_t kFirstEndIdBit = 0x80000000u;

// Interface-level message for an associated endpoint's id: the endpoint closed. The payload is
// the uint32 custom reason followed by the description's bytes.
constexpr uint32_t kEndpointClosedName = 0xFFFFFFFFu;

std::optional<DisconnectReason> ReasonOf(const Message& message) {
  if (message.payload_num_bytes() < 4) return std::nullopt;
  DisconnectReason reason;
  std::memcpy(&reason.custom_reason, message.payload(), 4);
  reason.description.assign(reinterpret_cast<const char*>(message.payload()) + 4,
                            message.payload_num_bytes() - 4);
  if (reason.custom_reason == 0 && reason.description.empty()) return std::nullopt;
  return reason;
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

}  // namespace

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

std::vector<std::pair<std::shared_ptr<PipeState>, int>> CloseSlots(Side& side) {
  std::vector<std::pair<std::shared_ptr<PipeState>, int>> closed;
  for (auto& [id, slot] : side.slots) {
    if (slot.closed) continue;
    slot.closed = true;
    if (auto endpoint = slot.endpoint.lock()) closed.emplace_back(std::move(endpoint), slot.index);
  }
  return closed;
}

// The analysis cannot follow locks kept in a list past the function that takes them.
void Attach(const std::shared_ptr<PipeState>& pipe, int side, Message& message,
            std::vector<Message>* after, std::vector<base::Lock*>* held,
            std::vector<ScopedMessagePipeHandle>* graveyard) NO_THREAD_SAFETY_ANALYSIS {
  std::vector<ScopedMessagePipeHandle>& endpoints = *message.mutable_associated_endpoints();
  std::vector<uint32_t>& ids = *message.mutable_interface_ids();
  ids.clear();
  for (ScopedMessagePipeHandle& handle : endpoints) {
    const EndpointEnd sent = EndOf(handle.get());
    CHECK(sent.state && (*sent.state)->associated && !(*sent.state)->route)
        << "only a new associated endpoint travels on a pipe";
    const std::shared_ptr<PipeState>& pair = *sent.state;
    pair->lock.Acquire();
    const int kept = 1 - sent.index;
    uint32_t id;
    {
      base::AutoLock parent(pipe->lock);
      Side& end = pipe->sides[side];
      id = (end.next_id++ & ~kFirstEndIdBit) | (side == 0 ? kFirstEndIdBit : 0);
      end.slots[id] = Slot{pair, kept, pair->sides[kept].closed, pair->sides[kept].waiter};
    }
    pair->route = Route{pipe, side, id};
    Side& moved = pair->sides[sent.index];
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

Routed RouteLocked(const std::shared_ptr<PipeState>& pipe, int side_index, Message& message) {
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
    message.mutable_associated_endpoints()->emplace_back(MakeEndpoint(std::move(endpoint), 0));
  }
  if (id == 0) return {Routed::kPrimary};
  // Messages for an endpoint that closed are dropped (with the endpoints they carry).
  std::shared_ptr<PipeState> endpoint = slot->second.endpoint.lock();
  if (slot->second.closed || !endpoint) return {Routed::kDrop};
  return {Routed::kAssociated, std::move(endpoint), slot->second.index};
}

void HandOn(const Routed& routed, Message message, MessagePipeEndpoint::Client* client) {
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
}

}  // namespace weft::internal
