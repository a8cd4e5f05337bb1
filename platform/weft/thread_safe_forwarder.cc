/*
 * Carries messages from any thread to an endpoint that is used only on its own sequence. Each
 * message is moved into a task on that sequence, so the binding task and the messages run in the
 * order they were posted. The tasks share a reference-counted core rather than the forwarder, and
 * so can still run after it is gone. Asynchronous replies are posted back to the caller's
 * sequence, while a sync reply is read on the endpoint's sequence as the caller waits.
 */
#include "platform/weft/thread_safe_forwarder.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace weft::internal {

namespace {

// Hands a reply to the real responder on the caller's sequence.
class ForwardToCallingSequence : public MessageReceiver {
 public:
  ForwardToCallingSequence(std::unique_ptr<MessageReceiver> responder,
                           base::scoped_refptr<base::SequencedTaskRunner> caller)
      : responder_(std::move(responder)), caller_(std::move(caller)) {}

  // Moves both the responder and the message into the task, so this object can pass on a single
  // reply.
  bool Accept(Message* message) override {
    caller_->PostTask(FROM_HERE, base::BindOnce([](std::unique_ptr<MessageReceiver> responder,
                                                   Message reply) { responder->Accept(&reply); },
                                                std::move(responder_), std::move(*message)));
    return true;
  }

 private:
  std::unique_ptr<MessageReceiver> responder_;
  base::scoped_refptr<base::SequencedTaskRunner> caller_;
};

// Runs the sync reply reader where the reply arrives (the caller is blocked meanwhile) and
// wakes the caller once it is gone, whether or not a reply came.
class SignalWhenDone : public MessageReceiver {
 public:
  SignalWhenDone(std::unique_ptr<MessageReceiver> responder, base::WaitableEvent* done)
      : responder_(std::move(responder)), done_(done) {}
  ~SignalWhenDone() override {
    // The reader must be gone before the signal: the caller's frame, with the event and whatever
    // the reader writes to, may end as soon as the wait returns.
    responder_.reset();
    done_->Signal();
  }

  bool Accept(Message* message) override { return responder_->Accept(message); }

 private:
  std::unique_ptr<MessageReceiver> responder_;
  base::WaitableEvent* const done_;
};

}  // namespace

// State shared by the forwarder and its posted tasks. `endpoint` and `owner` are touched only on
// the runner and so need no lock; `runner_` is const and can be read from any thread.
class ThreadSafeForwarder::Core : public base::RefCountedThreadSafe<Core> {
 public:
  explicit Core(base::scoped_refptr<base::SequencedTaskRunner> runner)
      : runner_(std::move(runner)) {}

  base::SequencedTaskRunner* runner() const { return runner_.get(); }

  // On the runner.
  InterfaceEndpointClient* endpoint = nullptr;
  // The void pointer hides the owner's type but still runs the right deleter.
  std::shared_ptr<void> owner;

 private:
  friend class base::RefCountedThreadSafe<Core>;
  ~Core() = default;

  const base::scoped_refptr<base::SequencedTaskRunner> runner_;
};

ThreadSafeForwarder::ThreadSafeForwarder(base::scoped_refptr<base::SequencedTaskRunner> runner)
    : core_(base::MakeRefCounted<Core>(std::move(runner))) {}

ThreadSafeForwarder::~ThreadSafeForwarder() {
  // The endpoint goes away on its own sequence.
  core_->runner()->PostTask(FROM_HERE, base::BindOnce(
                                           [](base::scoped_refptr<Core> core) {
                                             // Messages posted earlier have run by now. The raw
                                             // pointer is cleared first, so that nothing can reach
                                             // the endpoint through the core while its owner is
                                             // being destroyed.
                                             core->endpoint = nullptr;
                                             core->owner.reset();
                                           },
                                           core_));
}

void ThreadSafeForwarder::BindOnRunner(base::OnceCallback<void(ThreadSafeForwarder*)> bind) {
  core_->runner()->PostTask(
      FROM_HERE, base::BindOnce([](base::OnceCallback<void(ThreadSafeForwarder*)> bind,
                                   ThreadSafeForwarder* self) { std::move(bind).Run(self); },
                                std::move(bind), base::Unretained(this)));
}

void ThreadSafeForwarder::SetEndpointInternal(InterfaceEndpointClient* endpoint,
                                              std::shared_ptr<void> owner) {
  core_->endpoint = endpoint;
  core_->owner = std::move(owner);
}

bool ThreadSafeForwarder::Accept(Message* message) {
  core_->runner()->PostTask(FROM_HERE, base::BindOnce(
                                           [](base::scoped_refptr<Core> core, Message message) {
                                             if (core->endpoint) core->endpoint->Accept(&message);
                                           },
                                           core_, std::move(*message)));
  // True means posted, not delivered: without an endpoint the task drops the message.
  return true;
}

bool ThreadSafeForwarder::AcceptWithResponder(Message* message,
                                              std::unique_ptr<MessageReceiver> responder) {
  // Shared by the asynchronous and the blocking path. With no endpoint the responder is destroyed
  // unused, and in the blocking path that wakes the caller.
  auto send = [](base::scoped_refptr<Core> core, Message message,
                 std::unique_ptr<MessageReceiver> responder) {
    if (core->endpoint) core->endpoint->SendRequest(&message, std::move(responder));
  };
  if (!message->has_flag(Message::kFlagIsSync)) {
    std::unique_ptr<MessageReceiver> forward = std::move(responder);
    // A thread without a task runner has nowhere to post a reply to, so there the responder runs
    // on the endpoint's sequence.
    if (base::SequencedTaskRunnerHandle::IsSet()) {
      forward = std::make_unique<ForwardToCallingSequence>(std::move(forward),
                                                           base::SequencedTaskRunnerHandle::Get());
    }
    core_->runner()->PostTask(FROM_HERE,
                              base::BindOnce(send, core_, std::move(*message), std::move(forward)));
    return true;
  }
  // Posting and then blocking here would deadlock, because the posted task could not run until
  // this one returned.
  if (core_->runner()->RunsTasksInCurrentSequence()) {
    // Already on the endpoint's sequence: wait there like a plain remote.
    return core_->endpoint && core_->endpoint->AcceptWithResponder(message, std::move(responder));
  }
  // Can live on the stack because this frame stays until the SignalWhenDone that points to it is
  // being destroyed.
  base::WaitableEvent done;
  core_->runner()->PostTask(
      FROM_HERE, base::BindOnce(send, core_, std::move(*message),
                                std::unique_ptr<MessageReceiver>(std::make_unique<SignalWhenDone>(
                                    std::move(responder), &done))));
  done.Wait();
  // Also true when no reply came; it says only that the wait is over.
  return true;
}

}  // namespace weft::internal
