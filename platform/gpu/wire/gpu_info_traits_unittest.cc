/*
 * Pins the byte layout and the refusals of the GPU info, feature info and overlay traits. Helpers
 * lay out a payload by hand; the layout tests compare it with what the traits write for a matching
 * struct, then read the same bytes back and compare the result with that struct. The refusal cases
 * feed in bytes with one thing wrong and expect the read to fail. Because whole payloads are
 * compared, the helpers must allocate their blocks in the order the writer does.
 */
#include "platform/gpu/wire/gpu_info_traits.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gpu/wire/gpu_info.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace gpu {
namespace {

using weft::internal::ValidationError;
using weft::test::WireWriter;

// An array with no elements is its 8-byte header alone: size 8, count 0. It still gets a real
// pointer, unlike a missing array.
size_t EmptyArray(WireWriter& w) {
  const size_t at = w.Alloc(8);
  w.ArrayHeader(at, 8, 0);
  return at;
}

// The characters follow the 8-byte header with no terminator, so "3.2" gives a size of 11 and a
// count of 3.
size_t Text(WireWriter& w, const std::string& text) {
  const size_t at = w.Alloc(8 + text.size());
  w.ArrayHeader(at, static_cast<uint32_t>(8 + text.size()), static_cast<uint32_t>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) w.U8(at + 8 + i, static_cast<uint8_t>(text[i]));
  return at;
}

// GpuInfo (88 bytes: device pointer at 8, in-process and JPEG bits 0 and 1 of 16, visibility
// count at 20, initialization time pointer at 24, decoder capabilities at 32, encoder and image
// decoder profile arrays at 40 and 48, overlay info at 56, GL vendor, renderer and version
// strings at 64, 72 and 80), then what they point to, in that order. The capabilities (24
// bytes) hold their profile array at 8 and the flags at 16; the lists here are empty.
WireWriter InfoBytes(int64_t initialization_micros, bool with_device = true,
                     uint32_t overlay_support = 3) {
  WireWriter w;
  // The first block, so it starts at offset 0, which the header and field offsets below rely on.
  w.Alloc(88);
  w.StructHeader(0, 88);
  // Without the device, the pointer at 8 stays null, which the validator reports as kMissingValue.
  if (with_device) {
    const size_t device = w.Alloc(24);
    w.StructHeader(device, 24);
    w.U32(device + 8, 0x8086);
    w.U32(device + 12, 0x1234);
    w.U8(device + 16, 1);
    w.Pointer(8, device);
  }
  w.U8(16, 0b11);
  w.U32(20, 3);
  const size_t time = w.Alloc(16);
  w.StructHeader(time, 16);
  // The cast keeps the bit pattern: -1 is stored as 64 one bits and read back as -1.
  w.U64(time + 8, static_cast<uint64_t>(initialization_micros));
  w.Pointer(24, time);
  const size_t capabilities = w.Alloc(24);
  w.StructHeader(capabilities, 24);
  // The list is allocated here, directly after the capabilities that own it and before the encoder
  // array.
  w.Pointer(capabilities + 8, EmptyArray(w));
  w.U32(capabilities + 16, 6);
  w.Pointer(32, capabilities);
  w.Pointer(40, EmptyArray(w));
  w.Pointer(48, EmptyArray(w));
  const size_t overlay = w.Alloc(32);
  w.StructHeader(overlay, 32);
  // Bit 0, direct composition, is clear and bit 1, overlay support, is set, as in Info().
  w.U8(overlay + 8, 0b10);
  // Offset 24 is the rgb10a2 support, and the default 3 is kSoftware. The supports at 12, 16 and
  // 20 are left unset, like the defaults in Info().
  w.U32(overlay + 24, overlay_support);
  w.Pointer(56, overlay);
  w.Pointer(64, Text(w, "Vendor"));
  w.Pointer(72, Text(w, "Renderer"));
  w.Pointer(80, Text(w, "3.2"));
  return w;
}

// The struct that InfoBytes(2500) spells out in bytes; a change to one needs the same change in
// the other.
GPUInfo Info() {
  GPUInfo info;
  info.gpu = {.vendor_id = 0x8086, .device_id = 0x1234, .active = true};
  info.in_process_gpu = true;
  info.initialization_time = base::Microseconds(2500);
  info.visibility_callback_call_count = 3;
  info.video_decode_accelerator_capabilities.flags = 6;
  info.jpeg_decode_accelerator_supported = true;
  info.overlay_info.supports_overlays = true;
  info.overlay_info.rgb10a2_overlay_support = OverlaySupport::kSoftware;
  info.gl_vendor = "Vendor";
  info.gl_renderer = "Renderer";
  info.gl_version = "3.2";
  return info;
}

// GpuFeatureInfo (24 bytes: status array pointer at 8, workaround array pointer at 16).
WireWriter FeatureBytes(const std::vector<uint32_t>& statuses,
                        const std::vector<int32_t>& workarounds) {
  WireWriter w;
  w.Alloc(24);
  w.StructHeader(0, 24);
  // Offset 8 comes first so that the statuses are laid out before the workarounds. The workaround
  // ids are turned into uint32 to share the loop; -1 becomes 0xFFFFFFFF, which reads back as -1.
  for (auto [field, values] :
       {std::pair{8, statuses},
        std::pair{16, std::vector<uint32_t>(workarounds.begin(), workarounds.end())}}) {
    // Header plus four bytes an element: seven statuses take 8 + 28 = 36 bytes.
    const size_t array = w.Alloc(8 + 4 * values.size());
    w.ArrayHeader(array, static_cast<uint32_t>(8 + 4 * values.size()),
                  static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) w.U32(array + 8 + 4 * i, values[i]);
    w.Pointer(static_cast<size_t>(field), array);
  }
  return w;
}

// Seven entries, the length the status array must have. The numbers match the enumerators listed
// in FeatureInfoLayoutBothWays, from kGpuFeatureStatusEnabled as 0 to kGpuFeatureStatusUndefined
// as 4.
const std::vector<uint32_t> kStatuses = {0, 1, 2, 3, 4, 0, 2};

TEST(GpuInfoTraitsTest, InfoLayoutBothWays) {
  EXPECT_EQ(weft::test::PayloadBytes(weft::test::WriteStruct<wire::GpuInfoDataView>(Info())),
            InfoBytes(2500).payload());
  weft::Message message = InfoBytes(2500).ToMessage(1, 0);
  GPUInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::GpuInfoDataView>(message, &read));
  EXPECT_EQ(read, Info());
}

// InfoBytes leaves the profile lists empty, so this test puts one entry in each and checks the
// round trip by value rather than by bytes. The minimum and maximum sizes differ, so swapping them
// would show.
TEST(GpuInfoTraitsTest, TheVideoAndImageCapabilitiesTravelWhole) {
  GPUInfo info = Info();
  info.video_decode_accelerator_capabilities.supported_profiles = {
      {.profile = 12, .max_resolution = gfx::Size(4096, 2160),
       .min_resolution = gfx::Size(16, 16), .encrypted_only = true}};
  info.video_encode_accelerator_supported_profiles = {
      {.profile = 1, .min_resolution = gfx::Size(2, 2), .max_resolution = gfx::Size(1920, 1080),
       .max_framerate_numerator = 60, .max_framerate_denominator = 1}};
  info.image_decode_accelerator_supported_profiles = {
      {.image_type = 1, .min_encoded_dimensions = gfx::Size(1, 1),
       .max_encoded_dimensions = gfx::Size(8192, 8192), .subsamplings = {0, 2}}};
  weft::Message message = weft::test::WriteStruct<wire::GpuInfoDataView>(info);
  GPUInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::GpuInfoDataView>(message, &read));
  EXPECT_EQ(read, info);
}

TEST(GpuInfoTraitsTest, FeatureInfoLayoutBothWays) {
  GpuFeatureInfo info;
  info.status_values = {kGpuFeatureStatusEnabled,   kGpuFeatureStatusBlocklisted,
                        kGpuFeatureStatusDisabled,  kGpuFeatureStatusSoftware,
                        kGpuFeatureStatusUndefined, kGpuFeatureStatusEnabled,
                        kGpuFeatureStatusDisabled};
  // Not in ascending order and with a zero in it: the order has to survive, and zero counts as a
  // valid id.
  info.enabled_gpu_driver_bug_workarounds = {106, 0};
  EXPECT_EQ(weft::test::PayloadBytes(weft::test::WriteStruct<wire::GpuFeatureInfoDataView>(info)),
            FeatureBytes(kStatuses, {106, 0}).payload());
  weft::Message message = FeatureBytes(kStatuses, {106, 0}).ToMessage(1, 0);
  GpuFeatureInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::GpuFeatureInfoDataView>(message, &read));
  EXPECT_EQ(read, info);
}

// Separates the two places where a message can be refused. Where kNone is expected, the layout is
// sound and Read in the traits has to reject the value; otherwise the validator stops the message
// first. ValidateAndRead must fail either way.
TEST(GpuInfoTraitsTest, Refusals) {
  const struct {
    const char* name;
    bool feature_info;
    WireWriter bytes;
    ValidationError error;  // kNone: validates, and the reader refuses.
  } cases[] = {
      {"negative initialization time", false, InfoBytes(-1), ValidationError::kNone},
      {"no device", false, InfoBytes(1, false), ValidationError::kMissingValue},
      {"unknown overlay support", false, InfoBytes(1, true, 4), ValidationError::kNone},
      {"negative workaround id", true, FeatureBytes(kStatuses, {5, -1}), ValidationError::kNone},
      {"six statuses", true, FeatureBytes({0, 0, 0, 0, 0, 0}, {}),
       ValidationError::kBadArrayHeader},
      {"status 5", true, FeatureBytes({0, 0, 0, 0, 0, 0, 5}, {}),
       ValidationError::kUnknownEnumValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    weft::Message message = c.bytes.ToMessage(1, 0);
    // The two structs need different views and output types, so the flag picks which pair to run.
    if (c.feature_info) {
      EXPECT_EQ(weft::test::ValidateStruct<wire::GpuFeatureInfoDataView>(message), c.error);
      GpuFeatureInfo read;
      EXPECT_FALSE(weft::test::ValidateAndRead<wire::GpuFeatureInfoDataView>(message, &read));
    } else {
      EXPECT_EQ(weft::test::ValidateStruct<wire::GpuInfoDataView>(message), c.error);
      GPUInfo read;
      EXPECT_FALSE(weft::test::ValidateAndRead<wire::GpuInfoDataView>(message, &read));
    }
  }
}

// OverlayInfo (32 bytes: the two flags in bits 0 and 1 of 8, the four supports at 12 to 24).
WireWriter OverlayBytes(uint32_t nv12_support) {
  WireWriter w;
  w.Alloc(32);
  w.StructHeader(0, 32);
  w.U8(8, 0b10);
  // yuy2 is kDirect (1) here and rgb10a2 below is kSoftware (3); nv12 is the one the test varies,
  // with 2 for kScaling.
  w.U32(12, 1);
  w.U32(16, nv12_support);
  w.U32(20, 0);
  w.U32(24, 3);
  return w;
}

TEST(GpuInfoTraitsTest, OverlayInfoLayoutBothWaysAndUnknownSupportRefused) {
  OverlayInfo info;
  info.supports_overlays = true;
  info.yuy2_overlay_support = OverlaySupport::kDirect;
  info.nv12_overlay_support = OverlaySupport::kScaling;
  info.rgb10a2_overlay_support = OverlaySupport::kSoftware;
  EXPECT_EQ(weft::test::PayloadBytes(weft::test::WriteStruct<wire::OverlayInfoDataView>(info)),
            OverlayBytes(2).payload());
  weft::Message message = OverlayBytes(2).ToMessage(1, 0);
  OverlayInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<wire::OverlayInfoDataView>(message, &read));
  EXPECT_EQ(read, info);
  // 4 is one past kSoftware and 0xFFFFFFFF becomes -1 as int32, so the two values exercise the
  // upper and the lower bound.
  for (uint32_t bad : {4u, 0xFFFFFFFFu}) {
    weft::Message refused = OverlayBytes(bad).ToMessage(1, 0);
    EXPECT_FALSE(weft::test::ValidateAndRead<wire::OverlayInfoDataView>(refused, &read)) << bad;
  }
}

}  // namespace
}  // namespace gpu
