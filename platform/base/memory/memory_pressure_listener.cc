/*
 * Delivers memory-pressure levels to listeners on the sequences that created them. Each listener
 * shares a reference-counted registration with a global, locked registry. NotifyMemoryPressure
 * copies the registry under the lock, then calls Deliver on each entry, which runs the callback at
 * once or posts it. Destroying a listener marks its registration dead and unregisters it, so a
 * delivery still under way finds the flag cleared and skips the callback.
 */
#include "platform/base/memory/memory_pressure_listener.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace base {

// Shared between a listener and notifications in flight, so that a posted notification that
// arrives after the listener is gone finds it marked dead instead of touching freed memory.
namespace internal {

class MemoryPressureRegistration : public RefCountedThreadSafe<MemoryPressureRegistration> {
 public:
  using MemoryPressureLevel = MemoryPressureListener::MemoryPressureLevel;

  MemoryPressureRegistration(MemoryPressureListener::MemoryPressureCallback callback,
                             scoped_refptr<SequencedTaskRunner> runner)
      : callback_(std::move(callback)), runner_(std::move(runner)) {}

  void Deliver(MemoryPressureLevel level) {
    // With no runner there is no sequence to post to, so the callback runs on the notifying
    // thread.
    if (!runner_ || runner_->RunsTasksInCurrentSequence()) {
      RunIfAlive(level);
      return;
    }
    // The bound reference keeps the registration, and with it the callback and the flag, alive
    // until the task has run, even if the listener goes first.
    runner_->PostTask(FROM_HERE, BindOnce(&MemoryPressureRegistration::RunIfAlive,
                                          scoped_refptr<MemoryPressureRegistration>(this), level));
  }

  // On the listener's sequence, like the listener's destruction.
  void RunIfAlive(MemoryPressureLevel level) {
    if (alive_.load(std::memory_order_acquire)) callback_.Run(level);
  }

  void MarkDead() { alive_.store(false, std::memory_order_release); }

 private:
  friend class RefCountedThreadSafe<MemoryPressureRegistration>;
  ~MemoryPressureRegistration() = default;

  const MemoryPressureListener::MemoryPressureCallback callback_;
  const scoped_refptr<SequencedTaskRunner> runner_;
  std::atomic<bool> alive_{true};
};

}  // namespace internal

namespace {

using internal::MemoryPressureRegistration;

struct Registry {
  Lock lock;
  std::vector<scoped_refptr<MemoryPressureRegistration>> registrations GUARDED_BY(lock);
};

// Never destroyed: listeners may outlive static destruction order.
Registry& GetRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

MemoryPressureListener::MemoryPressureListener(MemoryPressureCallback callback)
    : registration_(MakeRefCounted<MemoryPressureRegistration>(
          std::move(callback), SequencedTaskRunnerHandle::IsSet()
                                   ? SequencedTaskRunnerHandle::Get()
                                   : scoped_refptr<SequencedTaskRunner>())) {
  Registry& registry = GetRegistry();
  AutoLock hold(registry.lock);
  registry.registrations.push_back(registration_);
}

MemoryPressureListener::~MemoryPressureListener() {
  // Unregistering alone is not enough: a snapshot or a posted task may still hold this
  // registration and would run the callback later.
  registration_->MarkDead();
  Registry& registry = GetRegistry();
  AutoLock hold(registry.lock);
  std::erase(registry.registrations, registration_);
}

void MemoryPressureListener::NotifyMemoryPressure(MemoryPressureLevel level) {
  std::vector<scoped_refptr<MemoryPressureRegistration>> snapshot;
  {
    Registry& registry = GetRegistry();
    AutoLock hold(registry.lock);
    // Copying the references keeps each registration alive through the loop even if a callback
    // unregisters it. A listener created by a callback is not in the copy and first hears the next
    // notification.
    snapshot = registry.registrations;
  }
  // Outside the lock: callbacks may create or destroy listeners.
  for (const scoped_refptr<MemoryPressureRegistration>& registration : snapshot)
    registration->Deliver(level);
}

}  // namespace base
