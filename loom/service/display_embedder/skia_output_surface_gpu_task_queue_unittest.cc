/*
 * Tests the task queue against a real GPU thread and scheduler sequence, with FakeGpuTarget in
 * place of the GPU half. The fake and the queued closures write to one shared log, so a test can
 * check the order of timings, context calls, closures and fence releases by comparing a list of
 * strings. Tests usually end a step with a blocking flush, after which the log is complete and can
 * be taken.
 */
#include "loom/service/display_embedder/skia_output_surface_gpu_task_queue.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/debug/crash_logging.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/gpu/command_buffer_id.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

using SyncMode = SkiaOutputSurfaceGpuTaskQueue::SyncMode;

// Bounds the waits on events, so a signal that never comes ends in a failed expectation or a
// released GPU thread and not in a hang.
constexpr base::TimeDelta kQueueTimeout = base::test::kThreadTimeout;

// The GPU half as the queue sees it: logs what it is asked and releases flush tokens on the
// display's stream.
class FakeGpuTarget : public SkiaOutputSurfaceGpuTaskTarget {
 public:
  explicit FakeGpuTarget(base::scoped_refptr<gpu::SyncPointClientState> state)
      : state_(std::move(state)) {}
  // The client state is told to go while the fixture's sync point manager still exists, because
  // gpu_ is declared before target_ and so destroyed after it.
  ~FakeGpuTarget() override { state_->Destroy(); }

  // A null time gets its own log entry, so a test that expects plain "timings" also proves that a
  // real post time came through.
  void RecordDrawTimings(base::TimeTicks post_time) override {
    Log(post_time.is_null() ? "timings:null" : "timings");
  }
  void RecordTaskReadyTime(base::TimeTicks task_ready) override {
    Log(task_ready.is_null() ? "ready:null" : "ready");
  }
  bool MakeCurrent(bool need_framebuffer) override {
    Log(need_framebuffer ? "current:fb" : "current");
    return true;
  }
  void ReleaseFenceSync(uint64_t release) override {
    Log("release:" + std::to_string(release));
    state_->ReleaseFenceSync(release);
  }

  // Called on the GPU thread by the target methods and the queued closures, while the test thread
  // reads through TakeLog, hence the lock.
  void Log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(entry);
  }
  // Returns the entries since the last call and leaves the log empty, so each check sees only its
  // own step.
  std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(log_, {});
  }

 private:
  const base::scoped_refptr<gpu::SyncPointClientState> state_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

class SkiaOutputSurfaceGpuTaskQueueTest : public testing::Test {
 protected:
  // The initializers depend on the order of the members: the scheduler needs the GPU thread, the
  // target needs the scheduler's sequence id and the command buffer id, and the queue needs both
  // of those members. Destruction runs the other way, so the queue goes before the target it
  // points to.
  SkiaOutputSurfaceGpuTaskQueueTest()
      : scheduler_(gpu_.executor()->CreateSequence()),
        command_buffer_id_(gpu::NextInProcessCommandBufferId()),
        target_(gpu_.sync_point_manager()->CreateSyncPointClientState(
            gpu::CommandBufferNamespace::kInProcess, command_buffer_id_,
            scheduler_.GetSequenceId())),
        queue_(&scheduler_, command_buffer_id_) {
    queue_.set_gpu_target(&target_);
  }

  // The closure keeps a plain pointer to target_, which the fixture holds for the whole test.
  base::OnceClosure LogTask(const std::string& entry) {
    return base::BindOnce(&FakeGpuTarget::Log, base::Unretained(&target_), entry);
  }

  TestGpuThread gpu_;
  gpu::GpuTaskSchedulerHelper scheduler_;
  const gpu::CommandBufferId command_buffer_id_;
  FakeGpuTarget target_;
  SkiaOutputSurfaceGpuTaskQueue queue_;
};

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, OneTaskMakesCurrentOnceBeforeTheClosuresInOrder) {
  queue_.EnqueueGpuTask(LogTask("a"), {}, /*make_current=*/false, /*need_framebuffer=*/false);
  queue_.EnqueueGpuTask(LogTask("b"), {}, /*make_current=*/true, /*need_framebuffer=*/false);
  queue_.EnqueueGpuTask(LogTask("c"), {}, /*make_current=*/true, /*need_framebuffer=*/true);
  EXPECT_TRUE(target_.TakeLog().empty());
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  // "current:fb" comes first although "a" asked for no context: the flags of "b" and "c" are
  // merged over the batch, and the framebuffer flag of "c" alone is enough to ask for one.
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"current:fb", "a", "b", "c"}));
  // The flags went with the task: the next one does not make current.
  queue_.EnqueueGpuTask(LogTask("d"), {}, false, false);
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"d"}));
}

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, TasksRunWithTheDisplayAsTheActiveUrl) {
  // Clears what an earlier task in this process may have left, so the value read below must come
  // from this flush.
  base::debug::ClearCrashKeysForTesting();
  queue_.EnqueueGpuTask(
      base::BindOnce(
          [](FakeGpuTarget* target) {
            target->Log(base::debug::GetCrashKeyValue("gpu-active-url").value_or("no active url"));
          },
          &target_),
      {}, /*make_current=*/false, /*need_framebuffer=*/false);
  // The closure reads the key while it runs, which shows that the URL is set before the closures
  // and not after them.
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"lumiva://gpu/SkiaRenderer"}));
}

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, EachModeReturnsAtItsPoint) {
  for (const SyncMode mode : {SyncMode::kNoBlock, SyncMode::kBlockUntilStarted}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Both events live in the loop body, so the closure that uses them must be finished before the
    // iteration ends.
    base::WaitableEvent started;
    base::WaitableEvent go_on;
    queue_.EnqueueGpuTask(base::BindOnce(
                              [](base::WaitableEvent* started, base::WaitableEvent* go_on) {
                                started->Signal();
                                go_on->TimedWait(kQueueTimeout);
                              },
                              &started, &go_on),
                          {}, false, false);
    // Returns although the closure cannot finish until told to.
    EXPECT_TRUE(queue_.FlushGpuTasks(mode));
    go_on.Signal();
    EXPECT_TRUE(started.TimedWait(kQueueTimeout));
    // Sends an empty task behind the closure on the same sequence. When that one has finished, the
    // closure has too, and the events can go out of scope.
    EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  }
  bool ran = false;
  queue_.EnqueueGpuTask(base::BindOnce([](bool* ran) { *ran = true; }, &ran), {}, false, false);
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  EXPECT_TRUE(ran);
}

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, EmptyQueueSendsATaskOnlyWhenWaiting) {
  queue_.SetNeedsMeasureNextDrawLatency();
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kNoBlock));
  // Nothing was sent, so the measuring request is still there for the waiting flush.
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  // "ready" comes before "timings" because the scheduler reports a task as ready before the task
  // itself starts. No "current" appears, since no closure asked for a context.
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"ready", "timings"}));
}

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, FlushTokensAreReleasedInOrder) {
  base::WaitableEvent blocker;
  queue_.EnqueueGpuTask(
      base::BindOnce([](base::WaitableEvent* e) { e->TimedWait(kQueueTimeout); }, &blocker), {},
      false, false);
  // This flush carries both the blocking closure and release 1 in one task, so the first token
  // cannot be released while the closure waits.
  const gpu::SyncToken first = queue_.Flush();
  const gpu::SyncToken second = queue_.Flush();
  EXPECT_EQ(first.namespace_id(), gpu::CommandBufferNamespace::kInProcess);
  EXPECT_EQ(first.command_buffer_id(), command_buffer_id_);
  EXPECT_TRUE(first.verified_flush());
  // Checked relative to the first token here; the log at the end pins the numbers to 1 and 2.
  EXPECT_EQ(second.release_count(), first.release_count() + 1);
  EXPECT_FALSE(gpu_.sync_point_manager()->IsSyncTokenReleased(first));
  blocker.Signal();
  // Work that waits on the second token runs after both fences.
  base::WaitableEvent done;
  queue_.ScheduleGpuTaskForTesting(
      base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&done)), {second});
  ASSERT_TRUE(done.TimedWait(kQueueTimeout));
  EXPECT_TRUE(gpu_.sync_point_manager()->IsSyncTokenReleased(first));
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"release:1", "release:2"}));
}

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, QueuedTokensHoldTheTaskBack) {
  const gpu::CommandBufferId other_id = gpu::NextInProcessCommandBufferId();
  gpu::SequenceId other_sequence = gpu_.sync_point_manager()->CreateSyncPointOrderData();
  base::scoped_refptr<gpu::SyncPointClientState> other =
      gpu_.sync_point_manager()->CreateSyncPointClientState(gpu::CommandBufferNamespace::kInProcess,
                                                            other_id, other_sequence);
  // The release comes from work the other sequence has queued; without any, nothing could
  // release the token, and the wait would be dropped as one that can never end.
  const uint32_t releasing_order =
      gpu_.sync_point_manager()->GenerateUnprocessedOrderNumber(other_sequence);
  const gpu::SyncToken token(gpu::CommandBufferNamespace::kInProcess, other_id, 1);
  queue_.EnqueueGpuTask(LogTask("waited"), {token}, false, false);
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kNoBlock));
  // The queue is empty again by now, so this flush sends nothing and must not let the held task
  // through.
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kNoBlock));
  // The GPU thread has had its turn: a task let through would have run before this.
  base::WaitableEvent gpu_turn;
  gpu_.thread().task_runner()->PostTask(
      FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&gpu_turn)));
  // The signal is posted to the GPU thread itself and not through the scheduler sequence, which is
  // still held back by the token.
  ASSERT_TRUE(gpu_turn.TimedWait(kQueueTimeout));
  EXPECT_TRUE(target_.TakeLog().empty());
  // The fence is released before its order number is finished, so the token is released by the
  // work that was announced for it.
  other->ReleaseFenceSync(1);
  gpu_.sync_point_manager()->FinishProcessingOrderNumber(other_sequence, releasing_order);
  // The empty task sent here runs after "waited" on the same sequence, so its end means that the
  // log entry has been written.
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"waited"}));
  other->Destroy();
  gpu_.sync_point_manager()->DestroySyncPointOrderData(other_sequence);
}

TEST_F(SkiaOutputSurfaceGpuTaskQueueTest, MeasuringRecordsOneFlushBeforeMakingCurrent) {
  queue_.SetNeedsMeasureNextDrawLatency();
  queue_.EnqueueGpuTask(LogTask("draw"), {}, /*make_current=*/true, false);
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  EXPECT_EQ(target_.TakeLog(),
            (std::vector<std::string>{"ready", "timings", "current", "draw"}));
  // The request to measure was used up by the first flush, so this one logs neither "ready" nor
  // "timings".
  queue_.EnqueueGpuTask(LogTask("next"), {}, false, false);
  EXPECT_TRUE(queue_.FlushGpuTasks(SyncMode::kBlockUntilFinished));
  EXPECT_EQ(target_.TakeLog(), (std::vector<std::string>{"next"}));
}

}  // namespace
}  // namespace loom
