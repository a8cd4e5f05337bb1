/*
 * Drives the channel manager, together with its channels and command buffer stubs, against a fake
 * delegate that records each report as a string, so a test can compare both what was told and in
 * which order. The manager defers some of its work to tasks, which run here only when a test spins
 * the run loop; a check placed before a spin therefore sees the state at the call's return, and
 * one after it sees the deferred outcome. Tests that need a shared context state skip themselves
 * when no GL context is available.
 */
#include "platform/gpu/ipc/service/gpu_channel_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"

namespace gpu {
namespace {

using ::testing::ElementsAre;

class GpuChannelManagerTest : public testing::Test {
 protected:
  // The token is fresh on each call, so a refused second call can only be due to the repeated
  // client id.
  GpuChannel* Establish(int client_id) {
    return gpu_.manager.EstablishChannel(base::UnguessableToken::Create(), client_id, 0, false,
                                         false);
  }

  // Must stay declared before gpu_: it is then built first and destroyed last, and the manager has
  // a task environment for its whole life.
  base::test::TaskEnvironment task_environment_;
  TestGpuChannelManager gpu_;
};

TEST_F(GpuChannelManagerTest, ChannelsAreKeptPerClientAndTheirEndIsReported) {
  GpuChannel* channel = Establish(3);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(Establish(3), nullptr) << "a client has one channel";
  EXPECT_EQ(gpu_.manager.LookupChannel(3), channel);
  gpu_.manager.SetChannelClientPid(3, 77);
  EXPECT_EQ(channel->client_pid(), 77);
  ASSERT_NE(Establish(4), nullptr);

  // Client 9 never had a channel, so this call must leave no event; the list below would show one.
  gpu_.manager.RemoveChannel(9);
  gpu_.manager.RemoveChannel(3);
  EXPECT_EQ(gpu_.manager.LookupChannel(3), nullptr);
  // Client 4 still has its channel here. It goes under the single DidDestroyAllChannels, with no
  // DidDestroyChannel(4) beside it.
  gpu_.manager.DestroyAllChannels();
  EXPECT_EQ(gpu_.manager.num_channels(), 0u);
  EXPECT_THAT(gpu_.delegate.events(), ElementsAre("DidDestroyChannel(3)", "DidDestroyAllChannels"));

  gpu_.delegate.set_exiting(true);
  EXPECT_EQ(Establish(5), nullptr) << "no channel while the process exits";
}

// Observes a stub's end; may take another observer off the stub while told.
class StubWatcher : public CommandBufferStub::DestructionObserver {
 public:
  StubWatcher(std::vector<std::string>* log, std::string name) : log_(log), name_(name) {}
  void OnWillDestroyStub(bool have_context) override {
    log_->push_back(name_ + (have_context ? "+context" : "-context"));
    // Changes the stub's observer list while the stub is walking it, which is the case the test is
    // after.
    if (remove_) stub_->RemoveDestructionObserver(remove_);
  }
  // Sets both fields together, because OnWillDestroyStub uses stub_ whenever remove_ is set.
  void RemoveOnDestruction(CommandBufferStub* stub, StubWatcher* other) {
    stub_ = stub;
    remove_ = other;
  }

 private:
  std::vector<std::string>* const log_;
  const std::string name_;
  CommandBufferStub* stub_ = nullptr;
  StubWatcher* remove_ = nullptr;
};

TEST_F(GpuChannelManagerTest, AStubsObserversAreToldOnceWhenItGoes) {
  GpuChannel* channel = Establish(1);
  auto owned = std::make_unique<CommandBufferStub>(channel, 10);
  CommandBufferStub* stub = owned.get();
  ASSERT_TRUE(channel->AddCommandBuffer(std::move(owned)));
  // The id 10 is taken, so the channel refuses this stub and keeps the first one.
  EXPECT_FALSE(channel->AddCommandBuffer(std::make_unique<CommandBufferStub>(channel, 10)));
  EXPECT_EQ(stub->task_runner(), channel->task_runner());

  std::vector<std::string> log;
  StubWatcher first(&log, "first"), second(&log, "second"), third(&log, "third");
  stub->AddDestructionObserver(&first);
  // Added twice on purpose: "first" must still appear only once in the log.
  stub->AddDestructionObserver(&first);
  stub->AddDestructionObserver(&second);
  stub->AddDestructionObserver(&third);
  // The first observer is told before the second and takes it off in that moment, so "second" must
  // be missing from the log while "third", further on, is still reached.
  first.RemoveOnDestruction(stub, &second);
  base::WeakPtr<CommandBufferStub> weak = stub->AsWeakPtr();

  channel->MarkAllContextsLost();
  // Destroys the stub while the watchers on this stack are still alive. The raw stub pointer
  // dangles from here on, so the check that it is gone goes through the weak pointer.
  channel->DestroyCommandBuffer(10);
  EXPECT_THAT(log, ElementsAre("first-context", "third-context"));
  EXPECT_FALSE(weak);
  EXPECT_EQ(channel->LookupCommandBuffer(10), nullptr);
}

TEST_F(GpuChannelManagerTest, TheSharedContextStateIsRealAndMadeAgainAfterItsLoss) {
  if (!gl::SharedGLContext::Get()) GTEST_SKIP() << "no EGL";
  ContextResult result;
  base::scoped_refptr<SharedContextState> state = gpu_.manager.GetSharedContextState(&result);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(result, ContextResult::kSuccess);
  ASSERT_NE(state->context(), nullptr);
  EXPECT_TRUE(state->context()->IsCurrent(state->surface()));
  EXPECT_NE(state->gr_context(), nullptr);
  EXPECT_NE(state->feature_info(), nullptr);
  EXPECT_FALSE(state->created_on_compositor_gpu_thread());
  EXPECT_EQ(gpu_.manager.GetSharedContextState(&result), state);
  EXPECT_FALSE(state->CheckResetStatus(true)) << "the driver reports no reset";

  state->MarkContextLost(error::kGuilty);
  EXPECT_TRUE(state->CheckResetStatus(true));
  // The loss reaches the delegate through a task. In the event, 1 says offscreen and 0 is the
  // value of kGuilty; a loss marked by hand brings no MaybeExitOnContextLost.
  base::RunLoop().RunUntilIdle();
  EXPECT_THAT(gpu_.delegate.events(), ElementsAre("DidLoseContext(1,0)"));
  // The old state is still referenced by this test, so the new one cannot land at the same address
  // and the inequality below is meaningful.
  base::scoped_refptr<SharedContextState> fresh = gpu_.manager.GetSharedContextState(&result);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, state);
  EXPECT_NE(fresh->share_group(), state->share_group());
  EXPECT_FALSE(state->MakeCurrent(nullptr)) << "a lost state is never current again";
}

// Runs the callback directly, without a shared context state. The synthetic loss gives one event,
// the other gives two, and the order of the calls is kept.
TEST_F(GpuChannelManagerTest, OnlyALossTheDriverReportedAsksWhetherTheProcessMustEnd) {
  gpu_.manager.GetContextLostCallback().Run(/*synthetic=*/true, error::kOutOfMemory);
  gpu_.manager.GetContextLostCallback().Run(/*synthetic=*/false, error::kInnocent);
  base::RunLoop().RunUntilIdle();
  EXPECT_THAT(gpu_.delegate.events(),
              ElementsAre("DidLoseContext(1,3)", "DidLoseContext(1,1)", "MaybeExitOnContextLost"));
}

TEST_F(GpuChannelManagerTest, LosingAllContextsLosesTheStubsAndStateThenEndsTheChannels) {
  if (!gl::SharedGLContext::Get()) GTEST_SKIP() << "no EGL";
  GpuChannel* channel = Establish(1);
  auto owned = std::make_unique<CommandBufferStub>(channel, 1);
  CommandBufferStub* stub = owned.get();
  ASSERT_TRUE(channel->AddCommandBuffer(std::move(owned)));
  ContextResult result;
  // This reference keeps the state alive after the manager lets go of it, so its lost flag can
  // still be read.
  base::scoped_refptr<SharedContextState> state = gpu_.manager.GetSharedContextState(&result);
  ASSERT_NE(state, nullptr);

  gpu_.manager.LoseAllContexts();
  // The stub may be read only before the loop is spun; it goes with its channel in the task that
  // follows.
  EXPECT_TRUE(stub->context_lost());
  EXPECT_TRUE(state->context_lost());
  EXPECT_EQ(gpu_.manager.num_channels(), 1u) << "channels end after the loss was told";
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(gpu_.manager.num_channels(), 0u);
  EXPECT_THAT(gpu_.delegate.events(),
              ElementsAre("DidLoseContext(1,2)", "DidDestroyAllChannels"));
}

TEST_F(GpuChannelManagerTest, PeaksAreKeptPerWatchFromChangesOfAnyThread) {
  base::Thread other("Other");
  ASSERT_TRUE(other.Start());
  // Reports a change from the other thread. The wait makes sure that the callback has run there
  // before this thread's loop is spun; otherwise the spin could finish first and the change be
  // counted too late.
  auto report = [&](uint64_t old_size, uint64_t new_size, GpuPeakMemoryAllocationSource source) {
    base::WaitableEvent posted;
    ASSERT_TRUE(other.task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](GpuChannelManager::OnMemoryAllocatedChangeCallback callback,
                          uint64_t old_size, uint64_t new_size,
                          GpuPeakMemoryAllocationSource source, base::WaitableEvent* posted) {
                         callback.Run(CommandBufferId(), old_size, new_size, source);
                         posted->Signal();
                       },
                       gpu_.manager.GetOnMemoryAllocatedChangeCallback(), old_size, new_size,
                       source, base::Unretained(&posted))));
    ASSERT_TRUE(posted.TimedWait(base::test::kThreadTimeout));
    base::RunLoop().RunUntilIdle();
  };
  // Reported before any watch starts, yet it belongs to the total that the first watch begins
  // with.
  report(0, 100, GpuPeakMemoryAllocationSource::kSkia);
  gpu_.manager.StartPeakMemoryMonitor(1);
  report(0, 50, GpuPeakMemoryAllocationSource::kCommandBuffer);
  gpu_.manager.StartPeakMemoryMonitor(2);
  report(100, 10, GpuPeakMemoryAllocationSource::kSkia);
  report(50, 500, GpuPeakMemoryAllocationSource::kCommandBuffer);
  // The total runs 100, 150, 60, 510 and now 10; the drop must not lower the recorded peak.
  report(500, 0, GpuPeakMemoryAllocationSource::kCommandBuffer);

  uint64_t peak = 0;
  GpuChannelManager::PeakMemoryBySource by_source = gpu_.manager.GetPeakMemoryUsage(1, &peak);
  EXPECT_EQ(peak, 510u);
  // The split is the one at the moment of the peak, 10 + 500 = 510, not each source's own highest
  // value, which for kSkia was 100.
  EXPECT_EQ(by_source[GpuPeakMemoryAllocationSource::kSkia], 10u);
  EXPECT_EQ(by_source[GpuPeakMemoryAllocationSource::kCommandBuffer], 500u);
  by_source = gpu_.manager.GetPeakMemoryUsage(1, &peak);
  EXPECT_EQ(peak, 0u) << "a watch ends when read";
  EXPECT_TRUE(by_source.empty());
  other.Stop();
}

TEST_F(GpuChannelManagerTest, ABufferGoesOnceItsTokenIsReleased) {
  GpuMemoryBufferFactory factory;
  // A manager of its own, so that the test can count the buffers in the factory it passes. The
  // factory is declared first and so outlives it.
  GpuChannelManager manager(GpuPreferences(), &gpu_.delegate, nullptr,
                            base::ThreadTaskRunnerHandle::Get(),
                            base::ThreadTaskRunnerHandle::Get(), &gpu_.scheduler,
                            &gpu_.sync_point_manager, &gpu_.shared_image_manager, &factory,
                            GpuFeatureInfo(), GpuProcessActivityFlags(), nullptr);
  const gfx::GpuMemoryBufferId id(5);
  ASSERT_FALSE(factory
                   .CreateGpuMemoryBuffer(id, gfx::Size(4, 4), gfx::Size(4, 4),
                                          gfx::BufferFormat::RGBA_8888,
                                          gfx::BufferUsage::GPU_READ, 1, kNullSurfaceHandle)
                   .is_null());
  SyncPointManager& sync_points = gpu_.sync_point_manager;
  const SequenceId sequence = sync_points.CreateSyncPointOrderData();
  // Gives the releasing sequence work that is still to be processed, so that a wait for its token
  // has a release to expect.
  sync_points.GenerateUnprocessedOrderNumber(sequence);
  const CommandBufferId stream = CommandBufferId::FromUnsafeValue(3);
  base::scoped_refptr<SyncPointClientState> client = sync_points.CreateSyncPointClientState(
      CommandBufferNamespace::kGpuChannel, stream, sequence);

  // The client id 1 must match the one used at creation, since buffers are found by client and id
  // together.
  manager.DestroyGpuMemoryBuffer(id, 1, SyncToken(CommandBufferNamespace::kGpuChannel, stream, 1));
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(factory.num_buffers(), 1u) << "the token's release is still to come";
  client->ReleaseFenceSync(1);
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(factory.num_buffers(), 0u);

  // The client state belongs to the sequence, so it ends before the sequence's order data does.
  client->Destroy();
  sync_points.DestroySyncPointOrderData(sequence);
}

TEST_F(GpuChannelManagerTest, TheShaderCacheIsBounded) {
  const std::string large(4 * 1024 * 1024, 'x');
  // Offers 32 MiB in eight entries. Three are kept, 12 MiB, and the later ones are turned away
  // without pushing out earlier ones.
  for (int i = 0; i < 8; ++i) gpu_.manager.PopulateShaderCache(1, std::to_string(i), large);
  EXPECT_EQ(gpu_.manager.shader_cache_size(), 3u);
  // A small entry still fits, which shows that the bound is on bytes and not on the number of
  // entries.
  gpu_.manager.PopulateShaderCache(1, "small", "y");
  EXPECT_EQ(gpu_.manager.shader_cache_size(), 4u);
}

}  // namespace
}  // namespace gpu
