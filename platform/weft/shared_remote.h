#ifndef PLATFORM_WEFT_SHARED_REMOTE_H_
#define PLATFORM_WEFT_SHARED_REMOTE_H_

#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote.h"
#include "platform/weft/thread_safe_forwarder.h"

namespace weft {

namespace internal {

// A remote usable from any thread. Its endpoint lives on `runner` (an IO sequence); calls from
// any thread are posted there in order; replies run on the calling sequence, and sync calls
// block the calling thread until the reply was handled or the pipe closed.
template <typename Interface, template <typename> class PendingRemoteT,
          template <typename> class PendingReceiverT>
class SharedRemoteBase {
 public:
  SharedRemoteBase() = default;
  SharedRemoteBase(PendingRemoteT<Interface> pending,
                   base::scoped_refptr<base::SequencedTaskRunner> runner) {
    if (!pending.is_valid()) return;
    state_ = base::MakeRefCounted<State>(std::move(runner));
    state_->forwarder().BindOnRunner(base::BindOnce(
        [](PendingRemoteT<Interface> pending, ThreadSafeForwarder* forwarder) {
          auto remote = std::make_unique<RemoteBase<Interface, PendingRemoteT, PendingReceiverT>>(
              std::move(pending));
          InterfaceEndpointClient* endpoint = remote->internal_endpoint_client();
          forwarder->SetEndpoint(endpoint, std::move(remote));
        },
        std::move(pending)));
  }

  bool is_bound() const { return state_ != nullptr; }
  explicit operator bool() const { return is_bound(); }
  void reset() { state_ = nullptr; }

  typename Interface::Proxy_* get() const { return &state_->proxy(); }
  typename Interface::Proxy_* operator->() const { return get(); }

 private:
  class State : public base::RefCountedThreadSafe<State> {
   public:
    explicit State(base::scoped_refptr<base::SequencedTaskRunner> runner)
        : forwarder_(std::move(runner)), proxy_(&forwarder_) {}
    ThreadSafeForwarder& forwarder() { return forwarder_; }
    typename Interface::Proxy_& proxy() { return proxy_; }

   private:
    friend class base::RefCountedThreadSafe<State>;
    ~State() = default;

    ThreadSafeForwarder forwarder_;
    typename Interface::Proxy_ proxy_;
  };

  base::scoped_refptr<State> state_;
};

}  // namespace internal

template <typename Interface>
using SharedRemote = internal::SharedRemoteBase<Interface, PendingRemote, PendingReceiver>;
template <typename Interface>
using SharedAssociatedRemote =
    internal::SharedRemoteBase<Interface, PendingAssociatedRemote, PendingAssociatedReceiver>;

}  // namespace weft

#endif  // PLATFORM_WEFT_SHARED_REMOTE_H_
