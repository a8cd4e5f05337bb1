#include "platform/gpu/command_buffer/service/sync_token_fences.h"

#include <tuple>

#include "gtest/gtest.h"
#include "platform/base/check.h"
#include "platform/gpu/command_buffer_id.h"

namespace gpu {
namespace {

// Our own code names every stream, so an id taken twice is our fault: refused, and fatal where
// DCHECKs are on. A stream removed leaves its id free.
TEST(SyncTokenFencesDeathTest, AStreamRegisteredTwiceWhileAliveIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SyncTokenFences& fences = SyncTokenFences::Get();
  const CommandBufferId id = NextInProcessCommandBufferId();
  ASSERT_TRUE(fences.AddStream(id));
#if DCHECK_IS_ON()
  EXPECT_DEATH(std::ignore = fences.AddStream(id), "registered twice while alive");
#else
  EXPECT_FALSE(fences.AddStream(id));
#endif
  fences.RemoveStream(id);
  EXPECT_TRUE(fences.AddStream(id));
  fences.RemoveStream(id);
}

}  // namespace
}  // namespace gpu
