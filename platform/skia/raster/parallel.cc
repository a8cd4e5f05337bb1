#include "platform/skia/raster/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/synchronization/condition_variable.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/monotonic_nanoseconds.h"

namespace skia_raster {

namespace {

// Eight, not four: a full-HD root pass of many small draws still gains from the second four
// threads (its banded flush takes about a sixth less time).
constexpr int kMaxWidth = 8;

// One ParallelFor call: indices are handed out from `next`; the caller waits until `done`
// reaches `count`. A worker that wakes late finds every index taken and leaves without touching
// `fn`. `done` is the pool's: read and written under its lock.
struct Job {
  const std::function<void(int)>* fn;
  int count;
  std::atomic<int> next{0};
  int done = 0;
  // The workers' CPU time on it.
  std::atomic<int64_t> helpers_cpu{0};
};

class Pool {
 public:
  explicit Pool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { WorkerLoop(); });
  }

  void Run(int count, const std::function<void(int)>& fn) {
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->count = count;
    {
      base::AutoLock hold(lock_);
      job_ = job;
      ++generation_;
    }
    wake_.Broadcast();
    Work(*job, /*helper=*/false);
    {
      base::AutoLock hold(lock_);
      while (job->done != job->count) finished_.Wait(lock_);
      if (job_ == job) job_.reset();
    }
    base::AddHelpersCpuNanoseconds(job->helpers_cpu.load(std::memory_order_relaxed));
  }

 private:
  void Work(Job& job, bool helper) {
    int finished_here = 0;
    int64_t started = 0;
    for (int i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) {
      // Read only by a worker that takes a call: one that wakes late costs nothing.
      if (helper && finished_here == 0) started = base::ThreadCpuNanoseconds();
      (*job.fn)(i);
      ++finished_here;
    }
    if (finished_here == 0) return;
    if (helper) {
      job.helpers_cpu.fetch_add(base::ThreadCpuNanoseconds() - started, std::memory_order_relaxed);
    }
    base::AutoLock hold(lock_);
    job.done += finished_here;
    if (job.done == job.count) finished_.Broadcast();
  }

  void WorkerLoop() {
    uint64_t seen = 0;
    while (true) {
      std::shared_ptr<Job> job;
      {
        base::AutoLock hold(lock_);
        while (generation_ == seen) wake_.Wait(lock_);
        seen = generation_;
        job = job_;
      }
      if (job) Work(*job, /*helper=*/true);
    }
  }

  base::Lock lock_;
  base::ConditionVariable wake_;
  base::ConditionVariable finished_;
  std::shared_ptr<Job> job_ GUARDED_BY(lock_);
  uint64_t generation_ GUARDED_BY(lock_) = 0;
  std::vector<std::thread> threads_;
};

// The CPUs this process may run on: more threads than that only take turns.
int UsableCpus() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0) return CPU_COUNT(&cpus);
  return static_cast<int>(std::thread::hardware_concurrency());
}

int MachineWidth() {
  static const int width = std::clamp(UsableCpus(), 1, kMaxWidth);
  return width;
}

std::atomic<int> g_width_cap{0};

Pool& GetPool() {
  // Lives for the whole process; its workers are never joined.
  static Pool* const pool = new Pool(MachineWidth() - 1);
  return *pool;
}

}  // namespace

int ParallelWidth() {
  const int cap = g_width_cap.load(std::memory_order_relaxed);
  return cap > 0 ? std::min(cap, MachineWidth()) : MachineWidth();
}

void SetParallelWidthForTesting(int width) { g_width_cap.store(width, std::memory_order_relaxed); }

void ParallelFor(int count, const std::function<void(int)>& fn) {
  if (count <= 0) return;
  if (count == 1 || ParallelWidth() == 1) {
    for (int i = 0; i < count; ++i) fn(i);
    return;
  }
  GetPool().Run(count, fn);
}

}  // namespace skia_raster
