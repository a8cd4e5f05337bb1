#ifndef PLATFORM_BASE_TASK_THREAD_POOL_H_
#define PLATFORM_BASE_TASK_THREAD_POOL_H_

#include <memory>
#include <string_view>

#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/task/single_thread_task_runner.h"

namespace base {

// Trait: the tasks may block (on files, for instance).
struct MayBlock {};

// What a pool task may do; written as a braced list: `{base::MayBlock()}`.
class TaskTraits {
 public:
  constexpr TaskTraits() = default;
  constexpr TaskTraits(MayBlock) : may_block_(true) {}

  constexpr bool may_block() const { return may_block_; }

 private:
  bool may_block_ = false;
};

enum class SingleThreadTaskRunnerThreadMode {
  // One thread shared by every runner of this mode.
  kShared,
};

// The process's pool of worker threads. Absent until the embedder (or a test's task
// environment) sets one.
class LOOM_PLATFORM_EXPORT ThreadPoolInstance {
 public:
  virtual ~ThreadPoolInstance() = default;

  // The instance, or null.
  static ThreadPoolInstance* Get();
  // Installs `instance`, or with null removes (and destroys) the current one. Not while
  // another thread may be using it.
  static void Set(std::unique_ptr<ThreadPoolInstance> instance);
  // Installs a pool of worker threads named after `name`.
  static void CreateAndStartWithDefaultParams(std::string_view name);

  virtual scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(
      const TaskTraits& traits) = 0;
  virtual scoped_refptr<SingleThreadTaskRunner> CreateCOMSTATaskRunner(
      const TaskTraits& traits, SingleThreadTaskRunnerThreadMode thread_mode) = 0;
};

// Posts to the current ThreadPoolInstance, which must exist.
class LOOM_PLATFORM_EXPORT ThreadPool {
 public:
  ThreadPool() = delete;

  static bool PostTask(const Location& from_here, OnceClosure task);
  static bool PostTask(const Location& from_here, const TaskTraits& traits, OnceClosure task);
  // A new sequence of the pool.
  static scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(const TaskTraits& traits);
  // A runner for apartment-threaded COM work. There is no COM here, so it runs on a thread
  // the pool keeps for this purpose.
  static scoped_refptr<SingleThreadTaskRunner> CreateCOMSTATaskRunner(
      const TaskTraits& traits,
      SingleThreadTaskRunnerThreadMode thread_mode = SingleThreadTaskRunnerThreadMode::kShared);
};

}  // namespace base

#endif  // PLATFORM_BASE_TASK_THREAD_POOL_H_
