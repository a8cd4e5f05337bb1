/*
 * Checks how a struct with two optional handles is written and read back. Each test compares the
 * payload with bytes laid out by hand, checks the message's handle list, then validates and reads
 * the same message into a fresh value.
 */
#include "platform/weft/serialization.h"

#include <cstdint>
#include <utility>

#include "gtest/gtest.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/wire_writer.h"

namespace weft {
namespace {

// MaybeHandles: {24, 0}; `file` handle index at 8, 4 bytes of padding; `client` handle index
// at 16, version at 20.
std::vector<uint8_t> MaybeHandlesBytes(uint32_t file, uint32_t client) {
  test::WireWriter w;
  w.Alloc(24);
  w.StructHeader(0, 24);
  w.U32(8, file);
  w.U32(16, client);
  return w.payload();
}

TEST(SerializationTest, AbsentOptionalHandlesAreWrittenAsTheInvalidIndex) {
  toy::MaybeHandles value;
  Message message = test::WriteStruct<toy::wire::MaybeHandlesDataView>(value);
  EXPECT_EQ(test::PayloadBytes(message), MaybeHandlesBytes(0xFFFFFFFF, 0xFFFFFFFF));
  // An absent handle adds no entry to the list, so it uses up no index.
  EXPECT_TRUE(message.handles().empty());

  toy::MaybeHandles read;
  ASSERT_TRUE(test::ValidateAndRead<toy::wire::MaybeHandlesDataView>(message, &read));
  EXPECT_FALSE(read.file);
  EXPECT_FALSE(read.client);
}

TEST(SerializationTest, PresentOptionalHandleTakesTheNextIndex) {
  toy::MaybeHandles value;
  value.client.emplace(WeftCreateMessagePipe().handle0, 0);
  Message message = test::WriteStruct<toy::wire::MaybeHandlesDataView>(value);
  // `file` is absent and takes no index, so `client`, though the later field, gets index 0.
  EXPECT_EQ(test::PayloadBytes(message), MaybeHandlesBytes(0xFFFFFFFF, 0));
  EXPECT_EQ(message.handles().size(), 1u);

  toy::MaybeHandles read;
  ASSERT_TRUE(test::ValidateAndRead<toy::wire::MaybeHandlesDataView>(message, &read));
  EXPECT_FALSE(read.file);
  // Must stop the test when empty, since the next check dereferences the optional.
  ASSERT_TRUE(read.client);
  EXPECT_TRUE(read.client->is_valid());
}

}  // namespace
}  // namespace weft
