// Cost of posting and running tasks: on one thread, across two threads, and the latency of a
// hop to another thread and back. Each reports tasks (or round trips) per second.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/task_runner.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace {

void Increment(int64_t* counter) { ++*counter; }

// The benchmark thread posts tasks to itself, then runs them: no other thread takes part.
void BM_PostAndRunOnOneThread(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  const base::scoped_refptr<base::SingleThreadTaskRunner>& runner =
      base::ThreadTaskRunnerHandle::Get();
  int64_t counter = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i)
      runner->PostTask(FROM_HERE, base::BindOnce(&Increment, &counter));
    base::RunLoop().RunUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndRunOnOneThread)->Arg(1000)->UseRealTime();

// The benchmark thread posts; another thread runs the tasks, and each iteration waits until
// they have all run.
void BM_PostToAnotherThread(benchmark::State& state) {
  base::Thread thread("BenchTarget");
  thread.StartAndWaitForTesting();
  base::scoped_refptr<base::SingleThreadTaskRunner> runner = thread.task_runner();
  int64_t counter = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i)
      runner->PostTask(FROM_HERE, base::BindOnce(&Increment, &counter));
    thread.FlushForTesting();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostToAnotherThread)->Arg(1000)->UseRealTime();

// Round trips: a task hops from one thread to the other and its reply comes back, one after
// the other.
class PingPong {
 public:
  PingPong(base::TaskRunner* other, int64_t round_trips, base::WaitableEvent* done)
      : other_(other), remaining_(round_trips), done_(done) {}

  void Next() {
    if (remaining_-- == 0) {
      done_->Signal();
      return;
    }
    other_->PostTaskAndReply(FROM_HERE, base::BindOnce([] {}),
                             base::BindOnce(&PingPong::Next, base::Unretained(this)));
  }

 private:
  base::TaskRunner* const other_;
  int64_t remaining_;
  base::WaitableEvent* const done_;
};

void BM_HopAndReply(benchmark::State& state) {
  base::Thread home("BenchHome");
  base::Thread away("BenchAway");
  home.StartAndWaitForTesting();
  away.StartAndWaitForTesting();
  for (auto _ : state) {
    base::WaitableEvent done;
    PingPong ping_pong(away.task_runner().get(), state.range(0), &done);
    home.task_runner()->PostTask(FROM_HERE,
                                 base::BindOnce(&PingPong::Next, base::Unretained(&ping_pong)));
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HopAndReply)->Arg(1000)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
