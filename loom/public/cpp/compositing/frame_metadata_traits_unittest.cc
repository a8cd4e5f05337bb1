/*
 * Checks frame metadata against hand-built wire bytes, and the rules its reader applies.
 * MetadataBytesOf lays out a whole message from MetadataBytes, whose defaults describe the same
 * frame as MakeMetadata; the layout test relies on the two agreeing, so a value changed in one has
 * to change in the other. Two tests alter some of those bytes and look at which stage refuses the
 * message, which failure reason is left, or what value comes out. The last two start from native
 * metadata and pass it through the traits.
 */
#include "loom/public/cpp/compositing/frame_metadata_traits.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/frame_metadata.weft.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/test/struct_io.h"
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

// Returns the offset of the new struct. Its fields start 8 bytes in, after the header, and bytes a
// caller does not write count as zero, as with the y of the capture rects.
size_t PutStruct(WireWriter& w, uint32_t size) {
  const size_t at = w.Alloc(size);
  w.StructHeader(at, size);
  return at;
}

// A struct around one 64-bit number, the form of times and intervals here. The cast keeps a
// negative value's bits, so an interval of -1 arrives as -1.
size_t Put64(WireWriter& w, int64_t value) {
  const size_t at = PutStruct(w, 16);
  w.U64(at + 8, static_cast<uint64_t>(value));
  return at;
}

size_t PutFloatPair(WireWriter& w, float a, float b) {
  const size_t at = PutStruct(w, 16);
  w.F32(at + 8, a);
  w.F32(at + 12, b);
  return at;
}

size_t PutEmptyArray(WireWriter& w) {
  const size_t at = w.Alloc(8);
  w.ArrayHeader(at, 8, 0);
  return at;
}

struct MetadataBytes {
  float device_scale_factor = 2;
  float viewport_width = 100;
  uint32_t frame_token = 7;
  // 4 is the wire number of OVERLAY_TRANSFORM_ROTATE_90; 7 is not a known wire value and
  // validation refuses it.
  uint32_t display_transform_hint = 4;
  bool top_controls_set = true;
  int64_t interval = 16667;
  uint64_t ack_sequence_number = 3;
  // False leaves the list's pointer null, which is a missing value to the validator.
  bool latency_info = true;
  // Crop id high halves and rect x and width of the capture entries.
  std::vector<std::vector<int64_t>> capture = {{0x11, 5, 20}};
};

// CompositorFrameMetadata {136}, offsets from its table; nested structs follow in field order.
WireWriter MetadataBytesOf(const MetadataBytes& b) {
  WireWriter w;
  // Allocated first and so at offset 0, which lets the offsets below serve both as positions in
  // the payload and in the table.
  PutStruct(w, 136);
  w.F32(8, b.device_scale_factor);
  w.F32(12, 1.5f);
  w.Pointer(16, PutFloatPair(w, 1, 2));
  w.Pointer(24, PutFloatPair(w, b.viewport_width, 200));
  w.U32(32, 2);                 // kHDR
  w.U8(36, 0b011011);           // video, throttle, send token, top controls set
  // Bit 4 says whether the top-controls height is set: 0b011011 without it is 0b001011.
  if (!b.top_controls_set) w.U8(36, 0b001011);
  w.U32(40, 0xFF0000FF);
  w.U32(44, b.frame_token);
  if (b.latency_info) {
    // One record {56}: components map at 8 (keys int32[], values of time points), trace id 16,
    // ukm source 24, flags 32, source event type 36, scroll id 40, touch id 48.
    const size_t array = w.Alloc(16);
    w.ArrayHeader(array, 16, 1);
    w.Pointer(48, array);
    const size_t record = PutStruct(w, 56);
    w.Pointer(array + 8, record);
    const size_t map = PutStruct(w, 24);
    w.Pointer(record + 8, map);
    // The map is two arrays that run in step: component 0 in the keys has time 1000 in the values.
    // The keys take 8 + 4 = 12 bytes, the values 8 + 8 = 16, as they are pointers to time structs.
    const size_t keys = w.Alloc(12);
    w.ArrayHeader(keys, 12, 1);
    w.U32(keys + 8, 0);
    w.Pointer(map + 8, keys);
    const size_t values = w.Alloc(16);
    w.ArrayHeader(values, 16, 1);
    w.Pointer(map + 16, values);
    w.Pointer(values + 8, Put64(w, 1000));
    w.U64(record + 16, 5);
    w.U8(record + 32, 0b010);  // began
    w.U32(record + 36, 3);     // touch
  }
  // 56 holds the referenced surfaces, 72 the activation dependencies and 120 the transition
  // directives, all empty in this frame.
  w.Pointer(56, PutEmptyArray(w));
  // FrameDeadline {32}: start 8, frames 16, use default bit 0 of 20, interval 24.
  const size_t deadline = PutStruct(w, 32);
  w.Pointer(64, deadline);
  w.Pointer(deadline + 8, Put64(w, 0));
  w.U32(deadline + 16, 2);
  w.U8(deadline + 20, 1);
  w.Pointer(deadline + 24, Put64(w, 16666));
  w.Pointer(72, PutEmptyArray(w));
  // BeginFrameAck {40}: source 8, sequence 16, trace id 24, has_damage bit 0 of 32.
  const size_t ack = PutStruct(w, 40);
  w.Pointer(80, ack);
  w.U64(ack + 8, 1);
  w.U64(ack + 16, b.ack_sequence_number);
  // MakeMetadata gives the ack no trace id, and -1 is what is written then.
  w.U64(ack + 24, static_cast<uint64_t>(-1));
  w.U8(ack + 32, 1);
  w.F32(88, b.top_controls_set ? 5 : 0);
  w.F32(92, 0.5f);
  w.Pointer(96, Put64(w, b.interval));
  w.U32(104, b.display_transform_hint);
  // The pointer at 112, skipped here, is the ink anchor's; left null it means that the frame has
  // none.
  w.Pointer(120, PutEmptyArray(w));
  // RegionCaptureBounds {16} -> entries {24}: crop id token {24} at 8, rect at 16.
  const size_t capture = PutStruct(w, 16);
  w.Pointer(128, capture);
  const size_t entries = w.Alloc(8 + 8 * b.capture.size());
  w.ArrayHeader(entries, static_cast<uint32_t>(8 + 8 * b.capture.size()),
                static_cast<uint32_t>(b.capture.size()));
  w.Pointer(capture + 8, entries);
  for (size_t i = 0; i < b.capture.size(); ++i) {
    const size_t entry = PutStruct(w, 24);
    w.Pointer(entries + 8 + 8 * i, entry);
    const size_t token = PutStruct(w, 24);
    // The low half at 16 stays zero, so 0x11 stands for base::Token(0x11, 0).
    w.U64(token + 8, static_cast<uint64_t>(b.capture[i][0]));
    w.Pointer(entry + 8, token);
    const size_t rect = PutStruct(w, 24);
    w.U32(rect + 8, static_cast<uint32_t>(b.capture[i][1]));
    w.U32(rect + 16, static_cast<uint32_t>(b.capture[i][2]));
    w.U32(rect + 20, 10);
    w.Pointer(entry + 16, rect);
  }
  return w;
}

// may_throttle_if_undrawn_frames is not set here although its bit is in the expected flags, so the
// layout test also rests on that field being true by default.
CompositorFrameMetadata MakeMetadata() {
  CompositorFrameMetadata m;
  m.device_scale_factor = 2;
  m.page_scale_factor = 1.5f;
  m.root_scroll_offset = gfx::PointF(1, 2);
  m.scrollable_viewport_size = gfx::SizeF(100, 200);
  m.content_color_usage = gfx::ContentColorUsage::kHDR;
  m.may_contain_video = true;
  m.root_background_color = 0xFF0000FF;
  m.frame_token = 7;
  ui::LatencyInfo latency(ui::SourceEventType::TOUCH);
  latency.set_trace_id(5);
  latency.AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT,
                                base::TimeTicks::FromInternalValue(1000));
  m.latency_info.push_back(latency);
  m.deadline = FrameDeadline(base::TimeTicks(), 2, base::Microseconds(16666), true);
  m.begin_frame_ack = BeginFrameAck(1, 3, true);
  m.send_frame_token_to_embedder = true;
  m.top_controls_visible_height = 5;
  m.min_page_scale_factor = 0.5f;
  m.preferred_frame_interval = base::Microseconds(16667);
  m.display_transform_hint = gfx::OVERLAY_TRANSFORM_ROTATE_90;
  m.capture_bounds.Set(base::Token(0x11, 0), gfx::Rect(5, 0, 20, 10));
  return m;
}

TEST(FrameMetadataTraitsTest, MetadataLayoutBothWays) {
  const CompositorFrameMetadata metadata = MakeMetadata();
  const WireWriter expected = MetadataBytesOf({});
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::CompositorFrameMetadataDataView>(metadata)),
            expected.payload());

  weft::Message received = expected.ToMessage(1, 0);
  CompositorFrameMetadata read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameMetadataDataView>(received, &read));
  // The metadata read is compared by writing it again, so a field that was dropped or altered in
  // reading shows up as different bytes.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::CompositorFrameMetadataDataView>(read)),
            expected.payload());
  ASSERT_EQ(read.latency_info.size(), 1u);
  EXPECT_TRUE(read.latency_info[0].began());
  EXPECT_EQ(read.top_controls_visible_height, 5.0f);
  EXPECT_EQ(read.capture_bounds.bounds(), metadata.capture_bounds.bounds());
}

TEST(FrameMetadataTraitsTest, ReadRules) {
  const struct Case {
    const char* what;
    MetadataBytes bytes;
    // A case with kNone that is not accepted was refused by Read; the cases with another value
    // already fail validation.
    ValidationError validation;
    bool accepted;
    const char* reason;  // Null: the annotation is left alone.
  } cases[] = {
      {"device scale 0", {.device_scale_factor = 0}, ValidationError::kNone, false,
       "Invalid device scale factor"},
      {"device scale -1", {.device_scale_factor = -1}, ValidationError::kNone, false,
       "Invalid device scale factor"},
      {"device scale 0.5", {.device_scale_factor = 0.5f}, ValidationError::kNone, true, nullptr},
      {"device scale NaN", {.device_scale_factor = NAN}, ValidationError::kNone, true, nullptr},
      {"frame token 0", {.frame_token = 0}, ValidationError::kNone, false, nullptr},
      {"display transform 7", {.display_transform_hint = 7},
       ValidationError::kUnknownEnumValue, false, nullptr},
      {"interval -1", {.interval = -1}, ValidationError::kNone, false, nullptr},
      {"interval 0", {.interval = 0}, ValidationError::kNone, true, nullptr},
      {"viewport width -1", {.viewport_width = -1}, ValidationError::kNone, false, nullptr},
      {"ack sequence 0", {.ack_sequence_number = 0}, ValidationError::kNone, false,
       "Invalid begin frame ack sequence number"},
      {"no latency array", {.latency_info = false}, ValidationError::kMissingValue, false,
       nullptr},
  };
  for (const Case& c : cases) {
    // A known text is planted first, so that a refusal that sets no reason can be told from one
    // that does.
    SetDeserializationFailureReason("earlier");
    weft::Message message = MetadataBytesOf(c.bytes).ToMessage(1, 0);
    EXPECT_EQ(ValidateStruct<wire::CompositorFrameMetadataDataView>(message), c.validation)
        << c.what;
    CompositorFrameMetadata read;
    EXPECT_EQ(ValidateAndRead<wire::CompositorFrameMetadataDataView>(message, &read), c.accepted)
        << c.what;
    EXPECT_EQ(DeserializationFailureReason(), c.reason ? c.reason : "earlier") << c.what;
  }
}

TEST(FrameMetadataTraitsTest, ValuesReadAsTheyCount) {
  MetadataBytes bytes;
  bytes.top_controls_set = false;
  // Too small to count as a size: gfx::SizeF takes it as 0, so the viewport reads as 0 by 200.
  bytes.viewport_width = 1e-7f;
  // 0x7FFFFFF6 is 9 below the largest int, so the width of 100 is cut to 9 to keep the right edge
  // in range. Id 0x22 comes twice and keeps the first rect, x 1 and width 3.
  bytes.capture = {{0x22, 1, 3}, {0x11, 0x7FFFFFF6, 100}, {0x22, 2, 4}};
  weft::Message message = MetadataBytesOf(bytes).ToMessage(1, 0);
  CompositorFrameMetadata read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameMetadataDataView>(message, &read));
  EXPECT_FALSE(read.top_controls_visible_height);
  EXPECT_EQ(read.scrollable_viewport_size, gfx::SizeF(0, 200));
  const auto& capture = read.capture_bounds.bounds();
  ASSERT_EQ(capture.size(), 2u);
  // The map is ordered by id, so 0x11 comes first though it was second on the wire.
  EXPECT_EQ(capture.begin()->second, gfx::Rect(0x7FFFFFF6, 0, 9, 10));
  EXPECT_EQ(capture.rbegin()->second, gfx::Rect(1, 0, 3, 10));
}

// A value outside the enum is written as the invalid transform rather than as its raw number, so
// the receiver accepts the message; a raw 7 on the wire would fail validation, as ReadRules shows.
TEST(FrameMetadataTraitsTest, TransformWithoutWireFormIsWrittenInvalid) {
  CompositorFrameMetadata metadata = MakeMetadata();
  metadata.display_transform_hint = static_cast<gfx::OverlayTransform>(7);
  weft::Message message = WriteStruct<wire::CompositorFrameMetadataDataView>(metadata);
  CompositorFrameMetadata read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameMetadataDataView>(message, &read));
  EXPECT_EQ(read.display_transform_hint, gfx::OVERLAY_TRANSFORM_INVALID);
}

// The optional and list fields the layout test leaves empty cross as well.
TEST(FrameMetadataTraitsTest, InkAnchorDirectivesAndSurfacesRoundTrip) {
  CompositorFrameMetadata metadata = MakeMetadata();
  metadata.delegated_ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>(
      gfx::PointF(3, 4), 2.5, 0xFF00FF00, base::TimeTicks::FromInternalValue(10),
      gfx::RectF(0, 0, 100, 100), base::TimeTicks::FromInternalValue(20), true);
  const SurfaceId surface(FrameSinkId(1, 2),
                          LocalSurfaceId(3, 4, base::UnguessableToken::Create()));
  metadata.referenced_surfaces.push_back(SurfaceRange(surface));
  metadata.activation_dependencies.push_back(surface);
  metadata.transition_directives.emplace_back(5, CompositorFrameTransitionDirective::Type::kSave);
  weft::Message message = WriteStruct<wire::CompositorFrameMetadataDataView>(metadata);
  CompositorFrameMetadata read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameMetadataDataView>(message, &read));
  ASSERT_TRUE(read.delegated_ink_metadata);
  EXPECT_EQ(*read.delegated_ink_metadata, *metadata.delegated_ink_metadata);
  EXPECT_EQ(read.referenced_surfaces, metadata.referenced_surfaces);
  EXPECT_EQ(read.activation_dependencies, metadata.activation_dependencies);
  EXPECT_EQ(read.transition_directives, metadata.transition_directives);

  // An absent anchor on the wire leaves the read metadata without one.
  metadata.delegated_ink_metadata.reset();
  weft::Message without = WriteStruct<wire::CompositorFrameMetadataDataView>(metadata);
  // The target still holds the anchor from the first message, so this also shows that an absent
  // one clears it.
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameMetadataDataView>(without, &read));
  EXPECT_FALSE(read.delegated_ink_metadata);
}

}  // namespace
}  // namespace loom
