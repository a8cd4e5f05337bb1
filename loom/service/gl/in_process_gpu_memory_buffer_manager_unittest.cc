/*
 * Checks when the buffer manager frees what it allocated, by counting the buffers left in the
 * factory and the dumps the manager reports. The fixture plays both sides: it makes buffers
 * through the manager and owns the sync point stream whose releases stand for GPU progress. A test
 * drops a buffer, perhaps on another thread or with a destruction token set, then pumps the main
 * thread's tasks to see whether the count falls at once, after a hop or after a release. Where
 * RunUntilIdle is called, or left out, is therefore part of what is checked.
 */
#include "loom/service/gl/in_process_gpu_memory_buffer_manager.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/base/trace_event/memory_dump_manager.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"

namespace loom {
namespace {

constexpr gpu::CommandBufferNamespace kNamespace = gpu::CommandBufferNamespace::kInProcess;
constexpr base::TimeDelta kManagerTimeout = base::test::kThreadTimeout;

// The manager is made on the test's own thread, so whatever it posts back to itself stays queued
// until a test pumps the task environment.
class InProcessGpuMemoryBufferManagerTest : public testing::Test {
 protected:
  InProcessGpuMemoryBufferManagerTest() {
    sequence_ = sync_point_manager_.CreateSyncPointOrderData();
    // Work queued on the releasing sequence, so waits on its tokens are taken.
    sync_point_manager_.GenerateUnprocessedOrderNumber(sequence_);
    // Token() builds its tokens from this stream's namespace and command buffer id, so releasing a
    // fence here is what satisfies them.
    stream_ = sync_point_manager_.CreateSyncPointClientState(
        kNamespace, gpu::CommandBufferId::FromUnsafeValue(1), sequence_);
    manager_ = std::make_unique<InProcessGpuMemoryBufferManager>(&factory_, &sync_point_manager_);
  }
  ~InProcessGpuMemoryBufferManagerTest() override {
    // The manager holds plain pointers to the factory and the sync point manager, so it goes
    // first. The stream follows, before the order data of the sequence it was created on.
    manager_.reset();
    stream_->Destroy();
    sync_point_manager_.DestroySyncPointOrderData(sequence_);
  }

  // Goes through the manager rather than the factory, so the buffer takes the next id and shows up
  // in the dumps.
  std::unique_ptr<gfx::GpuMemoryBuffer> Allocate() {
    return manager_->CreateGpuMemoryBuffer(gfx::Size(8, 4), gfx::BufferFormat::RGBA_8888,
                                           gfx::BufferUsage::SCANOUT, nullptr, nullptr);
  }
  // A token passes once the stream has released its number or a higher one: after a release of 3,
  // Token(2) has passed.
  gpu::SyncToken Token(uint64_t release) const {
    return gpu::SyncToken(kNamespace, stream_->command_buffer_id(), release);
  }
  // Drops `buffer` on `thread`; false when that did not happen in time.
  [[nodiscard]] static bool DestroyOn(base::Thread& thread,
                                      std::unique_ptr<gfx::GpuMemoryBuffer> buffer) {
    // The lambda has nothing to do: the buffer is moved into the task and dies with it on that
    // thread.
    return base::test::RunOn(
        thread.task_runner().get(),
        base::BindOnce([](std::unique_ptr<gfx::GpuMemoryBuffer>) {}, std::move(buffer)),
        kManagerTimeout);
  }
  // The buffer dumps the manager reports, by name.
  std::vector<std::string> DumpedBuffers() {
    base::trace_event::ProcessMemoryDump pmd{base::trace_event::MemoryDumpArgs()};
    // An EXPECT, since a fatal assertion cannot be used in a method that returns a value.
    EXPECT_TRUE(manager_->OnMemoryDump(base::trace_event::MemoryDumpArgs(), &pmd));
    std::vector<std::string> names;
    for (const auto& [name, dump] : pmd.allocator_dumps()) {
      // Shared-memory edges add global dumps of their own.
      if (name.starts_with("gpumemorybuffer/"))
        names.push_back(name);
    }
    return names;
  }

  base::test::TaskEnvironment task_environment_;
  gpu::GpuMemoryBufferFactory factory_;
  gpu::SyncPointManager sync_point_manager_;
  gpu::SequenceId sequence_;
  base::scoped_refptr<gpu::SyncPointClientState> stream_;
  std::unique_ptr<InProcessGpuMemoryBufferManager> manager_;
};

TEST_F(InProcessGpuMemoryBufferManagerTest, RegistersAsDumpProvider) {
  EXPECT_TRUE(base::trace_event::MemoryDumpManager::GetInstance()->IsDumpProviderRegistered(
      manager_.get(), "InProcessGpuMemoryBufferManager"));
  // Kept as a key for the lookup after the reset; it dangles by then and must not be followed.
  InProcessGpuMemoryBufferManager* const manager = manager_.get();
  manager_.reset();
  EXPECT_FALSE(base::trace_event::MemoryDumpManager::GetInstance()->IsDumpProviderRegistered(
      manager, "InProcessGpuMemoryBufferManager"));
}

TEST_F(InProcessGpuMemoryBufferManagerTest, FreeingOneBufferKeepsTheOther) {
  auto first = Allocate();
  auto second = Allocate();
  ASSERT_TRUE(first && second);
  // The manager's id counter starts at 1.
  EXPECT_EQ(first->GetId().id, 1);
  EXPECT_EQ(second->GetId().id, 2);
  EXPECT_EQ(factory_.num_buffers(), 2u);

  first.reset();  // No token: nothing to wait for.
  EXPECT_EQ(factory_.num_buffers(), 1u);
  // The name joins the manager's client id, -1, with the id of the buffer that is left.
  EXPECT_EQ(DumpedBuffers(), std::vector<std::string>{"gpumemorybuffer/client_-1/buffer_2"});
}

TEST_F(InProcessGpuMemoryBufferManagerTest, BufferWaitsForItsDestructionToken) {
  auto buffer = Allocate();
  ASSERT_TRUE(buffer);
  manager_->SetDestructionSyncToken(buffer.get(), Token(1));
  buffer.reset();
  // Drains the queue first, so a buffer that still counts is one held by its token and not one
  // whose freeing is merely waiting to run.
  task_environment_.RunUntilIdle();
  EXPECT_EQ(factory_.num_buffers(), 1u);
  EXPECT_EQ(DumpedBuffers().size(), 1u);

  stream_->ReleaseFenceSync(1);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(factory_.num_buffers(), 0u);
  EXPECT_TRUE(DumpedBuffers().empty());
}

TEST_F(InProcessGpuMemoryBufferManagerTest, ReleasedTokenFreesAtOnce) {
  // Releasing 3 covers 2 as well, so the token below has passed before the buffer is dropped.
  stream_->ReleaseFenceSync(3);
  auto buffer = Allocate();
  manager_->SetDestructionSyncToken(buffer.get(), Token(2));
  buffer.reset();
  // Nothing is pumped before this: with the token passed and the buffer dropped on the manager's
  // thread, the freeing is done when reset() returns.
  EXPECT_EQ(factory_.num_buffers(), 0u);
}

TEST_F(InProcessGpuMemoryBufferManagerTest, IdsAreNeverReused) {
  Allocate().reset();
  // Id 1 is free again by now, yet the counter moves on to 2.
  auto next = Allocate();
  EXPECT_EQ(next->GetId().id, 2);
}

TEST_F(InProcessGpuMemoryBufferManagerTest, FailedAllocationRecordsNothing) {
  auto buffer = manager_->CreateGpuMemoryBuffer(gfx::Size(0, 0), gfx::BufferFormat::RGBA_8888,
                                                gfx::BufferUsage::SCANOUT, nullptr, nullptr);
  // A 0x0 request yields null, and a record kept for it would make the dumps list a buffer that
  // does not exist.
  EXPECT_EQ(buffer, nullptr);
  EXPECT_TRUE(DumpedBuffers().empty());
}

TEST_F(InProcessGpuMemoryBufferManagerTest, CopiesAreRefused) {
  // Both start at the opposite of the expected value, so a callback that is skipped, or run with
  // true, fails the test.
  bool called = false;
  bool result = true;
  manager_->CopyGpuMemoryBufferAsync(gfx::GpuMemoryBufferHandle(),
                                     base::UnsafeSharedMemoryRegion(),
                                     base::BindOnce(
                                         [](bool* called, bool* result, bool success) {
                                           *called = true;
                                           *result = success;
                                         },
                                         &called, &result));
  // Checked without pumping: the refusal is delivered before the call returns.
  EXPECT_TRUE(called);
  EXPECT_FALSE(result);
  EXPECT_FALSE(manager_->CopyGpuMemoryBufferSync(gfx::GpuMemoryBufferHandle(),
                                                 base::UnsafeSharedMemoryRegion()));
}

TEST_F(InProcessGpuMemoryBufferManagerTest, DestructionOnAnotherThreadHopsBack) {
  auto buffer = Allocate();
  ASSERT_TRUE(buffer);
  base::Thread thread("BufferOwner");
  ASSERT_TRUE(thread.Start());
  // Once this succeeds the object is gone, but its freeing waits as a task for the manager's
  // thread, hence one buffer below and none after the pump.
  ASSERT_TRUE(DestroyOn(thread, std::move(buffer)));
  thread.Stop();
  EXPECT_EQ(factory_.num_buffers(), 1u) << "freed on the manager's thread only";
  task_environment_.RunUntilIdle();
  EXPECT_EQ(factory_.num_buffers(), 0u);
}

TEST_F(InProcessGpuMemoryBufferManagerTest, AGpuReleasedTokenFreesOnTheManagersThread) {
  auto buffer = Allocate();
  ASSERT_TRUE(buffer);
  manager_->SetDestructionSyncToken(buffer.get(), Token(1));
  base::Thread owner("BufferOwner");
  base::Thread gpu("Gpu");
  ASSERT_TRUE(owner.Start());
  ASSERT_TRUE(gpu.Start());
  ASSERT_TRUE(DestroyOn(owner, std::move(buffer)));
  // The destruction reaches the manager's thread, which then waits for the token.
  task_environment_.RunUntilIdle();
  EXPECT_EQ(factory_.num_buffers(), 1u) << "held back until the GPU is done with it";

  // Unretained holds because the fixture keeps a reference to the stream while RunOn waits for the
  // release.
  ASSERT_TRUE(base::test::RunOn(gpu.task_runner().get(),
                                base::BindOnce(&gpu::SyncPointClientState::ReleaseFenceSync,
                                               base::Unretained(stream_.get()), uint64_t{1}),
                                kManagerTimeout));
  gpu.Stop();
  owner.Stop();
  // With both threads stopped, the count of 1 does not depend on timing: the release has happened
  // and the freeing is queued here.
  EXPECT_EQ(factory_.num_buffers(), 1u) << "freed on the manager's thread only";
  task_environment_.RunUntilIdle();
  EXPECT_EQ(factory_.num_buffers(), 0u);
  EXPECT_TRUE(DumpedBuffers().empty());
}

// Clients make their buffers on threads of their own, at the same time.
TEST_F(InProcessGpuMemoryBufferManagerTest, BuffersMadeOnManyThreadsAtOnceGetTheirOwnIds) {
  constexpr int kMakers = 4;
  constexpr int kBuffersEach = 50;
  std::vector<std::unique_ptr<base::Thread>> makers;
  // Sized up front, so the pointers to its elements given to the makers stay valid. Each maker
  // fills its own vector and needs no lock for it.
  std::vector<std::vector<std::unique_ptr<gfx::GpuMemoryBuffer>>> made(kMakers);
  std::vector<std::unique_ptr<base::WaitableEvent>> done;
  // Holds the makers back until every thread has started, so that their allocations overlap. One
  // Signal has to let four waiters through.
  base::WaitableEvent go;
  for (int i = 0; i < kMakers; ++i) {
    makers.push_back(std::make_unique<base::Thread>("Maker" + std::to_string(i)));
    done.push_back(std::make_unique<base::WaitableEvent>());
    ASSERT_TRUE(makers.back()->Start());
    ASSERT_TRUE(makers.back()->task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](InProcessGpuMemoryBufferManager* manager, base::WaitableEvent* go,
                          std::vector<std::unique_ptr<gfx::GpuMemoryBuffer>>* buffers,
                          base::WaitableEvent* finished) {
                         if (go->TimedWait(kManagerTimeout)) {
                           for (int n = 0; n < kBuffersEach; ++n) {
                             buffers->push_back(manager->CreateGpuMemoryBuffer(
                                 gfx::Size(4, 4), gfx::BufferFormat::RGBA_8888,
                                 gfx::BufferUsage::SCANOUT, nullptr, nullptr));
                           }
                         }
                         // Signaled even when the wait for `go` timed out; the missing buffers
                         // then show in the id count.
                         finished->Signal();
                       },
                       manager_.get(), &go, &made[i], done.back().get())));
  }
  go.Signal();
  for (auto& finished : done) ASSERT_TRUE(finished->TimedWait(kManagerTimeout));
  for (auto& maker : makers) maker->Stop();

  std::set<int> ids;
  for (const auto& buffers : made) {
    for (const auto& buffer : buffers) {
      ASSERT_TRUE(buffer);
      ids.insert(buffer->GetId().id);
    }
  }
  // 4 makers with 50 buffers each give 200 distinct ids; an id handed out twice would shrink the
  // set.
  EXPECT_EQ(ids.size(), static_cast<size_t>(kMakers * kBuffersEach));
  EXPECT_EQ(factory_.num_buffers(), ids.size());
  EXPECT_EQ(DumpedBuffers().size(), ids.size());
  // Dropped on the manager's thread and without tokens, so the counts fall without a pump.
  made.clear();
  EXPECT_EQ(factory_.num_buffers(), 0u);
  EXPECT_TRUE(DumpedBuffers().empty());
}

TEST_F(InProcessGpuMemoryBufferManagerTest, BufferOutlivingTheManagerIsLeftAlone) {
  auto buffer = Allocate();
  manager_.reset();
  buffer.reset();
  task_environment_.RunUntilIdle();
  // Neither the manager's destructor nor the buffer's later death frees it, so the factory still
  // counts 1.
  EXPECT_EQ(factory_.num_buffers(), 1u);
}

}  // namespace
}  // namespace loom
