#include "platform/gpu/command_buffer/service/sync_point_manager.h"

#include <tuple>

#include "gtest/gtest.h"
#include "platform/base/check.h"
#include "platform/gpu/command_buffer_id.h"

namespace gpu {
namespace {

// Our own code names every stream, so a name taken twice is our fault: refused, and fatal where
// DCHECKs are on. A stream gone leaves its name free.
TEST(SyncPointManagerDeathTest, AStreamNamedTwiceWhileAliveIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SyncPointManager manager;
  const CommandBufferId id = NextInProcessCommandBufferId();
  auto create = [&] {
    return manager.CreateSyncPointClientState(CommandBufferNamespace::kInProcess, id, SequenceId());
  };
  base::scoped_refptr<SyncPointClientState> first = create();
  ASSERT_TRUE(first);
#if DCHECK_IS_ON()
  EXPECT_DEATH(std::ignore = create(), "registered twice while alive");
#else
  EXPECT_EQ(create(), nullptr);
#endif
  // The same number in another namespace is another stream.
  base::scoped_refptr<SyncPointClientState> other =
      manager.CreateSyncPointClientState(CommandBufferNamespace::kGpuChannel, id, SequenceId());
  ASSERT_TRUE(other);
  other->Destroy();
  first->Destroy();
  base::scoped_refptr<SyncPointClientState> again = create();
  ASSERT_TRUE(again);
  again->Destroy();
}

}  // namespace
}  // namespace gpu
