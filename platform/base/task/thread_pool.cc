/*
 * Holds the process's one pool and forwards the static posting calls to it. Whoever installs a
 * pool hands over its ownership, and the posting calls need one installed first.
 */
#include "platform/base/task/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/base/check.h"
#include "platform/base/task/thread_pool_impl.h"

namespace base {
namespace {

std::atomic<ThreadPoolInstance*> g_instance{nullptr};

ThreadPoolInstance& Instance() {
  ThreadPoolInstance* instance = g_instance.load(std::memory_order_acquire);
  CHECK(instance) << "no thread pool in this process";
  return *instance;
}

}  // namespace

ThreadPoolInstance* ThreadPoolInstance::Get() { return g_instance.load(std::memory_order_acquire); }

void ThreadPoolInstance::Set(std::unique_ptr<ThreadPoolInstance> instance) {
  // Swaps first and deletes second: tasks that the old pool still runs while it goes already see
  // the new value from `Get()`.
  delete g_instance.exchange(instance.release(), std::memory_order_acq_rel);
}

void ThreadPoolInstance::CreateAndStartWithDefaultParams(std::string_view name) {
  // The hardware count may be 0 when unknown, which gives 4 workers; 8 gives 8 and 64 gives 16.
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 4, 16);
  Set(std::make_unique<internal::ThreadPoolImpl>(name, workers));
}

bool ThreadPool::PostTask(const Location& from_here, OnceClosure task) {
  return PostTask(from_here, TaskTraits(), std::move(task));
}

bool ThreadPool::PostTask(const Location& from_here, const TaskTraits& traits, OnceClosure task) {
  // Each call makes its own sequence, so two tasks posted this way have no order between them and
  // may overlap.
  return CreateSequencedTaskRunner(traits)->PostTask(from_here, std::move(task));
}

scoped_refptr<SequencedTaskRunner> ThreadPool::CreateSequencedTaskRunner(const TaskTraits& traits) {
  return Instance().CreateSequencedTaskRunner(traits);
}

scoped_refptr<SingleThreadTaskRunner> ThreadPool::CreateCOMSTATaskRunner(
    const TaskTraits& traits, SingleThreadTaskRunnerThreadMode thread_mode) {
  return Instance().CreateCOMSTATaskRunner(traits, thread_mode);
}

}  // namespace base
