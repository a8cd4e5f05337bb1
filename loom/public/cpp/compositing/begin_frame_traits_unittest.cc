/*
 * Checks the begin-frame traits against bytes laid out by hand. For each struct, one helper or
 * test body builds the expected payload with `WireWriter` and another builds the equal native
 * object; writing the object must give those bytes, and reading the bytes must give the object.
 * Single fields are then overwritten in the writer to see which values are refused and at which
 * field. The map test feeds in a repeated token and then writes the result out again.
 */
#include "loom/public/cpp/compositing/begin_frame_traits.h"

#include <cstdint>

#include "gtest/gtest.h"
#include "loom/public/wire/begin_frame.weft.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::internal::ValidationError;
using weft::test::DeserializationFailureReason;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// A time point or duration struct holding `value`; returns its offset.
size_t PutTime(WireWriter& w, int64_t value) {
  // The first 8 bytes are the header, so the value sits at 8 and the block takes 16.
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U64(at + 8, static_cast<uint64_t>(value));
  return at;
}

// The native twin is `MakeArgs`; a value changed in one has to be changed in the other.
WireWriter BeginFrameArgsBytes(uint32_t type) {
  WireWriter w;
  // Allocated first, so the block starts at offset 0. The tests below rely on this when they
  // overwrite fields at fixed offsets such as 24 and 40.
  const size_t args = w.Alloc(72);
  w.StructHeader(args, 72);
  // Time blocks are allocated in field order, as the serializer does it; another order would give
  // other offsets and fail the byte comparison.
  w.Pointer(args + 8, PutTime(w, 1000));
  w.Pointer(args + 16, PutTime(w, 2000));
  w.Pointer(args + 24, PutTime(w, 16666));
  w.U64(args + 32, 5);
  w.U64(args + 40, 9);
  w.U64(args + 48, 2);
  w.U64(args + 56, 77);
  w.U32(args + 64, type);
  // Bit 0 is `on_critical_path` and bit 1 is `animate_only`; both are set to match `MakeArgs`.
  w.U8(args + 68, 0b11);
  return w;
}

BeginFrameArgs MakeArgs() {
  BeginFrameArgs args = BeginFrameArgs::Create(
      5, 9, base::TimeTicks::FromInternalValue(1000), base::TimeTicks::FromInternalValue(2000),
      base::Microseconds(16666), BeginFrameArgs::NORMAL);
  args.frames_throttled_since_last = 2;
  args.trace_id = 77;
  args.on_critical_path = true;
  args.animate_only = true;
  return args;
}

TEST(BeginFrameTraitsTest, BeginFrameArgsLayoutBothWays) {
  const WireWriter w = BeginFrameArgsBytes(1);
  // Compares whole payloads, so padding and block order count as well as field values.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::BeginFrameArgsDataView>(MakeArgs())), w.payload());
  weft::Message message = w.ToMessage(1, 0);
  BeginFrameArgs read;
  ASSERT_TRUE(ValidateAndRead<wire::BeginFrameArgsDataView>(message, &read));
  EXPECT_EQ(read, MakeArgs());
}

TEST(BeginFrameTraitsTest, BeginFrameArgsTypes) {
  // 3 is the first number past MISSED, and 0xFFFFFFFF is -1 when seen as a signed value.
  for (uint32_t type : {3u, 0xFFFFFFFFu}) {
    weft::Message message = BeginFrameArgsBytes(type).ToMessage(1, 0);
    // Validation already refuses these numbers, before `FromWire` would see them.
    EXPECT_EQ(ValidateStruct<wire::BeginFrameArgsDataView>(message),
              ValidationError::kUnknownEnumValue);
  }
  weft::Message missed = BeginFrameArgsBytes(2).ToMessage(1, 0);
  BeginFrameArgs read;
  ASSERT_TRUE(ValidateAndRead<wire::BeginFrameArgsDataView>(missed, &read));
  EXPECT_EQ(read.type, BeginFrameArgs::MISSED);

  BeginFrameArgs unknown = MakeArgs();
  unknown.type = static_cast<BeginFrameArgs::BeginFrameArgsType>(7);
  // Byte 64 is the lowest byte of the type field. The 7 must have become INVALID, which is 0, and
  // not have been copied through.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::BeginFrameArgsDataView>(unknown))[64], 0);

  // Sequence number 0 is not refused in begin frames.
  WireWriter zero_sequence = BeginFrameArgsBytes(1);
  // Offset 40 holds the sequence number, 9 until now.
  zero_sequence.U64(40, 0);
  weft::Message message = zero_sequence.ToMessage(1, 0);
  EXPECT_TRUE(ValidateAndRead<wire::BeginFrameArgsDataView>(message, &read));

  WireWriter null_interval = BeginFrameArgsBytes(1);
  // A zero at offset 24 makes the interval pointer null.
  null_interval.U64(24, 0);
  // Created before the validation whose report it has to catch.
  weft::test::ValidationErrorRecorder recorder;
  weft::Message null_interval_message = null_interval.ToMessage(1, 0);
  EXPECT_EQ(ValidateStruct<wire::BeginFrameArgsDataView>(null_interval_message),
            ValidationError::kMissingValue);
  ASSERT_FALSE(recorder.reports().empty());
  // Fields count from 1: frame time, deadline, interval.
  EXPECT_EQ(recorder.reports()[0].field_position, 3);
}

TEST(BeginFrameTraitsTest, BeginFrameAckLayoutAndZeroSequenceNumber) {
  WireWriter w;
  // The sole block, so it lies at offset 0 and the fields below use plain offsets.
  w.Alloc(40);
  w.StructHeader(0, 40);
  w.U64(8, 5);
  w.U64(16, 9);
  w.U64(24, 77);
  w.U8(32, 1);
  const BeginFrameAck ack(5, 9, true, 77);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::BeginFrameAckDataView>(ack)), w.payload());
  weft::Message message = w.ToMessage(1, 0);
  BeginFrameAck read;
  ASSERT_TRUE(ValidateAndRead<wire::BeginFrameAckDataView>(message, &read));
  EXPECT_EQ(read, ack);

  // A reason is already set, so the last check shows that the refused ack replaces it with its own
  // text.
  SetDeserializationFailureReason("earlier");
  // The same writer is used again with just the sequence number changed, which leaves that number
  // as the cause of the refusal.
  w.U64(16, 0);
  weft::Message zero = w.ToMessage(1, 0);
  // Compared with a default ack after the failure, to show that nothing was written to it.
  BeginFrameAck untouched;
  EXPECT_FALSE(ValidateAndRead<wire::BeginFrameAckDataView>(zero, &untouched));
  EXPECT_EQ(untouched, BeginFrameAck());
  EXPECT_EQ(DeserializationFailureReason(), "Invalid begin frame ack sequence number");
}

TEST(BeginFrameTraitsTest, FrameDeadlineLayoutBothWays) {
  WireWriter w;
  w.Alloc(32);
  w.StructHeader(0, 32);
  w.Pointer(8, PutTime(w, 3000));
  w.U32(16, 4);
  // The flag fits in the gap after the 4-byte frame count at 16. The interval pointer takes 8
  // aligned bytes and so goes to 24, although it is declared before the flag.
  w.U8(20, 1);
  w.Pointer(24, PutTime(w, 8000));
  const FrameDeadline deadline(base::TimeTicks::FromInternalValue(3000), 4,
                               base::Microseconds(8000), true);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::FrameDeadlineDataView>(deadline)), w.payload());
  weft::Message message = w.ToMessage(1, 0);
  FrameDeadline read;
  ASSERT_TRUE(ValidateAndRead<wire::FrameDeadlineDataView>(message, &read));
  EXPECT_EQ(read, deadline);

  // Positions follow declaration order: the interval is the third field.
  w.U64(24, 0);
  weft::test::ValidationErrorRecorder recorder;
  weft::Message null_interval = w.ToMessage(1, 0);
  EXPECT_EQ(ValidateStruct<wire::FrameDeadlineDataView>(null_interval),
            ValidationError::kMissingValue);
  ASSERT_FALSE(recorder.reports().empty());
  EXPECT_EQ(recorder.reports()[0].field_position, 3);
}

// FrameTimingDetails with every time value from `base` up, in writing order.
size_t PutFrameTimingDetails(WireWriter& w, int64_t base) {
  // Blocks must be allocated depth first: the swap block is followed by its own two times before
  // the feedback block begins. With base 100 the times run from 100 to 109.
  const size_t details = w.Alloc(40);
  w.StructHeader(details, 40);
  w.Pointer(details + 8, PutTime(w, base));
  w.Pointer(details + 16, PutTime(w, base + 1));
  const size_t swap = w.Alloc(24);
  w.StructHeader(swap, 24);
  w.Pointer(details + 24, swap);
  w.Pointer(swap + 8, PutTime(w, base + 2));
  w.Pointer(swap + 16, PutTime(w, base + 3));
  const size_t feedback = w.Alloc(64);
  w.StructHeader(feedback, 64);
  w.Pointer(details + 32, feedback);
  w.Pointer(feedback + 8, PutTime(w, base + 4));
  w.Pointer(feedback + 16, PutTime(w, base + 5));
  // The same 3 is the last constructor argument in `MakeDetails`.
  w.U32(feedback + 24, 3);
  // Fills the pointers at 32, 40, 48 and 56 with base + 6 to base + 9.
  for (int i = 0; i < 4; ++i) w.Pointer(feedback + 32 + 8 * i, PutTime(w, base + 6 + i));
  return details;
}

// Mirrors `PutFrameTimingDetails`: the same base gives an equal object. Distinct values in each
// time field make a swap of two fields visible.
FrameTimingDetails MakeDetails(int64_t base) {
  auto at = [base](int64_t i) { return base::TimeTicks::FromInternalValue(base + i); };
  FrameTimingDetails details;
  details.received_compositor_frame_timestamp = at(0);
  details.draw_start_timestamp = at(1);
  details.swap_timings.swap_start = at(2);
  details.swap_timings.swap_end = at(3);
  // The constructor sets the first three parts; its second argument is a duration, so base + 5 is
  // given in microseconds and not through `at`.
  details.presentation_feedback =
      gfx::PresentationFeedback(at(4), base::Microseconds(base + 5), 3);
  details.presentation_feedback.available_timestamp = at(6);
  details.presentation_feedback.ready_timestamp = at(7);
  details.presentation_feedback.latch_timestamp = at(8);
  details.presentation_feedback.writes_done_timestamp = at(9);
  return details;
}

TEST(BeginFrameTraitsTest, FrameTimingDetailsLayoutBothWays) {
  WireWriter w;
  PutFrameTimingDetails(w, 100);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::FrameTimingDetailsDataView>(MakeDetails(100))),
            w.payload());
  weft::Message message = w.ToMessage(1, 0);
  FrameTimingDetails read;
  ASSERT_TRUE(ValidateAndRead<wire::FrameTimingDetailsDataView>(message, &read));
  EXPECT_EQ(read, MakeDetails(100));
}

TEST(BeginFrameTraitsTest, FrameTimingMapKeepsTheFirstOfEqualTokens) {
  using MapView = weft::MapDataView<uint32_t, wire::FrameTimingDetailsDataView>;
  WireWriter w;
  const size_t map = w.Alloc(24);
  w.StructHeader(map, 24);
  // An 8-byte array header and three 4-byte keys.
  const size_t keys = w.Alloc(8 + 12);
  w.ArrayHeader(keys, 8 + 12, 3);
  // The repeated 7 stands first and last, so keeping the first and keeping the last give different
  // results.
  const uint32_t tokens[] = {7, 3, 7};
  for (int i = 0; i < 3; ++i) w.U32(keys + 8 + 4 * i, tokens[i]);
  w.Pointer(map + 8, keys);
  // The header and three 8-byte pointers, one for each key.
  const size_t values = w.Alloc(8 + 24);
  w.ArrayHeader(values, 8 + 24, 3);
  w.Pointer(map + 16, values);
  // The bases are 0, 1000 and 2000, which tell the entries apart: token 7 comes with 0 and again
  // with 2000, token 3 with 1000.
  for (int i = 0; i < 3; ++i) w.Pointer(values + 8 + 8 * i, PutFrameTimingDetails(w, 1000 * i));

  weft::Message message = w.ToMessage(1, 0);
  base::flat_map<uint32_t, FrameTimingDetails> read;
  // The map block was allocated first, so the start of the payload can be read as the map's data.
  ASSERT_TRUE(weft::internal::Deserialize<MapView>(
      reinterpret_cast<weft::test::StructData<MapView>*>(message.mutable_payload()), &read,
      &message));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at(3), MakeDetails(1000));
  // Base 0 belongs to index 0; base 2000 here would mean that the later entry had won.
  EXPECT_EQ(read.at(7), MakeDetails(0));

  // Written in ascending token order.
  weft::Message written = WriteStruct<MapView>(read);
  base::flat_map<uint32_t, FrameTimingDetails> again;
  ASSERT_TRUE(weft::internal::Deserialize<MapView>(
      reinterpret_cast<weft::test::StructData<MapView>*>(written.mutable_payload()), &again,
      &written));
  EXPECT_EQ(again, read);
  const auto* keys_written = reinterpret_cast<weft::test::StructData<MapView>*>(
                                 written.mutable_payload())->keys.Get();
  // The input had 7 before 3, so this order comes from the map and not from the original message.
  EXPECT_EQ(keys_written->at(0), 3u);
  EXPECT_EQ(keys_written->at(1), 7u);
}

}  // namespace
}  // namespace loom
