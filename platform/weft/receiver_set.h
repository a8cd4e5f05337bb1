#ifndef PLATFORM_WEFT_RECEIVER_SET_H_
#define PLATFORM_WEFT_RECEIVER_SET_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace weft {

using ReceiverId = uint64_t;

namespace internal {

// Receivers of one interface, each with an id; a receiver whose pipe closes leaves the set.
// `ImplPtr` is Interface* (the set does not own implementations) or std::unique_ptr<Interface>
// (it does, and destroys an implementation when its receiver leaves).
template <typename Interface, template <typename> class PendingReceiverT,
          template <typename> class ReceiverT, typename ImplPtr>
class ReceiverSetBase {
 public:
  ReceiverSetBase() = default;
  ReceiverSetBase(const ReceiverSetBase&) = delete;
  ReceiverSetBase& operator=(const ReceiverSetBase&) = delete;
  ~ReceiverSetBase() = default;

  // 0 (no receiver) for an invalid `pending`: nothing is added (see RefuseInvalidEndpoint).
  ReceiverId Add(ImplPtr impl, PendingReceiverT<Interface> pending,
                 base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    if (!pending.is_valid()) {
      RefuseInvalidEndpoint(Interface::Name_);
      return 0;
    }
    const ReceiverId id = next_id_++;
    Entry& entry = entries_[id];
    entry.impl = std::move(impl);
    entry.receiver =
        std::make_unique<ReceiverT<Interface>>(&*entry.impl, std::move(pending), std::move(runner));
    entry.receiver->set_disconnect_handler(
        base::BindOnce(&ReceiverSetBase::OnDisconnect, base::Unretained(this), id));
    return id;
  }

  bool Remove(ReceiverId id) { return entries_.erase(id) > 0; }
  void Clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Runs after a receiver left because its pipe closed; current_receiver() names it then.
  void set_disconnect_handler(base::RepeatingClosure handler) {
    disconnect_handler_ = std::move(handler);
  }

  // The receiver whose message is being handled (or whose disconnection is being reported).
  ReceiverId current_receiver() const {
    if (current_disconnect_) return *current_disconnect_;
    for (const auto& [id, entry] : entries_) {
      if (entry.receiver->IsDispatching()) return id;
    }
    return 0;
  }

  // Refuses the message being handled by one of the set's receivers.
  void ReportBadMessage(std::string_view error) {
    for (auto& [id, entry] : entries_) {
      if (entry.receiver->IsDispatching()) {
        entry.receiver->ReportBadMessage(error);
        return;
      }
    }
  }

 private:
  struct Entry {
    ImplPtr impl;
    std::unique_ptr<ReceiverT<Interface>> receiver;
  };

  void OnDisconnect(ReceiverId id) {
    entries_.erase(id);
    if (!disconnect_handler_) return;
    current_disconnect_ = id;
    disconnect_handler_.Run();
    current_disconnect_.reset();
  }

  ReceiverId next_id_ = 1;
  std::map<ReceiverId, Entry> entries_;
  base::RepeatingClosure disconnect_handler_;
  std::optional<ReceiverId> current_disconnect_;
};

}  // namespace internal

template <typename Interface>
using ReceiverSet = internal::ReceiverSetBase<Interface, PendingReceiver, Receiver, Interface*>;
template <typename Interface>
using UniqueReceiverSet =
    internal::ReceiverSetBase<Interface, PendingReceiver, Receiver, std::unique_ptr<Interface>>;
template <typename Interface>
using AssociatedReceiverSet =
    internal::ReceiverSetBase<Interface, PendingAssociatedReceiver, AssociatedReceiver, Interface*>;
// Owns its implementations and destroys each when its receiver disconnects.
template <typename Interface>
using UniqueAssociatedReceiverSet =
    internal::ReceiverSetBase<Interface, PendingAssociatedReceiver, AssociatedReceiver,
                              std::unique_ptr<Interface>>;

}  // namespace weft

#endif  // PLATFORM_WEFT_RECEIVER_SET_H_
