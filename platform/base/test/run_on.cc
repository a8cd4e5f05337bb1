#include "platform/base/test/run_on.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"

namespace base::test {
namespace {

// What the waiting caller and the posted task share; each holds it, so neither outlives what it
// reads.
class RunOnHandoff {
 public:
  RunOnHandoff(OnceClosure task, TimeDelta timeout) : task_(std::move(task)), timeout_(timeout) {}

  // On the runner: runs the task unless the caller withdrew it.
  void Run() {
    OnceClosure task;
    {
      std::lock_guard lock(mutex_);
      if (phase_ != Phase::kQueued) return;
      phase_ = Phase::kRunning;
      task = std::move(task_);
    }
    std::move(task).Run();
    // Whatever the task bound goes before the caller may return.
    task = OnceClosure();
    Finish(Phase::kRan);
  }

  // When the runner destroys the posted task, run or not.
  void Drop() {
    OnceClosure unrun;
    {
      std::lock_guard lock(mutex_);
      if (phase_ != Phase::kQueued) return;
      unrun = std::move(task_);
    }
    unrun = OnceClosure();
    Finish(Phase::kDropped);
  }

  // On the caller: whether the task ran in time.
  bool Wait() {
    std::unique_lock lock(mutex_);
    if (WaitFor(lock, timeout_)) return phase_ == Phase::kRan;
    if (phase_ == Phase::kQueued) {
      phase_ = Phase::kDropped;
      OnceClosure unrun = std::move(task_);
      lock.unlock();
      return false;
    }
    LOG(ERROR) << "A task run for a test is still running after " << timeout_.InMillisecondsF()
               << " ms; waiting for it, since it may use the waiter's frame.";
    CHECK(WaitFor(lock, kThreadTimeout)) << "A task run for a test is stuck.";
    return false;
  }

 private:
  enum class Phase { kQueued, kRunning, kRan, kDropped };

  bool WaitFor(std::unique_lock<std::mutex>& lock, TimeDelta timeout) {
    return finished_.wait_for(lock, std::chrono::microseconds(timeout.InMicroseconds()), [this] {
      return phase_ == Phase::kRan || phase_ == Phase::kDropped;
    });
  }

  void Finish(Phase phase) {
    std::lock_guard lock(mutex_);
    phase_ = phase;
    finished_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable finished_;
  Phase phase_ = Phase::kQueued;
  OnceClosure task_;
  const TimeDelta timeout_;
};

// Bound into the posted task: tells the handoff when the runner destroys the task unrun.
class RunOnTicket {
 public:
  explicit RunOnTicket(std::shared_ptr<RunOnHandoff> handoff) : handoff_(std::move(handoff)) {}
  ~RunOnTicket() { handoff_->Drop(); }

  void Run() { handoff_->Run(); }

 private:
  std::shared_ptr<RunOnHandoff> handoff_;
};

}  // namespace

bool RunOn(SequencedTaskRunner* runner, OnceClosure task, TimeDelta timeout) {
  auto handoff = std::make_shared<RunOnHandoff>(std::move(task), timeout);
  // Refused, the task is destroyed at once, which the handoff hears as dropped.
  runner->PostTask(FROM_HERE, BindOnce([](RunOnTicket* ticket) { ticket->Run(); },
                                       Owned(std::make_unique<RunOnTicket>(handoff))));
  return handoff->Wait();
}

}  // namespace base::test
