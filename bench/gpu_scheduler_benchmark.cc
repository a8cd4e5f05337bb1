// The GPU scheduler beside a plain task runner: the cost per task of a long run of tasks on
// one sequence, and how soon a task waiting on a sync token runs once the token is released
// (against a plain post from the releasing thread to the waiting one).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/gpu/command_buffer/service/scheduler.h"
#include "platform/gpu/command_buffer/service/scheduler_sequence.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"

namespace {

void Increment(int64_t* counter) { ++*counter; }

struct Gpu {
  Gpu() {
    releasing.StartAndWaitForTesting();
    waiting.StartAndWaitForTesting();
  }
  ~Gpu() {
    releasing.Stop();
    waiting.Stop();
  }

  gpu::SyncPointManager sync_point_manager;
  gpu::Scheduler scheduler{&sync_point_manager, gpu::GpuPreferences()};
  base::Thread releasing{"BenchReleasing"};
  base::Thread waiting{"BenchWaiting"};
};

// Schedules range(0) tasks without waits on one sequence, then waits until they have all run.
void BM_SchedulerSequenceTasks(benchmark::State& state) {
  Gpu gpu;
  gpu::SchedulerSequence sequence(&gpu.scheduler, gpu.waiting.task_runner(), false);
  int64_t counter = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i)
      sequence.ScheduleTask(base::BindOnce(&Increment, &counter), {});
    base::WaitableEvent done;
    sequence.ScheduleTask(base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&done)),
                          {});
    done.Wait();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SchedulerSequenceTasks)->Arg(10000)->UseRealTime();

// The same run of tasks posted to the thread's runner.
void BM_PlainTaskRunnerTasks(benchmark::State& state) {
  Gpu gpu;
  int64_t counter = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i)
      gpu.waiting.task_runner()->PostTask(FROM_HERE, base::BindOnce(&Increment, &counter));
    gpu.waiting.FlushForTesting();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainTaskRunnerTasks)->Arg(10000)->UseRealTime();

// Time from the release of a token, on the releasing sequence's thread, to the start of the
// task that waited for it on another thread.
void BM_TokenReleaseToWaitingTask(benchmark::State& state) {
  Gpu gpu;
  gpu::SchedulerSequence releasing(&gpu.scheduler, gpu.releasing.task_runner(), false);
  gpu::SchedulerSequence waiting(&gpu.scheduler, gpu.waiting.task_runner(), false);
  const gpu::CommandBufferId id = gpu::CommandBufferId::FromUnsafeValue(1);
  base::scoped_refptr<gpu::SyncPointClientState> stream =
      gpu.sync_point_manager.CreateSyncPointClientState(gpu::CommandBufferNamespace::kInProcess, id,
                                                        releasing.GetSequenceId());
  uint64_t release = 0;
  for (auto _ : state) {
    ++release;
    base::WaitableEvent go;
    base::WaitableEvent done;
    base::TimeTicks released;
    base::TimeTicks ran;
    // The release is queued first, so that the waiter's wait is on earlier work.
    releasing.ScheduleTask(base::BindOnce(
                               [](base::WaitableEvent* go, gpu::SyncPointClientState* stream,
                                  uint64_t release, base::TimeTicks* released) {
                                 go->Wait();
                                 *released = base::TimeTicks::Now();
                                 stream->ReleaseFenceSync(release);
                               },
                               &go, stream.get(), release, &released),
                           {});
    waiting.ScheduleTask(base::BindOnce(
                             [](base::TimeTicks* ran, base::WaitableEvent* done) {
                               *ran = base::TimeTicks::Now();
                               done->Signal();
                             },
                             &ran, &done),
                         {gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess, id, release)});
    go.Signal();
    done.Wait();
    state.SetIterationTime((ran - released).InSecondsF());
  }
  stream->Destroy();
}
BENCHMARK(BM_TokenReleaseToWaitingTask)->UseManualTime();

// Time from a post on one thread to the start of the posted task on the other.
void BM_PlainPostToWaitingThread(benchmark::State& state) {
  Gpu gpu;
  for (auto _ : state) {
    base::WaitableEvent done;
    base::TimeTicks posted;
    base::TimeTicks ran;
    gpu.releasing.task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::Thread* waiting, base::TimeTicks* posted, base::TimeTicks* ran,
                          base::WaitableEvent* done) {
                         *posted = base::TimeTicks::Now();
                         waiting->task_runner()->PostTask(
                             FROM_HERE, base::BindOnce(
                                            [](base::TimeTicks* ran, base::WaitableEvent* done) {
                                              *ran = base::TimeTicks::Now();
                                              done->Signal();
                                            },
                                            ran, done));
                       },
                       &gpu.waiting, &posted, &ran, &done));
    done.Wait();
    state.SetIterationTime((ran - posted).InSecondsF());
  }
}
BENCHMARK(BM_PlainPostToWaitingThread)->UseManualTime();

}  // namespace
