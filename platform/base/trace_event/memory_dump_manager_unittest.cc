/*
 * Tests the dump path from registration to the finished ProcessMemoryDump, using a provider that
 * reports one shared bitmap. The fixture works on the process-wide manager and so has to
 * unregister its provider; the later tests exercise edges, shared dumps and guids directly,
 * without the manager.
 */
#include "platform/base/trace_event/memory_dump_manager.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/memory_dump_provider.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/base/unguessable_token.h"

namespace base::trace_event {
namespace {

// Reports a local dump of 4096 bytes and an ownership edge from it to the shared memory named by
// its token.
class SharedBitmapProvider : public MemoryDumpProvider {
 public:
  bool OnMemoryDump(const MemoryDumpArgs& args, ProcessMemoryDump* pmd) override {
    last_level = args.level_of_detail;
    MemoryAllocatorDump* dump = pmd->CreateAllocatorDump("sharedbitmap/0A0B");
    // Null means the name is already in pmd, which is how the second dump in the first test comes
    // to fail.
    if (!dump) return false;
    dump->AddScalar(MemoryAllocatorDump::kNameSize, MemoryAllocatorDump::kUnitsBytes, 4096);
    pmd->CreateSharedMemoryOwnershipEdge(dump->guid(), token, 0);
    return true;
  }

  UnguessableToken token = UnguessableToken::Create();
  // Starts at a level the first test does not request, so reading kBackground later shows that the
  // arguments reached the provider.
  MemoryDumpLevelOfDetail last_level = MemoryDumpLevelOfDetail::kDetailed;
};

class MemoryDumpManagerTest : public testing::Test {
 protected:
  // The manager outlives the fixture, so a registration left behind would point at a destroyed
  // provider_.
  void TearDown() override { manager_->UnregisterDumpProvider(&provider_); }

  test::TaskEnvironment task_environment_;
  MemoryDumpManager* manager_ = MemoryDumpManager::GetInstance();
  SharedBitmapProvider provider_;
};

TEST_F(MemoryDumpManagerTest, RegisteredProviderReportsIntoTheDump) {
  // The runner belongs to the test's own thread, so CreateProcessDump asks the provider instead of
  // skipping it.
  manager_->RegisterDumpProvider(&provider_, "ServerSharedBitmapManager",
                                 ThreadTaskRunnerHandle::Get());
  EXPECT_TRUE(manager_->IsDumpProviderRegistered(&provider_, "ServerSharedBitmapManager"));
  EXPECT_NE(manager_->GetTracingProcessId(), MemoryDumpManager::kInvalidTracingProcessId);

  MemoryDumpArgs args{MemoryDumpLevelOfDetail::kBackground};
  ProcessMemoryDump pmd(args);
  EXPECT_TRUE(manager_->CreateProcessDump(args, &pmd));
  EXPECT_EQ(provider_.last_level, MemoryDumpLevelOfDetail::kBackground);

  const MemoryAllocatorDump* dump = pmd.GetAllocatorDump("sharedbitmap/0A0B");
  ASSERT_NE(dump, nullptr);
  ASSERT_NE(dump->FindEntry("size"), nullptr);
  EXPECT_EQ(dump->FindEntry("size")->units, "bytes");
  EXPECT_EQ(dump->FindEntry("size")->value, 4096u);

  // The guid is computed again from the token alone, as another process holding the same token
  // would do.
  const MemoryAllocatorDumpGuid shared =
      ProcessMemoryDump::GetSharedMemoryDumpGuid(provider_.token);
  EXPECT_NE(pmd.GetSharedGlobalAllocatorDump(shared), nullptr);
  // Edges are keyed by their source, here the local dump.
  const MemoryAllocatorDumpEdge& edge = pmd.allocator_dumps_edges().at(dump->guid());
  EXPECT_EQ(edge.target, shared);
  EXPECT_EQ(edge.importance, 0);

  // A second dump into the same process dump cannot make the same name again.
  EXPECT_FALSE(manager_->CreateProcessDump(args, &pmd));
}

TEST_F(MemoryDumpManagerTest, UnregisteredProviderIsNotAsked) {
  manager_->RegisterDumpProvider(&provider_, "p", nullptr);
  manager_->UnregisterDumpProvider(&provider_);
  manager_->UnregisterDumpProvider(&provider_);  // Again: nothing happens.
  EXPECT_FALSE(manager_->IsDumpProviderRegistered(&provider_, "p"));
  ProcessMemoryDump pmd(MemoryDumpArgs{});
  // True only says that no provider failed; the empty map below shows that this one was not
  // called.
  EXPECT_TRUE(manager_->CreateProcessDump(MemoryDumpArgs{}, &pmd));
  EXPECT_TRUE(pmd.allocator_dumps().empty());
}

TEST(ProcessMemoryDumpTest, EdgesAndSharedGlobalDumps) {
  ProcessMemoryDump pmd(MemoryDumpArgs{});
  MemoryAllocatorDump* a = pmd.CreateAllocatorDump("cc/resource_memory/provider_1/resource_2");
  ASSERT_NE(a, nullptr);
  // A local name can be created once, whereas the shared dump below is handed out again on a
  // second request.
  EXPECT_EQ(pmd.CreateAllocatorDump("cc/resource_memory/provider_1/resource_2"), nullptr);
  MemoryAllocatorDumpGuid global(42);
  MemoryAllocatorDump* g = pmd.CreateSharedGlobalAllocatorDump(global);
  EXPECT_EQ(pmd.CreateSharedGlobalAllocatorDump(global), g);
  EXPECT_EQ(g->guid(), global);

  // Traces the one edge of this source: overridable to 42 with importance 1, then replaced by a
  // plain edge to 7 with importance 2, then left alone by the overridable attempt with importance
  // 3.
  pmd.AddOverridableOwnershipEdge(a->guid(), global, 1);
  EXPECT_TRUE(pmd.allocator_dumps_edges().at(a->guid()).overridable);
  pmd.AddOwnershipEdge(a->guid(), MemoryAllocatorDumpGuid(7), 2);
  pmd.AddOverridableOwnershipEdge(a->guid(), global, 3);  // Does not replace a plain edge.
  const MemoryAllocatorDumpEdge& edge = pmd.allocator_dumps_edges().at(a->guid());
  EXPECT_EQ(edge.target, MemoryAllocatorDumpGuid(7));
  EXPECT_EQ(edge.importance, 2);
  EXPECT_FALSE(edge.overridable);
}

TEST(MemoryAllocatorDumpGuidTest, SameNameSameGuid) {
  EXPECT_EQ(MemoryAllocatorDumpGuid("a/b"), MemoryAllocatorDumpGuid("a/b"));
  EXPECT_NE(MemoryAllocatorDumpGuid("a/b"), MemoryAllocatorDumpGuid("a/c"));
  // 255 is ff in hexadecimal, printed without leading zeros.
  EXPECT_EQ(MemoryAllocatorDumpGuid(255).ToString(), "ff");
}

}  // namespace
}  // namespace base::trace_event
