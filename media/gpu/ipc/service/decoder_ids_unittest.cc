/*
 * Checks how ids step at both ends of their range: 0 goes to 1, and 2^30 - 1 goes back to 0.
 */
#include "media/gpu/ipc/service/decoder_ids.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace media {
namespace {

TEST(DecoderIdsTest, CountUpAndStartAgainAfterTwoToTheThirtiethLessOne) {
  const struct {
    int32_t id;
    int32_t next;
  } cases[] = {
      {0, 1},
      {(1 << 30) - 2, (1 << 30) - 1},
      {(1 << 30) - 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NextDecoderId(c.id), c.next) << c.id;
}

}  // namespace
}  // namespace media
