/*
 * Tests the service with a real IO thread and thread pool, while the test's thread acts as the GPU
 * main thread. Collector overrides replace the real GPU queries, record where they run and can
 * hold a collection back. Some tests call the service directly on the IO thread, to see where
 * replies run or die; others go through the remote, as a client would. Since the main thread runs
 * tasks only when a test pumps it, a request can be kept queued there for as long as a test needs.
 */
#include "loom/service/gl/info_collection_gpu_service_impl.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/run_until.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/gpu/config/gpu_support_collector.h"
#include "platform/weft/remote.h"

namespace loom {
namespace {

using base::test::RunUntil;

// Builds the same values at each call, so a reply can be compared with a fresh copy.
gpu::DevicePerfInfo Perf() {
  gpu::DevicePerfInfo perf;
  perf.total_physical_memory_mb = 4096;
  perf.hardware_concurrency = 6;
  perf.d3d11_feature_level = 0xb000;
  perf.has_discrete_gpu = true;
  return perf;
}

// The test's thread is the GPU main thread; the IO thread and the thread pool are real. The
// browser's remote lives on the main thread too.
class InfoCollectionGpuServiceImplTest : public testing::Test {
 public:
  void SetUp() override {
    // Started first, because the service's constructor posts the binding of its receiver to this
    // thread.
    ASSERT_TRUE(io_thread_.Start());
    device_.vendor_id = 0x10de;
    device_.device_id = 0x1eb8;
    service_ = std::make_unique<InfoCollectionGpuServiceImpl>(
        task_environment_.GetMainThreadTaskRunner(), io_thread_.task_runner(), Perf(), device_,
        remote_.BindNewPipeAndPassReceiver());
  }

  void TearDown() override {
    // The embedder's order: the IO thread outlives the service.
    service_ = nullptr;
    io_thread_.Stop();
    // The overrides are not part of the fixture and may hold pointers to a test's locals, so they
    // are cleared before the next test.
    gpu::SetDxDiagnosticsForTesting({});
    gpu::SetGpuSupportedD3D12VersionForTesting(0, 0);
    gpu::SetGpuSupportedVulkanVersionForTesting({});
  }

  bool OnIO() const { return io_thread_.task_runner()->BelongsToCurrentThread(); }

  base::test::TaskEnvironment task_environment_;
  base::Thread io_thread_{"IO"};
  gpu::GPUInfo::GPUDevice device_;
  weft::Remote<wire::InfoCollectionGpuService> remote_;
  std::unique_ptr<InfoCollectionGpuServiceImpl> service_;
};

TEST_F(InfoCollectionGpuServiceImplTest, EachRequestIsCollectedWhereItBelongsAndAnsweredOnIO) {
  // Both start at true and are expected to be false, so an override that is not called fails the
  // test. The flag for Vulkan below starts at false for the same reason.
  std::atomic<bool> diagnostics_on_main{true};
  std::atomic<bool> diagnostics_on_io{true};
  gpu::SetDxDiagnosticsForTesting(base::BindRepeating(
      [](InfoCollectionGpuServiceImplTest* test, std::atomic<bool>* on_main,
         std::atomic<bool>* on_io, gpu::DxDiagNode* node) {
        *on_main = test->task_environment_.GetMainThreadTaskRunner()->BelongsToCurrentThread();
        *on_io = test->OnIO();
        node->values["Driver"] = "2.0";
        return true;
      },
      this, &diagnostics_on_main, &diagnostics_on_io));
  std::atomic<bool> vulkan_on_main{false};
  gpu::SetGpuSupportedVulkanVersionForTesting(base::BindRepeating(
      [](InfoCollectionGpuServiceImplTest* test, std::atomic<bool>* on_main,
         const gpu::GPUInfo::GPUDevice& device) -> uint32_t {
        *on_main = test->task_environment_.GetMainThreadTaskRunner()->BelongsToCurrentThread();
        // Gives the expected version just for the fixture's device, so the check of the reply also
        // proves that the right device was passed on.
        return device == test->device_ ? 0x403000 : 1;
      },
      this, &vulkan_on_main));
  gpu::SetGpuSupportedD3D12VersionForTesting(0xc100, 0x66);

  // Called on IO as the stub would, so that the replies' thread can be seen.
  struct Replies {
    // Each reply stores its results first and raises this last. Being atomic, it lets the main
    // thread read the plain fields below once it sees 3.
    std::atomic<int> count{0};
    std::atomic<bool> all_on_io{true};
    std::optional<gpu::DxDiagNode> node;
    uint32_t first = 0, second = 0, vulkan = 0;
    gpu::DevicePerfInfo perf;
  } replies;
  io_thread_.task_runner()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](InfoCollectionGpuServiceImplTest* test, InfoCollectionGpuServiceImpl* service,
             Replies* replies) {
            service->RequestDxDiagNodeInfo(base::BindOnce(
                [](InfoCollectionGpuServiceImplTest* test, Replies* replies,
                   gpu::DxDiagNode node) {
                  // Combined with the earlier value, so one reply on a wrong thread is not hidden
                  // by a later one on the right thread.
                  replies->all_on_io = replies->all_on_io && test->OnIO();
                  replies->node = std::move(node);
                  ++replies->count;
                },
                test, replies));
            service->GetGpuSupportedDx12VersionAndDevicePerfInfo(base::BindOnce(
                [](InfoCollectionGpuServiceImplTest* test, Replies* replies, uint32_t first,
                   uint32_t second, gpu::DevicePerfInfo perf) {
                  replies->all_on_io = replies->all_on_io && test->OnIO();
                  replies->first = first;
                  replies->second = second;
                  replies->perf = perf;
                  ++replies->count;
                },
                test, replies));
            service->GetGpuSupportedVulkanVersionInfo(base::BindOnce(
                [](InfoCollectionGpuServiceImplTest* test, Replies* replies, uint32_t version) {
                  replies->all_on_io = replies->all_on_io && test->OnIO();
                  replies->vulkan = version;
                  ++replies->count;
                },
                test, replies));
          },
          this, service_.get(), &replies));
  // Pumping matters here: the requests need the main thread to run their second halves.
  ASSERT_TRUE(RunUntil([&] { return replies.count == 3; }));
  // Lets the IO thread finish what it has queued, so a reply sent twice would push the count past
  // 3.
  io_thread_.FlushForTesting();
  EXPECT_EQ(replies.count, 3);
  EXPECT_TRUE(replies.all_on_io);
  EXPECT_FALSE(diagnostics_on_main);
  EXPECT_FALSE(diagnostics_on_io);
  EXPECT_TRUE(vulkan_on_main);
  ASSERT_TRUE(replies.node);
  EXPECT_EQ(replies.node->values.at("Driver"), "2.0");
  EXPECT_EQ(replies.first, 0xc100u);
  EXPECT_EQ(replies.second, 0x66u);
  EXPECT_EQ(replies.perf, Perf());
  EXPECT_EQ(replies.vulkan, 0x403000u);
}

// Over the pipe: the version answers come while the diagnostics are still being collected, and
// a failed collection still answers with what it found.
TEST_F(InfoCollectionGpuServiceImplTest, VersionsDoNotWaitForTheDiagnostics) {
  // Holds the diagnostics on their own thread until the version answers are in. If they ran on the
  // main thread, this wait would block the other answers.
  base::WaitableEvent release;
  gpu::SetDxDiagnosticsForTesting(base::BindRepeating(
      [](base::WaitableEvent* release, gpu::DxDiagNode* node) {
        node->values["Partial"] = "yes";
        EXPECT_TRUE(release->TimedWait(base::test::kThreadTimeout));
        // Reports failure after filling in a value, which must reach the client all the same.
        return false;
      },
      &release));
  // Plain ints will do: the remote lives on the main thread, so its replies run there.
  int node_replies = 0, dx12_replies = 0, vulkan_replies = 0;
  gpu::DxDiagNode node;
  gpu::DevicePerfInfo perf;
  remote_->RequestDxDiagNodeInfo(base::BindOnce(
      [](int* replies, gpu::DxDiagNode* out, gpu::DxDiagNode node) {
        ++*replies;
        *out = std::move(node);
      },
      &node_replies, &node));
  remote_->GetGpuSupportedDx12VersionAndDevicePerfInfo(base::BindOnce(
      [](int* replies, gpu::DevicePerfInfo* out, uint32_t, uint32_t, gpu::DevicePerfInfo perf) {
        ++*replies;
        *out = perf;
      },
      &dx12_replies, &perf));
  remote_->GetGpuSupportedVulkanVersionInfo(
      base::BindOnce([](int* replies, uint32_t) { ++*replies; }, &vulkan_replies));
  ASSERT_TRUE(RunUntil([&] { return dx12_replies == 1 && vulkan_replies == 1; }));
  // The collection cannot have finished, as `release` is not signaled yet.
  EXPECT_EQ(node_replies, 0);
  EXPECT_EQ(perf, Perf());

  release.Signal();
  ASSERT_TRUE(RunUntil([&] { return node_replies == 1; }));
  EXPECT_EQ(node.values.at("Partial"), "yes");
  EXPECT_TRUE(node.children.empty());
  // Gives a surplus reply the chance to arrive before the total is checked.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(dx12_replies + vulkan_replies + node_replies, 3);
}

TEST_F(InfoCollectionGpuServiceImplTest, AnInvalidReceiverLeavesTheServiceUnbound) {
  // A second service beside the fixture's. As a local it is destroyed before TearDown stops the IO
  // thread, which its destructor waits for.
  InfoCollectionGpuServiceImpl unbound(task_environment_.GetMainThreadTaskRunner(),
                                       io_thread_.task_runner(), Perf(), device_,
                                       weft::PendingReceiver<wire::InfoCollectionGpuService>());
  // Makes sure BindOnIO has run with the invalid receiver before the test goes on.
  io_thread_.FlushForTesting();
  // The bound one still answers.
  bool answered = false;
  remote_->GetGpuSupportedVulkanVersionInfo(
      base::BindOnce([](bool* answered, uint32_t) { *answered = true; }, &answered));
  EXPECT_TRUE(RunUntil([&] { return answered; }));
}

// Records on which thread it goes.
struct DestroyedOn {
  explicit DestroyedOn(base::scoped_refptr<base::SingleThreadTaskRunner> io, std::atomic<int>* out)
      : io(std::move(io)), out(out) {}
  // Clears the source's `out`, so that of the many copies a bind moves through, just the last
  // holder records its end.
  DestroyedOn(DestroyedOn&& other) noexcept : io(std::move(other.io)), out(other.out) {
    other.out = nullptr;
  }
  ~DestroyedOn() {
    // 1 stands for the IO thread and 2 for another; the test's starting 0 means not destroyed yet.
    if (out) *out = io->BelongsToCurrentThread() ? 1 : 2;
  }
  base::scoped_refptr<base::SingleThreadTaskRunner> io;
  std::atomic<int>* out;
};

TEST_F(InfoCollectionGpuServiceImplTest, ARequestStillQueuedForTheMainThreadDiesWithTheService) {
  std::atomic<bool> collected{false};
  gpu::SetGpuSupportedVulkanVersionForTesting(base::BindRepeating(
      [](std::atomic<bool>* collected, const gpu::GPUInfo::GPUDevice&) -> uint32_t {
        *collected = true;
        return 1;
      },
      &collected));
  std::atomic<int> reply_destroyed{0};
  bool replied = false;
  io_thread_.task_runner()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](InfoCollectionGpuServiceImpl* service, DestroyedOn guard, bool* replied) {
            // The guard is bound into the reply, so it shows where an unsent reply is destroyed.
            service->GetGpuSupportedVulkanVersionInfo(base::BindOnce(
                [](DestroyedOn, bool* replied, uint32_t) { *replied = true; }, std::move(guard),
                replied));
          },
          service_.get(), DestroyedOn(io_thread_.task_runner(), &reply_destroyed), &replied));
  // The request now waits on the main thread, which runs nothing before the service goes.
  io_thread_.FlushForTesting();
  service_ = nullptr;
  // Runs the queued request, whose weak pointer is dead by now, so it is dropped. The reply's
  // destruction may be posted to the IO thread from here, hence the flush that follows.
  base::RunLoop().RunUntilIdle();
  io_thread_.FlushForTesting();
  EXPECT_FALSE(collected);
  EXPECT_FALSE(replied);
  EXPECT_EQ(reply_destroyed, 1) << "the unsent reply goes on the IO thread";
  // The destructor closed the receiver, and the remote learns of it through a task on this thread,
  // so the test pumps until it does.
  EXPECT_TRUE(RunUntil([&] { return !remote_.is_connected(); }));
}

}  // namespace
}  // namespace loom
