#include "platform/skia/raster/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace skia_raster {

namespace {

// Eight, not four: a full-HD root pass of many small draws still gains from the second four
// threads (its banded flush takes about a sixth less time).
constexpr int kMaxWidth = 8;

// One ParallelFor call: indices are handed out from `next`; the caller waits until `done`
// reaches `count`. A worker that wakes late finds every index taken and leaves without touching
// `fn`.
struct Job {
  const std::function<void(int)>* fn;
  int count;
  std::atomic<int> next{0};
  int done = 0;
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
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      ++generation_;
    }
    wake_.notify_all();
    Work(*job);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return job->done == job->count; });
    if (job_ == job) job_.reset();
  }

 private:
  void Work(Job& job) {
    int finished_here = 0;
    for (int i = job.next.fetch_add(1); i < job.count; i = job.next.fetch_add(1)) {
      (*job.fn)(i);
      ++finished_here;
    }
    if (finished_here == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    job.done += finished_here;
    if (job.done == job.count) finished_.notify_all();
  }

  void WorkerLoop() {
    uint64_t seen = 0;
    while (true) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        job = job_;
      }
      if (job) Work(*job);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::shared_ptr<Job> job_;
  uint64_t generation_ = 0;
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
