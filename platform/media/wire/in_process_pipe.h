#ifndef PLATFORM_MEDIA_WIRE_IN_PROCESS_PIPE_H_
#define PLATFORM_MEDIA_WIRE_IN_PROCESS_PIPE_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/generic_pending_in_process_receiver.h"

namespace media::wire {

// The media interfaces travel inside the GPU process only: a pipe carries calls as closures.
// Calls sent through the remote end run, in order, on the sequence the receiving end was bound
// on, while it stays bound; those sent before binding wait for it. Sending is thread-safe.
template <typename Interface>
class InProcessPipe : public base::RefCountedThreadSafe<InProcessPipe<Interface>> {
 public:
  using Call = base::OnceCallback<void(Interface*)>;

  InProcessPipe() = default;
  InProcessPipe(const InProcessPipe&) = delete;
  InProcessPipe& operator=(const InProcessPipe&) = delete;

  // Any thread.
  void Send(Call call) {
    base::AutoLock hold(lock_);
    if (receiver_closed_) return;
    if (!runner_) {
      queued_.push_back(std::move(call));
      return;
    }
    runner_->PostTask(FROM_HERE, base::BindOnce(&InProcessPipe::Deliver,
                                                base::scoped_refptr<InProcessPipe>(this),
                                                std::move(call)));
  }
  // Any thread: the remote end is gone. The receiver hears of it once, after the calls before.
  void CloseRemote() {
    base::AutoLock hold(lock_);
    remote_closed_ = true;
    if (runner_) {
      runner_->PostTask(FROM_HERE, base::BindOnce(&InProcessPipe::NotifyDisconnect,
                                                  base::scoped_refptr<InProcessPipe>(this)));
    }
  }

  // On `runner`'s sequence.
  void Bind(Interface* impl, base::scoped_refptr<base::SequencedTaskRunner> runner) {
    impl_ = impl;
    base::AutoLock hold(lock_);
    runner_ = std::move(runner);
    for (Call& call : queued_) {
      runner_->PostTask(FROM_HERE, base::BindOnce(&InProcessPipe::Deliver,
                                                  base::scoped_refptr<InProcessPipe>(this),
                                                  std::move(call)));
    }
    queued_.clear();
    if (remote_closed_) {
      runner_->PostTask(FROM_HERE, base::BindOnce(&InProcessPipe::NotifyDisconnect,
                                                  base::scoped_refptr<InProcessPipe>(this)));
    }
  }
  void set_disconnect_handler(base::OnceClosure handler) {
    disconnect_handler_ = std::move(handler);
  }
  // No call and no disconnect notice reaches the receiver any more.
  void CloseReceiver() {
    impl_ = nullptr;
    disconnect_handler_ = {};
    base::AutoLock hold(lock_);
    receiver_closed_ = true;
  }

 private:
  friend class base::RefCountedThreadSafe<InProcessPipe>;
  ~InProcessPipe() = default;

  void Deliver(Call call) {
    if (impl_) std::move(call).Run(impl_);
  }
  void NotifyDisconnect() {
    if (impl_ && disconnect_handler_) std::move(disconnect_handler_).Run();
  }

  // The receiving sequence's.
  Interface* impl_ = nullptr;
  base::OnceClosure disconnect_handler_;

  base::Lock lock_;
  base::scoped_refptr<base::SequencedTaskRunner> runner_;
  std::vector<Call> queued_;
  bool receiver_closed_ = false;
  bool remote_closed_ = false;
};

template <typename Interface>
struct PendingReceiver {
  bool is_valid() const { return pipe != nullptr; }
  base::scoped_refptr<InProcessPipe<Interface>> pipe;
};

// The sending end. Move-only; closing it (or letting it go) tells the receiver.
template <typename Interface>
class Remote {
 public:
  Remote() = default;
  explicit Remote(base::scoped_refptr<InProcessPipe<Interface>> pipe) : pipe_(std::move(pipe)) {}
  Remote(Remote&& other) noexcept : pipe_(std::move(other.pipe_)) {}
  Remote& operator=(Remote&& other) noexcept {
    reset();
    pipe_ = std::move(other.pipe_);
    return *this;
  }
  ~Remote() { reset(); }

  bool is_bound() const { return pipe_ != nullptr; }
  // Thread-safe.
  void Send(typename InProcessPipe<Interface>::Call call) const {
    if (pipe_) pipe_->Send(std::move(call));
  }
  void reset() {
    if (pipe_) pipe_->CloseRemote();
    pipe_ = nullptr;
  }

 private:
  base::scoped_refptr<InProcessPipe<Interface>> pipe_;
};

template <typename Interface>
struct PendingRemote {
  bool is_valid() const { return pipe != nullptr; }
  base::scoped_refptr<InProcessPipe<Interface>> pipe;
};

// A new pipe: its remote end and its receiving end.
template <typename Interface>
std::pair<PendingRemote<Interface>, PendingReceiver<Interface>> MakePipe() {
  auto pipe = base::MakeRefCounted<InProcessPipe<Interface>>();
  return {PendingRemote<Interface>{pipe}, PendingReceiver<Interface>{pipe}};
}

// The request as one for `Interface`; invalid when it names another interface.
template <typename Interface>
PendingReceiver<Interface> TakeAs(weft::GenericPendingInProcessReceiver& generic) {
  auto endpoint =
      generic.TakeEndpoint<base::scoped_refptr<InProcessPipe<Interface>>>(Interface::kName);
  if (!endpoint) return {};
  return {std::move(*endpoint)};
}

// The receiving end, used on the sequence it is bound on.
template <typename Interface>
class Receiver {
 public:
  explicit Receiver(Interface* impl) : impl_(impl) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { reset(); }

  void Bind(PendingReceiver<Interface> pending,
            base::scoped_refptr<base::SequencedTaskRunner> runner) {
    reset();
    pipe_ = std::move(pending.pipe);
    if (pipe_) pipe_->Bind(impl_, std::move(runner));
  }
  bool is_bound() const { return pipe_ != nullptr; }
  void set_disconnect_handler(base::OnceClosure handler) {
    if (pipe_) pipe_->set_disconnect_handler(std::move(handler));
  }
  void reset() {
    if (pipe_) pipe_->CloseReceiver();
    pipe_ = nullptr;
  }

 private:
  Interface* const impl_;
  base::scoped_refptr<InProcessPipe<Interface>> pipe_;
};

}  // namespace media::wire

#endif  // PLATFORM_MEDIA_WIRE_IN_PROCESS_PIPE_H_
