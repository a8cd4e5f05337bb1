/*
 * Checks the settings traits against byte layouts built by hand rather than against their own
 * output. Native settings are written and compared with the expected payload, and the same bytes
 * are validated and read back, so matching mistakes in the writer and the reader cannot cancel
 * out. SettingsBytes and FromBits take the same arguments and produce the wire and the native form
 * of one setting, which makes them the reference for both directions. The generated wire structs
 * are also tested for field order and trace output, and the overlay strategies for their names.
 */
#include "loom/privileged/wire/renderer_settings_traits.h"

#include <cstdint>
#include <sstream>

#include "gtest/gtest.h"
#include "loom/privileged/wire/renderer_settings.weft.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::WireWriter;
using weft::test::WriteStruct;
using Settings = wire::RendererSettingsDataView;
using DebugSettings = wire::DebugRendererSettingsDataView;

// RendererSettings {24}: eight bools in byte 8, two in bits 0 and 1 of byte 9, int32
// highp_threshold_min at 12 and slow_down_compositing_scale_factor at 16.
weft::Message SettingsBytes(uint8_t byte8, uint8_t byte9, int32_t highp, int32_t slow_down) {
  WireWriter w;
  const size_t at = w.Alloc(24);
  w.StructHeader(at, 24);
  w.U8(at + 8, byte8);
  w.U8(at + 9, byte9);
  // The cast keeps the two's complement bits: -7 is stored as 0xFFFFFFF9 and read back as -7.
  w.U32(at + 12, static_cast<uint32_t>(highp));
  w.U32(at + 16, static_cast<uint32_t>(slow_down));
  // The tests look only at the payload, so the message name 1 carries no meaning here.
  return w.ToMessage(1, 0);
}

// The settings whose wire bits are `byte8` and the two low bits of `byte9`.
RendererSettings FromBits(uint8_t byte8, uint8_t byte9, int32_t highp, int32_t slow_down) {
  // Bits are handed out to the bools in field order, and the two integers are skipped because they
  // have words of their own. That is why partial_swap_enabled is bit 4 although it is the sixth
  // field, and why the ninth and tenth bools move on to byte 9.
  RendererSettings s;
  s.apply_simple_frame_rate_throttling = byte8 & 1;
  s.allow_antialiasing = byte8 & 2;
  s.force_antialiasing = byte8 & 4;
  s.force_blending_with_shaders = byte8 & 8;
  s.highp_threshold_min = highp;
  s.partial_swap_enabled = byte8 & 16;
  s.release_overlay_resources_after_gpu_query = byte8 & 32;
  s.should_clear_root_render_pass = byte8 & 64;
  s.slow_down_compositing_scale_factor = slow_down;
  s.use_skia_renderer = byte8 & 128;
  s.auto_resize_output_surface = byte9 & 1;
  s.requires_alpha_channel = byte9 & 2;
  return s;
}

TEST(RendererSettingsTraitsTest, EveryFieldHasItsBitOrItsWord) {
  // Each bool on its own, then all of them, with a negative threshold.
  for (int bit = 0; bit <= 10; ++bit) {
    SCOPED_TRACE(bit);
    // Steps 0 to 7 set one bit of byte 8, steps 8 and 9 one bit of byte 9, and step 10 sets them
    // all. Step 5 gives 0x20 and 0, step 9 gives 0 and 2, and step 10 gives 0xFF and 3.
    const uint8_t byte8 = bit < 8 ? static_cast<uint8_t>(1 << bit) : (bit == 10 ? 0xFF : 0);
    const uint8_t byte9 = bit == 8 ? 1 : (bit == 9 ? 2 : (bit == 10 ? 3 : 0));
    const RendererSettings settings = FromBits(byte8, byte9, -7, 3);
    EXPECT_EQ(PayloadBytes(WriteStruct<Settings>(settings)),
              PayloadBytes(SettingsBytes(byte8, byte9, -7, 3)));
    weft::Message message = SettingsBytes(byte8, byte9, -7, 3);
    RendererSettings read;
    ASSERT_TRUE(ValidateAndRead<Settings>(message, &read));
    EXPECT_EQ(read, settings);
  }
}

TEST(RendererSettingsTraitsTest, AnyBitPatternIsAcceptedAndTheHighBitsOfByte9Ignored) {
  for (int byte8 = 0; byte8 < 256; ++byte8) {
    // A step of 7 keeps the run short yet still reaches the four combinations of the two low bits:
    // 0, 7, 14 and 21 end in 0, 3, 2 and 1.
    for (int byte9 = 0; byte9 < 256; byte9 += 7) {
      weft::Message message = SettingsBytes(byte8, byte9, 0, 0);
      RendererSettings read;
      ASSERT_TRUE(ValidateAndRead<Settings>(message, &read)) << byte8 << " " << byte9;
      // FromBits looks at the two low bits of byte 9 only, so a byte like 252, with its six high
      // bits set, must read the same as 0.
      ASSERT_EQ(read, FromBits(byte8, byte9, 0, 0)) << byte8 << " " << byte9;
    }
  }
}

TEST(RendererSettingsTraitsTest, TheWireStructHoldsTheTwelveFieldsInOrder) {
  // The generated wire struct starts out with false and 0.
  const wire::RendererSettings defaults;
  EXPECT_FALSE(defaults.allow_antialiasing);
  EXPECT_EQ(defaults.slow_down_compositing_scale_factor, 0);
  // The constructor takes the fields by position, so the integers -2 and 4 stand fifth and ninth
  // among the bools. Reading the bytes 0xFF and 3 with the same two integers must give an equal
  // struct.
  const wire::RendererSettings all(true, true, true, true, -2, true, true, true, 4, true, true,
                                   true);
  weft::Message message = SettingsBytes(0xFF, 3, -2, 4);
  wire::RendererSettings read;
  ASSERT_TRUE(ValidateAndRead<Settings>(message, &read));
  EXPECT_EQ(read, all);

  base::trace_event::TracedValueJSON trace;
  all.WriteIntoTrace(&trace);
  EXPECT_EQ(trace.ToJSON(),
            "{\"apply_simple_frame_rate_throttling\":true,\"allow_antialiasing\":true,"
            "\"force_antialiasing\":true,\"force_blending_with_shaders\":true,"
            "\"highp_threshold_min\":-2,\"partial_swap_enabled\":true,"
            "\"release_overlay_resources_after_gpu_query\":true,"
            "\"should_clear_root_render_pass\":true,\"slow_down_compositing_scale_factor\":4,"
            "\"use_skia_renderer\":true,\"auto_resize_output_surface\":true,"
            "\"requires_alpha_channel\":true}");
}

TEST(RendererSettingsTraitsTest, DebugSettingsHaveFiveBits) {
  // Covers all values of the flag byte, including those with the three unused upper bits set.
  for (int bits = 0; bits < 256; ++bits) {
    WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    w.U8(8, static_cast<uint8_t>(bits));
    weft::Message message = w.ToMessage(1, 0);
    DebugRendererSettings read;
    ASSERT_TRUE(ValidateAndRead<DebugSettings>(message, &read));
    const DebugRendererSettings expected{.tint_composited_content = (bits & 1) != 0,
                                         .tint_composited_content_modulate = (bits & 2) != 0,
                                         .show_overdraw_feedback = (bits & 4) != 0,
                                         .show_dc_layer_debug_borders = (bits & 8) != 0,
                                         .show_aggregated_damage = (bits & 16) != 0};
    ASSERT_EQ(read, expected) << bits;
    WireWriter written;
    written.StructHeader(written.Alloc(16), 16);
    // Only the five known bits are written back, so a received 0xFF goes out again as 0x1F.
    written.U8(8, static_cast<uint8_t>(bits & 0x1F));
    ASSERT_EQ(PayloadBytes(WriteStruct<DebugSettings>(read)),
              PayloadBytes(written.ToMessage(1, 0)));
  }
  base::trace_event::TracedValueJSON trace;
  // Alternating values make a swap of neighbouring fields visible in the trace.
  wire::DebugRendererSettings(true, false, true, false, true).WriteIntoTrace(&trace);
  EXPECT_EQ(trace.ToJSON(),
            "{\"tint_composited_content\":true,\"tint_composited_content_modulate\":false,"
            "\"show_overdraw_feedback\":true,\"show_dc_layer_debug_borders\":false,"
            "\"show_aggregated_damage\":true}");
}

TEST(RendererSettingsTraitsTest, OverlayStrategyNames) {
  using wire::OverlayStrategy;
  EXPECT_EQ(wire::OverlayStrategyToString(OverlayStrategy::kFullscreen), "kFullscreen");
  EXPECT_EQ(wire::OverlayStrategyToString(OverlayStrategy::kSingleOnTop), "kSingleOnTop");
  EXPECT_EQ(wire::OverlayStrategyToString(OverlayStrategy::kUnderlay), "kUnderlay");
  EXPECT_EQ(wire::OverlayStrategyToString(OverlayStrategy::kUnderlayKelp), "kUnderlayKelp");
  std::ostringstream stream;
  // The cast is well defined because a scoped enum has a fixed underlying type. The value 4 is
  // none of the named strategies, so this covers the fallback text and the stream operator
  // together.
  stream << static_cast<OverlayStrategy>(4);
  EXPECT_EQ(stream.str(), "Unknown OverlayStrategy value: 4");
}

}  // namespace
}  // namespace loom
