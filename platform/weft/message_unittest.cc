#include "platform/weft/message.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/weft/buffer.h"
#include "platform/weft/crash_annotation.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/message_fragment.h"
#include "platform/weft/wire_types.h"

namespace weft {
namespace {

uint32_t Read32(const Message& message, size_t at) {
  uint32_t value;
  std::memcpy(&value, message.data() + at, sizeof(value));
  return value;
}

TEST(MessageTest, HeaderFieldsSitAtTheirOffsets) {
  Message message(0xA1B2C3D4, 5, 0, 0, nullptr);
  message.set_trace_value(0x0BADF00D);
  message.set_request_id(0x0102030405060708);
  ASSERT_EQ(message.data_num_bytes(), 32u);
  EXPECT_EQ(Read32(message, 12), 0xA1B2C3D4u);
  EXPECT_EQ(Read32(message, 16), 5u);
  EXPECT_EQ(Read32(message, 20), 0x0BADF00Du);
  EXPECT_EQ(Read32(message, 24), 0x05060708u);
  EXPECT_EQ(Read32(message, 28), 0x01020304u);
  EXPECT_EQ(message.payload(), nullptr);
  EXPECT_TRUE(message.size_limited());
  Message unlimited(1, 0, 0, 0, Message::kCreateUnlimitedSize, nullptr);
  EXPECT_FALSE(unlimited.size_limited());
}

TEST(MessageTest, ShortReceivedHeaderReadsAsZero) {
  const uint8_t bytes[12] = {32};
  Message message = Message::CreateFromBytes(bytes, sizeof(bytes), {});
  EXPECT_EQ(message.name(), 0u);
  EXPECT_EQ(message.request_id(), 0u);
  EXPECT_EQ(message.payload_num_bytes(), 0u);
}

TEST(BufferTest, AllocationsAreEightAlignedZeroedAndSurviveGrowth) {
  internal::Buffer buffer;
  EXPECT_EQ(buffer.Allocate(3), 0u);
  EXPECT_EQ(buffer.Allocate(8), 8u);
  const size_t big = buffer.Allocate(5000);
  EXPECT_EQ(big, 16u);
  EXPECT_EQ(buffer.size(), 5016u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % 8, 0u);
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer.data()[i], 0) << i;
}

// Tens of megabytes: from heap blocks into pages of their own, which then grow twice by
// remapping; every byte written stays, every new one reads as zero, and a move takes them along.
TEST(BufferTest, BlocksOfMegabytesKeepTheirBytesAsTheyGrowAndMove) {
  constexpr size_t kChunk = 1 << 20;
  constexpr int kChunks = 40;
  internal::Buffer buffer;
  std::vector<size_t> offsets;
  for (int i = 0; i < kChunks; ++i) {
    offsets.push_back(buffer.Allocate(kChunk));
    uint8_t* chunk = buffer.data() + offsets.back();
    ASSERT_TRUE(std::all_of(chunk, chunk + kChunk, [](uint8_t byte) { return byte == 0; })) << i;
    std::memset(chunk, i + 1, kChunk);
  }
  const internal::Buffer moved(std::move(buffer));
  ASSERT_EQ(moved.size(), kChunk * kChunks);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(moved.data()) % 8, 0u);
  for (int i = 0; i < kChunks; ++i) {
    const uint8_t* chunk = moved.data() + offsets[static_cast<size_t>(i)];
    ASSERT_TRUE(std::all_of(chunk, chunk + kChunk, [i](uint8_t byte) { return byte == i + 1; }))
        << i;
  }
  internal::Buffer copy;
  copy.CopyFrom(moved.data(), moved.size());
  EXPECT_EQ(std::memcmp(copy.data(), moved.data(), moved.size()), 0);
}

// A frame-sized block let go of on one thread serves the next message of that size on any, and
// what the last message wrote there never shows; so does the block of a frame of many passes.
// More blocks are let go of than are kept first: the oldest are freed, which the leak checker
// would see otherwise.
TEST(BufferTest, AFrameSizedBlockServesTheNextMessageClearedOnAnyThread) {
  for (const size_t frame : {size_t{100} * 1024, size_t{6} * 1024 * 1024}) {
    SCOPED_TRACE(frame);
    for (size_t size = 16 * 1024; size <= 1024 * 1024; size *= 2) internal::Buffer().Allocate(size);
    const uint8_t* sent_from = nullptr;
    std::thread([&sent_from, frame] {
      internal::Buffer sent;
      const size_t written = sent.Allocate(frame);
      std::memset(sent.data() + written, 0xAB, frame);
      sent_from = sent.data();
    }).join();
    internal::Buffer next;
    const size_t at = next.Allocate(frame);
    EXPECT_EQ(next.data(), sent_from);
    EXPECT_TRUE(std::all_of(next.data() + at, next.data() + at + frame,
                            [](uint8_t byte) { return byte == 0; }));
  }
}

// A message that outgrows a kept block takes the largest one kept, rather than be copied into
// every size on its way to that of the last frame of many passes.
TEST(BufferTest, AMessageOutgrowingAKeptBlockTakesTheLargest) {
  const uint8_t* frame_block = nullptr;
  {
    // Whatever earlier messages left is in use meanwhile, and is let go of first.
    std::vector<internal::Buffer> earlier(4);
    for (internal::Buffer& buffer : earlier) buffer.Allocate(16 * 1024);
    internal::Buffer frame;
    frame.Allocate(size_t{6} * 1024 * 1024);
    frame_block = frame.data();
    // Smaller blocks, let go of just before it.
    std::vector<internal::Buffer> smaller(3);
    size_t size = 64 * 1024;
    for (internal::Buffer& buffer : smaller) {
      buffer.Allocate(size);
      size *= 4;
    }
    earlier.clear();
  }
  internal::Buffer next;
  next.Allocate(40 * 1024);
  next.Allocate(100 * 1024);
  EXPECT_EQ(next.data(), frame_block);
}

TEST(MessageFragmentTest, ArrayHeaderHoldsByteSizeAndCount) {
  Message message(1, 0, 0, 0, nullptr);
  internal::MessageFragment<internal::Array_Data<float>> floats(message);
  floats.AllocateArrayData(3);
  EXPECT_EQ(floats->header.num_bytes, 8u + 12u);
  EXPECT_EQ(floats->header.num_elements, 3u);
  EXPECT_EQ(internal::Array_Data<uint64_t>::Traits::kMaxNumElements, 536870910u);
  EXPECT_EQ(internal::Array_Data<float>::Traits::kMaxNumElements, 1073741821u);
  EXPECT_EQ(internal::Array_Data<uint8_t>::Traits::kMaxNumElements, 4294967287u);
}

TEST(MessageFragmentDeathTest, TooManyElementsEndTheProcess) {
  Message message(1, 0, 0, 0, nullptr);
  internal::MessageFragment<internal::Array_Data<uint64_t>> array(message);
  EXPECT_DEATH(array.AllocateArrayData(536870911), "num_elements <= Traits::kMaxNumElements");
}

TEST(DeserializationFailureTest, AnnotationKeepsTheFirst128BytesOfTheLastReason) {
  const std::string long_reason(200, 'x');
  loom::SetDeserializationFailureReason(long_reason);
  CrashAnnotation* annotation = CrashAnnotation::Find("loom_deserialization");
  ASSERT_NE(annotation, nullptr);
  EXPECT_EQ(annotation->value(), long_reason.substr(0, 128));
  loom::SetDeserializationFailureReason("ten bytes!");
  EXPECT_EQ(annotation->value(), "ten bytes!");
  EXPECT_EQ(CrashAnnotation::Find("loom_deserialization"), annotation);
}

}  // namespace
}  // namespace weft
