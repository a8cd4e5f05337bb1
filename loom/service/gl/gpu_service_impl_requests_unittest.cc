/*
 * Drives the service from the browser's end of a pipe and checks its replies, side effects and
 * disconnects. The test's own thread is the service's main thread, so work posted there stands
 * still until a test waits with RunUntil, while a real IO thread receives requests in the
 * meantime. Replies are written through pointers into the test's locals, which is why a test waits
 * for them before looking. Requests without a reply are checked by polling the state they change,
 * or by sending AllHandled's request behind them.
 */
#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/bind.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_until.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/gl/dcomp_surface_registry.h"
#include "platform/gl/gpu_switching_manager.h"
#include "platform/media/gpu/wire/video_encode_accelerator_provider.weft.h"
#include "platform/weft/remote.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

using base::test::RunUntil;

// The browser's end of the service: a remote on the test's (the GPU main) thread, while the
// service's receiver lives on a real IO thread.
class GpuServiceRequestsTest : public testing::Test {
 protected:
  // The IO thread has to be running before its task runner is handed to the service, and the host
  // is connected before the service is bound.
  void SetUp() override {
    ASSERT_TRUE(io_thread_.Start());
    service_ = std::make_unique<GpuServiceImpl>(
        gpu::GPUInfo(), nullptr, io_thread_.task_runner(), gpu::GpuFeatureInfo(), preferences_,
        std::nullopt, std::nullopt, gfx::GpuExtraInfo(),
        base::BindOnce([](ExitCode) {}));
    service_->InitializeWithHost(host_.BindNewPipe(), gpu::GpuProcessActivityFlags(), nullptr,
                                 nullptr, nullptr, nullptr);
    // Called on the main thread, this hops to the IO thread, so the binding may complete after
    // SetUp returns. Requests sent before then wait in the pipe.
    service_->Bind(remote_.BindNewPipeAndPassReceiver());
    remote_.set_disconnect_handler(base::BindOnce([](bool* gone) { *gone = true; }, &disconnected_));
  }

  // The service goes while the IO thread and the task environment still stand, as its destructor
  // posts the closing of the receiver to that thread. For a test that has already dropped the
  // service this changes nothing.
  void TearDown() override { service_ = nullptr; }

  // Whether the main thread ran every request sent before: the IO thread passes them on in
  // order, and this one, answered last, goes through the main thread too.
  bool AllHandled() {
    bool answered = false;
    remote_->GetVideoMemoryUsageStats(base::BindOnce(
        [](bool* answered, wire::VideoMemoryUsageStats) { *answered = true; }, &answered));
    return RunUntil([&] { return answered; });
  }

  // Members are destroyed in reverse order: the remote goes before the service, then the host and
  // the IO thread, and the task environment outlasts them all. Keep that in mind when adding or
  // moving one.
  base::test::TaskEnvironment task_environment_;
  base::Thread io_thread_{"IO"};
  gpu::GpuPreferences preferences_;
  CountingGpuHost host_;
  std::unique_ptr<GpuServiceImpl> service_;
  weft::Remote<wire::GpuService> remote_;
  bool disconnected_ = false;
};

// Tests both sides of the limit: -1 is refused and 0 is the lowest id that gets a channel.
TEST_F(GpuServiceRequestsTest, AReservedClientIsRefusedAndAnOrdinaryOneGetsAChannel) {
  struct Reply {
    bool arrived = false;
    bool has_pipe = false;
  };
  Reply reserved, ordinary;
  auto record = [](Reply* reply, weft::ScopedMessagePipeHandle pipe, gpu::GPUInfo,
                   gpu::GpuFeatureInfo) {
    reply->arrived = true;
    reply->has_pipe = pipe.is_valid();
  };
  remote_->EstablishGpuChannel(-1, 0, false, false, base::BindOnce(record, &reserved));
  remote_->EstablishGpuChannel(0, 7, false, true, base::BindOnce(record, &ordinary));
  // The refusal comes straight from the IO thread and the other reply by way of the main thread,
  // so the test waits for both and assumes no order.
  ASSERT_TRUE(RunUntil([&] { return reserved.arrived && ordinary.arrived; }));
  EXPECT_FALSE(reserved.has_pipe);
  EXPECT_TRUE(ordinary.has_pipe);
  // Exactly one channel shows that the refused request left nothing behind.
  EXPECT_EQ(service_->gpu_channel_manager()->num_channels(), 1u);

  // Closing has no reply, so the channel count is polled until it drops.
  remote_->CloseChannel(0);
  EXPECT_TRUE(RunUntil([&] { return service_->gpu_channel_manager()->num_channels() == 0; }));
}

TEST_F(GpuServiceRequestsTest, WhileExitingAChannelRequestClosesTheConnectionWithoutReply) {
  // Called directly, since this is the main thread; the service is then already exiting when the
  // request reaches the IO thread.
  service_->MaybeExitOnContextLost();
  bool replied = false;
  remote_->EstablishGpuChannel(
      1, 0, false, false,
      base::BindOnce([](bool* replied, weft::ScopedMessagePipeHandle, gpu::GPUInfo,
                        gpu::GpuFeatureInfo) { *replied = true; },
                     &replied));
  // The disconnect is the one signal to wait for here, and the reply would have had to come before
  // it.
  ASSERT_TRUE(RunUntil([&] { return disconnected_; }));
  EXPECT_FALSE(replied);
  EXPECT_EQ(service_->gpu_channel_manager()->num_channels(), 0u);
}

TEST_F(GpuServiceRequestsTest, DestroyingTheServiceClosesTheConnection) {
  ASSERT_TRUE(RunUntil([&] { return remote_.is_connected(); }));
  // The destructor hands the closing to the IO thread, so the remote learns of it a little later
  // and the test has to wait.
  service_ = nullptr;
  EXPECT_TRUE(RunUntil([&] { return disconnected_; }));
}

TEST_F(GpuServiceRequestsTest, AnInvalidReceiverLeavesTheServiceUnbound) {
  // Takes the same route to the IO thread as SetUp's Bind and is queued behind it, so the
  // connection it drops is the one made there.
  service_->Bind(weft::PendingReceiver<wire::GpuService>());
  EXPECT_TRUE(RunUntil([&] { return disconnected_; }));
}

TEST_F(GpuServiceRequestsTest, ABufferIsCreatedCopiedIntoSharedMemoryAndDestroyed) {
  gfx::GpuMemoryBufferHandle buffer;
  bool created = false;
  // The id 5 and client 3 name the buffer, and the destroy request at the end has to repeat both.
  remote_->CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(5), gfx::Size(4, 4), gfx::BufferFormat::RGBA_8888,
      gfx::BufferUsage::GPU_READ_CPU_READ_WRITE, 3, gpu::kNullSurfaceHandle,
      base::BindOnce(
          [](gfx::GpuMemoryBufferHandle* out, bool* created, gfx::GpuMemoryBufferHandle handle) {
            *out = std::move(handle);
            *created = true;
          },
          &buffer, &created));
  ASSERT_TRUE(RunUntil([&] { return created; }));
  ASSERT_FALSE(buffer.is_null());
  {
    base::WritableSharedMemoryMapping pixels = buffer.region.Map();
    ASSERT_TRUE(pixels.IsValid());
    // 4 x 4 pixels of 4 bytes each make 64 bytes, so the whole buffer gets the pattern.
    std::memset(pixels.memory(), 0x5a, 64);
  }

  struct Case {
    size_t region_size;
    bool copied;
  };
  // 64 bytes hold the buffer exactly; 16 hold just one row of four pixels, and the copy has to
  // fail.
  for (const Case& c : {Case{64, true}, Case{16, false}}) {
    SCOPED_TRACE(c.region_size);
    base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(c.region_size);
    std::optional<bool> result;
    // Both handles are duplicated: the buffer is needed for the next round, and the test's own
    // region maps the same memory the service writes to.
    remote_->CopyGpuMemoryBuffer(
        buffer.Clone(), region.Duplicate(),
        base::BindOnce([](std::optional<bool>* out, bool success) { *out = success; }, &result));
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, c.copied);
    if (c.copied) {
      base::WritableSharedMemoryMapping copy = region.Map();
      // Byte 63 is the last one, so finding the pattern there shows that the copy reached the end.
      EXPECT_EQ(static_cast<const uint8_t*>(copy.memory())[63], 0x5a);
    }
  }

  gpu::GpuMemoryBufferFactory* factory =
      service_->gpu_channel_manager()->gpu_memory_buffer_factory();
  // The copies were made from clones of the handle and added no buffer, so the count is still the
  // one created.
  EXPECT_EQ(factory->num_buffers(), 1u);
  remote_->DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId(5), 3, gpu::SyncToken());
  EXPECT_TRUE(RunUntil([&] { return factory->num_buffers() == 0; }));
}

// Every request is answered, however wrong what it carries.
TEST_F(GpuServiceRequestsTest, EachCopyOfAWrongBufferIsAnsweredWithAFailure) {
  // With a stride of 16, 64 bytes make four rows, the same shape as a 4 x 4 buffer of 4-byte
  // pixels.
  const auto buffer_of = [](size_t bytes) {
    gfx::GpuMemoryBufferHandle handle(base::UnsafeSharedMemoryRegion::Create(bytes));
    handle.stride = 16;
    return handle;
  };
  struct Case {
    const char* what;
    gfx::GpuMemoryBufferHandle buffer;
    base::UnsafeSharedMemoryRegion region;
  };
  // Not const, because two entries are altered below and the requests move the handles out.
  Case cases[] = {
      {"no buffer", gfx::GpuMemoryBufferHandle(), base::UnsafeSharedMemoryRegion::Create(64)},
      {"a region smaller than the buffer", buffer_of(64),
       base::UnsafeSharedMemoryRegion::Create(16)},
      {"a buffer of another type", buffer_of(64), base::UnsafeSharedMemoryRegion::Create(64)},
      {"no buffer and a small region", gfx::GpuMemoryBufferHandle(),
       base::UnsafeSharedMemoryRegion::Create(1)},
      {"a shared-memory buffer without a region", buffer_of(64),
       base::UnsafeSharedMemoryRegion::Create(64)},
  };
  // These two entries are spoilt after being built, by position in the table: reordering the cases
  // means changing the indexes 2 and 4 as well.
  cases[2].buffer.type = gfx::EMPTY_BUFFER;
  cases[4].buffer.region = base::UnsafeSharedMemoryRegion();
  // Sized once before sending, as the callbacks hold pointers to the elements and growing the
  // vector would move them.
  std::vector<std::optional<bool>> results(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    remote_->CopyGpuMemoryBuffer(
        std::move(cases[i].buffer), std::move(cases[i].region),
        base::BindOnce([](std::optional<bool>* out, bool success) { *out = success; },
                       &results[i]));
  }
  EXPECT_TRUE(RunUntil([&] {
    return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
  }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Compared as an optional, so a missing answer is told apart from an answer of false.
    EXPECT_EQ(results[i], std::optional<bool>(false));
  }
  // Bad contents are reported in the reply and do not cost the browser its connection.
  EXPECT_FALSE(disconnected_);
}

// Each switch makes the main thread collect the GPU information again; a browser repeating
// itself must not keep that thread busy for as long as it likes.
TEST_F(GpuServiceRequestsTest, SwitchesTheMainThreadHasNotReachedAreHandledAsOne) {
  constexpr int kSwitches = 500;
  // This thread is the main thread, so no switch is handled while the loop sends. Handling starts
  // when AllHandled begins to wait.
  for (int i = 0; i < kSwitches; ++i) remote_->GpuSwitched(wire::GpuPreference::kDefault);
  ASSERT_TRUE(AllHandled());
  // The key serves as a marker in the host's record: the changes reported ahead of it are the ones
  // counted.
  service_->StoreShaderToDisk(0, "switched", "");
  const int reports = host_.GpuInfoChangesBefore("switched");
  EXPECT_GE(reports, 1);
  // Two are allowed because the main thread may take the first task while the IO thread is still
  // passing on the rest, which then post one more. Without merging there would be 500.
  EXPECT_LE(reports, 2);

  // A switch after those is handled again.
  remote_->GpuSwitched(wire::GpuPreference::kHighPerformance);
  ASSERT_TRUE(AllHandled());
  service_->StoreShaderToDisk(0, "again", "");
  // The count runs from the start of the test, so one further switch adds one to the earlier
  // number.
  EXPECT_EQ(host_.GpuInfoChangesBefore("again"), reports + 1);
}

// Listens to the process-wide switching manager for as long as it lives. The service notifies on
// its main thread, which is the test's, so the list needs no lock.
class HeuristicRecorder : public ui::GpuSwitchingObserver {
 public:
  HeuristicRecorder() { ui::GpuSwitchingManager::GetInstance()->AddObserver(this); }
  ~HeuristicRecorder() override { ui::GpuSwitchingManager::GetInstance()->RemoveObserver(this); }

  void OnGpuSwitched(gl::GpuPreference active_gpu_heuristic) override {
    heuristics.push_back(active_gpu_heuristic);
  }

  std::vector<gl::GpuPreference> heuristics;
};

TEST_F(GpuServiceRequestsTest, TheSwitchingManagerHearsTheLastHeuristicSent) {
  using wire::GpuPreference;
  const struct {
    const char* what;
    std::vector<GpuPreference> sent;
    gl::GpuPreference told;
  } cases[] = {
      {"one switch", {GpuPreference::kLowPower}, gl::GpuPreference::kLowPower},
      {"switches handled as one",
       {GpuPreference::kLowPower, GpuPreference::kDefault, GpuPreference::kHighPerformance},
       gl::GpuPreference::kHighPerformance},
      {"back to the default",
       {GpuPreference::kHighPerformance, GpuPreference::kDefault},
       gl::GpuPreference::kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so notifications from an earlier one are not in its list.
    HeuristicRecorder recorder;
    for (GpuPreference heuristic : c.sent) remote_->GpuSwitched(heuristic);
    // Every switch reaches the IO thread before the main thread (this one) runs any.
    io_thread_.FlushForTesting();
    ASSERT_TRUE(AllHandled());
    // The whole list is compared, so a second notification fails the test as a wrong value does.
    // In the second case the task was posted with kLowPower, but the main thread takes
    // kHighPerformance from the slot. In the third, kDefault wins because it came last.
    EXPECT_EQ(recorder.heuristics, std::vector<gl::GpuPreference>{c.told});
  }
}

TEST_F(GpuServiceRequestsTest, AReceiverBoundFromAnotherThreadIsServedOnTheIOThread) {
  // Drops the connection made in SetUp, which frees the receiver for the new pipe. It is posted to
  // the IO thread before the other thread starts, so the reset comes first.
  service_->Bind(weft::PendingReceiver<wire::GpuService>());
  weft::Remote<wire::GpuService> remote;
  base::Thread other("other");
  ASSERT_TRUE(other.Start());
  weft::PendingReceiver<wire::GpuService> receiver = remote.BindNewPipeAndPassReceiver();
  // Neither the main nor the IO thread, so Bind takes its branch that posts through the IO runner.
  // The unretained pointer holds because the service lives until TearDown.
  other.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(&GpuServiceImpl::Bind, base::Unretained(service_.get()),
                                std::move(receiver)));
  // Once this returns, Bind has run on the other thread and its task is in the IO thread's queue.
  other.FlushForTesting();
  std::atomic<bool> on_io{false};
  std::atomic<bool> woken{false};
  // Set before the request is sent, so the IO thread finds the closure in place when it handles
  // the request.
  service_->SetWakeUpGpuClosure(base::BindRepeating(
      [](std::atomic<bool>* on_io, std::atomic<bool>* woken,
         base::scoped_refptr<base::SingleThreadTaskRunner> io) {
        // Stored before woken, so once the waiting thread sees woken set, this result is there to
        // read.
        on_io->store(io->BelongsToCurrentThread());
        woken->store(true);
      },
      &on_io, &woken, io_thread_.task_runner()));
  remote->WakeUpGpu();
  ASSERT_TRUE(RunUntil([&] { return woken.load(); }));
  EXPECT_TRUE(on_io.load());
}

// Uses SetUp's own connection. WakeUpGpu makes no hop to the main thread, so the closure runs
// where the receiver is bound.
TEST_F(GpuServiceRequestsTest, TheWakeUpClosureRunsOnTheIOThreadAlone) {
  // Atomic because the closure writes the flags on the IO thread while this thread polls them.
  std::atomic<bool> woken{false};
  std::atomic<bool> on_io{false};
  auto io_runner = io_thread_.task_runner();
  service_->SetWakeUpGpuClosure(base::BindRepeating(
      [](std::atomic<bool>* woken, std::atomic<bool>* on_io,
         base::scoped_refptr<base::SingleThreadTaskRunner> io) {
        on_io->store(io->BelongsToCurrentThread());
        woken->store(true);
      },
      &woken, &on_io, io_runner));
  remote_->WakeUpGpu();
  ASSERT_TRUE(RunUntil([&] { return woken.load(); }));
  EXPECT_TRUE(on_io.load());
}

TEST_F(GpuServiceRequestsTest, VisibilityChangesReachTheCallbackOnTheMainThread) {
  // A plain vector is enough, as the callback runs on the main thread, the one that reads it here.
  std::vector<bool> seen;
  service_->SetVisibilityChangedCallback(
      base::BindRepeating([](std::vector<bool>* seen, bool visible) { seen->push_back(visible); },
                          &seen));
  remote_->OnBackgrounded();
  remote_->OnForegrounded();
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }));
  // Both requests pass through the main queue in the order sent, hence hidden first and visible
  // second.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  // The callback ran twice and the count still stands at 0, since OnVisibilityChanged returns
  // before counting when the preference is off.
  EXPECT_EQ(service_->gpu_info().visibility_callback_call_count, 0u)
      << "counting is off in the preferences";
}

TEST_F(GpuServiceRequestsTest, InformationRequestsAreAnswered) {
  bool stats_arrived = false, peak_arrived = false, hdr_arrived = false, dawn_arrived = false;
  // The number 9 has to match the one in GetPeakMemoryUsage below. The start has no reply, but it
  // is ahead of that read in the main thread's queue.
  remote_->StartPeakMemoryMonitor(9);
  remote_->GetVideoMemoryUsageStats(base::BindOnce(
      [](bool* arrived, wire::VideoMemoryUsageStats stats) {
        *arrived = true;
        EXPECT_EQ(stats.bytes_allocated, 0u);
      },
      &stats_arrived));
  remote_->GetPeakMemoryUsage(
      9, base::BindOnce([](bool* arrived, uint64_t peak,
                           std::map<wire::GpuPeakMemoryAllocationSource, uint64_t>) {
        *arrived = true;
        EXPECT_EQ(peak, 0u);
      },
                        &peak_arrived));
  // The answer depends on the machine, so the test looks at its arrival and not at its value.
  remote_->RequestHDRStatus(base::BindOnce([](bool* arrived, bool) { *arrived = true; },
                                           &hdr_arrived));
  // The flag is set before the checks because a failed ASSERT returns from the lambda at once, and
  // the wait below would otherwise not end by itself.
  remote_->GetDawnInfo(base::BindOnce(
      [](bool* arrived, std::vector<std::string> info) {
        *arrived = true;
        // The WebGPU library's one adapter: OpenGL ES on the CPU rasteriser, which does not
        // tell its kind.
        ASSERT_EQ(info.size(), 2u);
        EXPECT_EQ(info[0], "Unknown OpenGLES backend");
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix; what follows the name may vary.
        EXPECT_EQ(info[1].rfind("llvmpipe", 0), 0u) << info[1];
        EXPECT_NE(info[1].find(" - OpenGL version OpenGL ES 3."), std::string::npos) << info[1];
      },
      &dawn_arrived));
  EXPECT_TRUE(RunUntil([&] { return stats_arrived && peak_arrived && hdr_arrived && dawn_arrived; }));
}

// The browser's DirectComposition surfaces are kept in the process's registry under the token
// it is answered with, until it drops them.
TEST_F(GpuServiceRequestsTest, SurfaceRegistrationKeepsAndDropsTheSurface) {
  gl::DCOMPSurfaceRegistry* registry = gl::DCOMPSurfaceRegistry::GetInstance();
  // The registry is shared by the whole process, so the counts are compared with this one and not
  // with zero.
  const size_t kept_before = registry->size();
  // An event descriptor stands in for a surface, as the registry needs no more than a valid
  // descriptor. It is handed over with the request, so the test does not close it.
  const int surface_fd = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(surface_fd, 0);
  std::optional<base::UnguessableToken> token;
  remote_->RegisterDCOMPSurfaceHandle(
      weft::PlatformHandle(surface_fd),
      base::BindOnce([](std::optional<base::UnguessableToken>* token,
                        std::optional<base::UnguessableToken> answer) { *token = answer; },
                     &token));
  ASSERT_TRUE(RunUntil([&] { return token.has_value(); }));
  EXPECT_EQ(registry->size(), kept_before + 1);
  remote_->UnregisterDCOMPSurfaceHandle(*token);
  // Unregistering has no reply, so the registry's size is polled.
  ASSERT_TRUE(RunUntil([&] { return registry->size() == kept_before; }));
  // Asks by the token itself, since the size alone would not show which entry was dropped.
  EXPECT_FALSE(registry->TakeDCOMPSurfaceHandle(*token).is_valid());
}

// The encoder provider is bound and answers; with no encoder here it offers no profile.
TEST_F(GpuServiceRequestsTest, EncoderProviderIsBoundAndOffersNoProfile) {
  weft::Remote<media::wire::VideoEncodeAcceleratorProvider> provider;
  // The request carries an untyped pipe, so the receiver gives up its type here and the service
  // puts it back on the other side.
  remote_->CreateVideoEncodeAcceleratorProvider(
      provider.BindNewPipeAndPassReceiver().PassPipe());
  bool provider_gone = false;
  // Lets the wait below end if the provider's pipe is closed instead of answered, and the next
  // assertion then tells the two apart.
  provider.set_disconnect_handler(
      base::BindOnce([](bool* gone) { *gone = true; }, &provider_gone));
  std::optional<std::vector<media::wire::VideoEncodeAcceleratorSupportedProfile>> profiles;
  provider->GetVideoEncodeAcceleratorSupportedProfiles(base::BindOnce(
      [](std::optional<std::vector<media::wire::VideoEncodeAcceleratorSupportedProfile>>* out,
         std::vector<media::wire::VideoEncodeAcceleratorSupportedProfile> answer) {
        *out = std::move(answer);
      },
      &profiles));
  ASSERT_TRUE(RunUntil([&] { return profiles.has_value() || provider_gone; }));
  ASSERT_TRUE(profiles.has_value()) << "the provider's pipe was closed";
  // An empty list is an answer, whereas the optional without a value would mean that none came.
  EXPECT_TRUE(profiles->empty());
  EXPECT_FALSE(provider_gone);
  EXPECT_FALSE(disconnected_);
}

TEST_F(GpuServiceRequestsTest, RequestsWaitingForTheMainThreadAreDroppedWithTheService) {
  bool replied = false;
  // Covers both ways of posting: this request goes to a separate main-thread method with a wrapped
  // callback, the next two post themselves. Those two have no reply, so what they show is that
  // running the queue after the service has gone does not reach it.
  remote_->GetVideoMemoryUsageStats(base::BindOnce(
      [](bool* replied, wire::VideoMemoryUsageStats) { *replied = true; }, &replied));
  remote_->LoadedShader(0, "key", wire::ByteString{{'a'}});
  remote_->DisplayAdded();
  // Let the IO thread post them; the main thread has not run them yet.
  io_thread_.FlushForTesting();
  service_ = nullptr;
  // Runs what was left in the main queue. The three tasks are bound to a weak pointer that no
  // longer points to a service, so they do nothing.
  base::RunLoop().RunUntilIdle();
  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace loom
