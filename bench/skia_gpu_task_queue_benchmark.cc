// The Skia output surface's GPU task queue on real threads: one flush of 10 queued closures
// waiting on 20 already released client tokens, timed from the first closure queued on the
// compositor thread until the GPU side has released the flush token and the compositor thread
// has heard of it. BM_PlainRoundTrip is the same two-thread trip with a bare task. Both report
// the median trip in microseconds as "p50_us".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "loom/service/display_embedder/skia_output_surface_gpu_task_queue.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/time/time.h"
#include "platform/gpu/command_buffer_id.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

constexpr int kClosures = 10;
constexpr int kTokens = 20;

// Releases flush tokens on the display's stream and wakes the compositor thread.
class ReleasingTarget : public SkiaOutputSurfaceGpuTaskTarget {
 public:
  explicit ReleasingTarget(base::scoped_refptr<gpu::SyncPointClientState> state)
      : state_(std::move(state)) {}
  ~ReleasingTarget() override { state_->Destroy(); }

  void RecordDrawTimings(base::TimeTicks) override {}
  void RecordTaskReadyTime(base::TimeTicks) override {}
  bool MakeCurrent(bool) override { return true; }
  void ReleaseFenceSync(uint64_t release) override {
    state_->ReleaseFenceSync(release);
    released.Signal();
  }

  base::WaitableEvent released{base::WaitableEvent::ResetPolicy::kAutomatic};

 private:
  const base::scoped_refptr<gpu::SyncPointClientState> state_;
};

void Nothing() {}

void ReportMedian(benchmark::State& state, std::vector<double>& trips_us) {
  if (trips_us.empty()) return;
  std::nth_element(trips_us.begin(), trips_us.begin() + trips_us.size() / 2, trips_us.end());
  state.counters["p50_us"] = trips_us[trips_us.size() / 2];
}

void BM_FlushRoundTrip(benchmark::State& state) {
  TestGpuThread gpu;
  gpu::GpuTaskSchedulerHelper scheduler(gpu.executor()->CreateSequence());
  gpu::SyncPointManager* manager = gpu.sync_point_manager();
  const gpu::CommandBufferId display_id = gpu::NextInProcessCommandBufferId();
  ReleasingTarget target(manager->CreateSyncPointClientState(
      gpu::CommandBufferNamespace::kInProcess, display_id, scheduler.GetSequenceId()));
  SkiaOutputSurfaceGpuTaskQueue queue(&scheduler, display_id);
  queue.set_gpu_target(&target);

  const gpu::SequenceId client_sequence = manager->CreateSyncPointOrderData();
  const gpu::CommandBufferId client_id = gpu::NextInProcessCommandBufferId();
  const base::scoped_refptr<gpu::SyncPointClientState> client = manager->CreateSyncPointClientState(
      gpu::CommandBufferNamespace::kInProcess, client_id, client_sequence);

  std::vector<double> trips_us;
  uint64_t client_release = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::vector<gpu::SyncToken>> tokens(kClosures);
    for (int i = 0; i < kTokens; ++i) {
      tokens[i % kClosures].emplace_back(gpu::CommandBufferNamespace::kInProcess, client_id,
                                         ++client_release);
    }
    client->ReleaseFenceSync(client_release);
    state.ResumeTiming();
    const base::TimeTicks start = base::TimeTicks::Now();
    for (int i = 0; i < kClosures; ++i) {
      queue.EnqueueGpuTask(base::BindOnce(&Nothing), std::move(tokens[i]), i == 0, false);
    }
    const gpu::SyncToken flushed = queue.Flush();
    target.released.Wait();
    trips_us.push_back((base::TimeTicks::Now() - start).InMicrosecondsF());
    benchmark::DoNotOptimize(flushed);
  }
  ReportMedian(state, trips_us);
  client->Destroy();
  manager->DestroySyncPointOrderData(client_sequence);
}
BENCHMARK(BM_FlushRoundTrip)->UseRealTime();

void BM_PlainRoundTrip(benchmark::State& state) {
  TestGpuThread gpu;
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::kAutomatic);
  std::vector<double> trips_us;
  for (auto _ : state) {
    const base::TimeTicks start = base::TimeTicks::Now();
    gpu.thread().task_runner()->PostTask(
        FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&done)));
    done.Wait();
    trips_us.push_back((base::TimeTicks::Now() - start).InMicrosecondsF());
  }
  ReportMedian(state, trips_us);
}
BENCHMARK(BM_PlainRoundTrip)->UseRealTime();

}  // namespace
}  // namespace loom
