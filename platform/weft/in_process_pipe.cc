#include "platform/weft/in_process_pipe.h"

#include <deque>
#include <mutex>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/location.h"

namespace weft::internal {

namespace {

struct Side {
  std::deque<Message> queue;
  bool closed = false;
  std::optional<DisconnectReason> close_reason;
  bool peer_closed_delivered = false;
  base::scoped_refptr<base::SequencedTaskRunner> runner;
  MessagePipeEndpoint::Client* client = nullptr;
  // Tasks of an earlier binding find a different generation and do nothing.
  uint64_t generation = 0;
  std::shared_ptr<SyncWaiter> waiter;
};

struct PipeState {
  std::mutex lock;
  Side sides[2];
};

void DeliverOne(std::shared_ptr<PipeState> state, int side_index, uint64_t generation);

struct Delivery {
  base::scoped_refptr<base::SequencedTaskRunner> runner;
  uint64_t generation = 0;
};

// Call with the lock held; post the returned delivery after releasing it.
Delivery NextDelivery(Side& side) {
  if (!side.client) return {};
  return {side.runner, side.generation};
}

void Post(const std::shared_ptr<PipeState>& state, int side_index, Delivery delivery) {
  if (!delivery.runner) return;
  delivery.runner->PostTask(FROM_HERE,
                            base::BindOnce(&DeliverOne, state, side_index, delivery.generation));
}

void DeliverOne(std::shared_ptr<PipeState> state, int side_index, uint64_t generation) {
  std::unique_lock<std::mutex> hold(state->lock);
  Side& side = state->sides[side_index];
  if (!side.client || side.generation != generation) return;
  MessagePipeEndpoint::Client* client = side.client;
  if (!side.queue.empty()) {
    Message message = std::move(side.queue.front());
    side.queue.pop_front();
    hold.unlock();
    client->OnMessage(std::move(message));
    return;
  }
  Side& peer = state->sides[1 - side_index];
  if (!peer.closed || side.peer_closed_delivered) return;
  side.peer_closed_delivered = true;
  const std::optional<DisconnectReason> reason = peer.close_reason;
  hold.unlock();
  client->OnPeerClosed(reason);
}

class InProcessEndpoint : public MessagePipeEndpoint {
 public:
  InProcessEndpoint(std::shared_ptr<PipeState> state, int index)
      : state_(std::move(state)), index_(index) {}
  InProcessEndpoint(const InProcessEndpoint&) = delete;
  InProcessEndpoint& operator=(const InProcessEndpoint&) = delete;
  ~InProcessEndpoint() override { CloseWithReason({}); }

  bool Write(Message message) override {
    Delivery delivery;
    std::shared_ptr<SyncWaiter> waiter;
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      Side& peer = state_->sides[1 - index_];
      if (peer.closed || self().closed) return false;
      if (message.has_flag(Message::kFlagIsSync)) waiter = peer.waiter;
      peer.queue.push_back(std::move(message));
      delivery = NextDelivery(peer);
    }
    if (waiter) waiter->Signal();
    Post(state_, 1 - index_, std::move(delivery));
    return true;
  }

  void Bind(base::scoped_refptr<base::SequencedTaskRunner> runner, Client* client) override {
    size_t pending;
    Delivery delivery;
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      Side& side = self();
      side.runner = std::move(runner);
      side.client = client;
      ++side.generation;
      pending = side.queue.size() + (state_->sides[1 - index_].closed ? 1 : 0);
      delivery = NextDelivery(side);
    }
    for (size_t i = 0; i < pending; ++i) Post(state_, index_, delivery);
  }

  void Unbind() override {
    std::lock_guard<std::mutex> hold(state_->lock);
    self().client = nullptr;
    self().runner = nullptr;
    ++self().generation;
  }

  void CloseWithReason(DisconnectReason reason) override {
    std::deque<Message> dropped;
    Delivery delivery;
    std::shared_ptr<SyncWaiter> waiter;
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      Side& side = self();
      if (side.closed) return;
      side.closed = true;
      if (!reason.description.empty() || reason.custom_reason != 0)
        side.close_reason = std::move(reason);
      side.client = nullptr;
      side.runner = nullptr;
      ++side.generation;
      dropped.swap(side.queue);
      Side& peer = state_->sides[1 - index_];
      waiter = peer.waiter;
      delivery = NextDelivery(peer);
    }
    // Dropped messages may hold pipe ends, whose closing takes other pipes' locks.
    dropped.clear();
    if (waiter) waiter->Signal();
    Post(state_, 1 - index_, std::move(delivery));
  }

  void SetSyncWaiter(std::shared_ptr<SyncWaiter> waiter) override {
    std::lock_guard<std::mutex> hold(state_->lock);
    self().waiter = std::move(waiter);
  }

  bool TakeMessageIf(const std::function<bool(const Message&)>& wanted, Message* out) override {
    std::lock_guard<std::mutex> hold(state_->lock);
    std::deque<Message>& queue = self().queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (wanted(*it)) {
        *out = std::move(*it);
        queue.erase(it);
        return true;
      }
    }
    return false;
  }

  bool IsPeerClosed() override {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->sides[1 - index_].closed || self().closed;
  }

 private:
  Side& self() { return state_->sides[index_]; }

  const std::shared_ptr<PipeState> state_;
  const int index_;
};

}  // namespace

std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessPipe() {
  auto state = std::make_shared<PipeState>();
  return {std::make_unique<InProcessEndpoint>(state, 0),
          std::make_unique<InProcessEndpoint>(state, 1)};
}

}  // namespace weft::internal
