#ifndef PLATFORM_WEFT_REMOTE_SET_H_
#define PLATFORM_WEFT_REMOTE_SET_H_

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote.h"

namespace weft {

using RemoteSetElementId = uint64_t;

// Remotes of one interface, each with an id; a remote whose pipe closes leaves the set (the
// disconnect handler then learns its id).
template <typename Interface>
class RemoteSet {
 public:
  RemoteSet() = default;
  RemoteSet(const RemoteSet&) = delete;
  RemoteSet& operator=(const RemoteSet&) = delete;
  ~RemoteSet() = default;

  // 0 (no remote) for an invalid or unbound remote: nothing is added (see
  // internal::RefuseInvalidEndpoint).
  RemoteSetElementId Add(PendingRemote<Interface> pending) {
    auto remote = std::make_unique<Remote<Interface>>(std::move(pending));
    return Add(std::move(remote));
  }
  RemoteSetElementId Add(std::unique_ptr<Remote<Interface>> remote) {
    if (!remote->is_bound()) {
      internal::RefuseInvalidEndpoint(Interface::Name_);
      return 0;
    }
    const RemoteSetElementId id = next_id_++;
    remote->set_disconnect_handler(
        base::BindOnce(&RemoteSet::OnDisconnect, base::Unretained(this), id));
    remotes_[id] = std::move(remote);
    return id;
  }

  bool Remove(RemoteSetElementId id) { return remotes_.erase(id) > 0; }
  bool Contains(RemoteSetElementId id) const { return remotes_.count(id) > 0; }
  // Null for an id not in the set.
  Interface* Get(RemoteSetElementId id) const {
    auto it = remotes_.find(id);
    return it == remotes_.end() ? nullptr : it->second->get();
  }
  void Clear() { remotes_.clear(); }
  size_t size() const { return remotes_.size(); }
  bool empty() const { return remotes_.empty(); }

  // Calls `f(Interface*)` for every member, in id order.
  template <typename F>
  void ForEach(F f) const {
    for (const auto& [id, remote] : remotes_) f(remote->get());
  }

  void set_disconnect_handler(base::RepeatingCallback<void(RemoteSetElementId)> handler) {
    disconnect_handler_ = std::move(handler);
  }

 private:
  void OnDisconnect(RemoteSetElementId id) {
    remotes_.erase(id);
    if (disconnect_handler_) disconnect_handler_.Run(id);
  }

  RemoteSetElementId next_id_ = 1;
  std::map<RemoteSetElementId, std::unique_ptr<Remote<Interface>>> remotes_;
  base::RepeatingCallback<void(RemoteSetElementId)> disconnect_handler_;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_REMOTE_SET_H_
