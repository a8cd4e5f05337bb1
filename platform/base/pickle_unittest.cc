/*
 * Covers the pickle's byte layout, its read order and the ways a read can fail: a payload used up,
 * a payload shorter than the field, and a bool field holding another number.
 */
#include "platform/base/pickle.h"

#include <cstring>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(PickleTest, WriteThenReadInOrder) {
  Pickle pickle;
  pickle.WriteInt(-5);
  pickle.WriteBool(true);
  pickle.WriteUInt64(0x0102030405060708ull);
  // The int takes 4 bytes, the bool another 4 because it is stored as an int, and the uint64_t
  // takes 8.
  EXPECT_EQ(pickle.payload_size(), 16u);
  EXPECT_EQ(pickle.size(), Pickle::kHeaderSize + 16);
  uint32_t header;
  std::memcpy(&header, pickle.data(), sizeof(header));
  EXPECT_EQ(header, 16u);

  PickleIterator it(pickle);
  int i = 0;
  bool b = false;
  uint64_t u = 0;
  EXPECT_TRUE(it.ReadInt(&i));
  EXPECT_TRUE(it.ReadBool(&b));
  EXPECT_TRUE(it.ReadUInt64(&u));
  EXPECT_EQ(i, -5);
  EXPECT_TRUE(b);
  EXPECT_EQ(u, 0x0102030405060708ull);
  // The three reads consumed all 16 bytes, so a fourth finds nothing left.
  EXPECT_FALSE(it.ReadInt(&i));
}

// An int carried as a 4-byte payload and rebuilt on the receiving side.
TEST(PickleTest, PayloadRoundTripAndShortPayload) {
  Pickle sender;
  sender.WriteInt(7);
  ASSERT_LE(sender.payload_size(), sizeof(int32_t));
  uint8_t field[4];
  std::memcpy(field, sender.payload(), sizeof(field));

  Pickle receiver = Pickle::WithPayload(field);
  PickleIterator it(receiver);
  int value = 0;
  EXPECT_TRUE(it.ReadInt(&value));
  EXPECT_EQ(value, 7);

  // With two of the four bytes present, the read must fail as a whole and leave the 3 in place.
  Pickle short_pickle = Pickle::WithPayload(std::span<const uint8_t>(field, 2));
  PickleIterator short_it(short_pickle);
  value = 3;
  EXPECT_FALSE(short_it.ReadInt(&value));
  EXPECT_EQ(value, 3);
}

TEST(PickleTest, BoolRefusesOtherValues) {
  Pickle pickle;
  pickle.WriteInt(2);
  PickleIterator it(pickle);
  bool b = false;
  EXPECT_FALSE(it.ReadBool(&b));
}

}  // namespace
}  // namespace base
