#ifndef PLATFORM_BASE_TASK_THREAD_POOL_IMPL_H_
#define PLATFORM_BASE_TASK_THREAD_POOL_IMPL_H_

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/thread_annotations.h"

namespace base {

class Thread;

namespace internal {

// Worker threads running the tasks of many sequences: each sequence runs one task at a time,
// in its own order, and a sequence with ready tasks queues for the next free worker. Delayed
// tasks wait in one pool-wide heap until due. Destroying the pool runs every task that is
// ready, or becomes ready while any task still runs, until none runs and none is ready: only
// then does it refuse posts and join the workers. What it drops are the delayed tasks not yet
// due by then, which nothing may count on at shutdown; a task that posts itself again at once
// for ever keeps the pool from going.
class ThreadPoolImpl : public ThreadPoolInstance {
 public:
  ThreadPoolImpl(std::string_view name, int worker_count);
  ThreadPoolImpl(const ThreadPoolImpl&) = delete;
  ThreadPoolImpl& operator=(const ThreadPoolImpl&) = delete;
  ~ThreadPoolImpl() override;

  // ThreadPoolInstance:
  scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(const TaskTraits& traits) override;
  scoped_refptr<SingleThreadTaskRunner> CreateCOMSTATaskRunner(
      const TaskTraits& traits, SingleThreadTaskRunnerThreadMode thread_mode) override;

 private:
  class Core;

  const std::string name_;
  scoped_refptr<Core> core_;
  std::vector<std::thread> workers_;
  Lock com_thread_lock_;
  std::unique_ptr<Thread> com_thread_ GUARDED_BY(com_thread_lock_);
};

}  // namespace internal
}  // namespace base

#endif  // PLATFORM_BASE_TASK_THREAD_POOL_IMPL_H_
