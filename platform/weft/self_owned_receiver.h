#ifndef PLATFORM_WEFT_SELF_OWNED_RECEIVER_H_
#define PLATFORM_WEFT_SELF_OWNED_RECEIVER_H_

#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace weft {

// A receiver that owns its implementation and deletes both when its pipe closes (or a message
// is refused).
template <typename Interface>
class SelfOwnedReceiver {
 public:
  // Use MakeSelfOwnedReceiver.
  SelfOwnedReceiver(std::unique_ptr<Interface> impl, PendingReceiver<Interface> pending,
                    base::scoped_refptr<base::SequencedTaskRunner> runner)
      : impl_(std::move(impl)), receiver_(impl_.get(), std::move(pending), std::move(runner)) {
    receiver_.set_disconnect_handler(
        base::BindOnce(&SelfOwnedReceiver::Close, weak_factory_.GetWeakPtr()));
  }
  SelfOwnedReceiver(const SelfOwnedReceiver&) = delete;
  SelfOwnedReceiver& operator=(const SelfOwnedReceiver&) = delete;

  // Closes the pipe and deletes this and the implementation.
  void Close() { delete this; }
  void ResetWithReason(uint32_t custom_reason, std::string_view description) {
    receiver_.ResetWithReason(custom_reason, description);
    delete this;
  }
  Interface* impl() const { return impl_.get(); }
  base::WeakPtr<SelfOwnedReceiver> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  ~SelfOwnedReceiver() = default;

  std::unique_ptr<Interface> impl_;
  Receiver<Interface> receiver_;
  base::WeakPtrFactory<SelfOwnedReceiver> weak_factory_{this};
};

// An invalid `pending` binds nothing: `impl` is destroyed and the result is null (see
// internal::RefuseInvalidEndpoint).
template <typename Interface, typename Impl>
base::WeakPtr<SelfOwnedReceiver<Interface>> MakeSelfOwnedReceiver(
    std::unique_ptr<Impl> impl, PendingReceiver<Interface> pending,
    base::scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
  if (!pending.is_valid()) {
    internal::RefuseInvalidEndpoint(Interface::Name_);
    return nullptr;
  }
  auto* receiver = new SelfOwnedReceiver<Interface>(std::unique_ptr<Interface>(std::move(impl)),
                                                    std::move(pending), std::move(runner));
  return receiver->GetWeakPtr();
}

}  // namespace weft

#endif  // PLATFORM_WEFT_SELF_OWNED_RECEIVER_H_
