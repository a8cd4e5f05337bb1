/*
 * Checks the capture traits by writing sample values into messages, reading them back and
 * comparing. Some cases look at raw payload bytes, which pins the layout as well as the round
 * trip. Others feed in values that are well formed as structs but mean nothing, to show that the
 * traits themselves refuse them.
 */
#include "platform/media/capture/wire/video_capture_types_traits.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "gtest/gtest.h"
#include "platform/media/capture/wire/video_capture_types.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace media {
namespace {

using FormatTraits = weft::EnumTraits<capture::wire::VideoPixelFormat, VideoPixelFormat>;

// Covers accepted numbers, the gap at 8 and 9, and values beyond either end, 12 and -1. An
// accepted number must also come back unchanged from ToWire.
TEST(VideoCaptureTypesTraitsTest, PixelFormatsGoThroughThePickleTraits) {
  const struct {
    int32_t value;
    bool reads;
  } cases[] = {{0, true}, {1, true}, {6, true}, {10, true}, {11, true},
               {8, false}, {9, false}, {12, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Preset to a real format, so a read that claimed success without writing would show up in the
    // comparison below.
    VideoPixelFormat format = PIXEL_FORMAT_YV12;
    EXPECT_EQ(FormatTraits::FromWire(static_cast<capture::wire::VideoPixelFormat>(c.value), &format),
              c.reads);
    // A refused value leaves no format to compare or to write back.
    if (!c.reads) continue;
    EXPECT_EQ(format, static_cast<VideoPixelFormat>(c.value));
    EXPECT_EQ(static_cast<int32_t>(FormatTraits::ToWire(format)), c.value);
  }
}

// Fills some optionals and leaves others empty, device_scale_factor among them, so that a round
// trip exercises both.
wire::VideoFrameInfo SampleInfo() {
  wire::VideoFrameInfo info;
  info.timestamp = base::Milliseconds(40);
  info.metadata.capture_counter = 7;
  info.metadata.frame_rate = 30.0;
  info.metadata.reference_time = base::TimeTicks() + base::Seconds(2);
  info.metadata.capture_update_rect = gfx::Rect(1, 2, 3, 4);
  info.metadata.top_controls_visible_height = 56.0;
  info.metadata.crop_version = 3;
  info.pixel_format = PIXEL_FORMAT_NV12;
  info.coded_size = gfx::Size(64, 48);
  info.visible_rect = gfx::Rect(0, 0, 60, 40);
  info.color_space = gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709,
                                     gfx::ColorSpace::TransferID::kBT709,
                                     gfx::ColorSpace::MatrixID::kBT709,
                                     gfx::ColorSpace::RangeID::kLimited);
  // NV12 has two planes. At a coded width of 64, the luma row takes 64 bytes and the chroma row 32
  // pairs of two bytes, again 64; the other two planes are unused.
  info.strides = wire::PlaneStrides{{64, 64, 0, 0}};
  return info;
}

TEST(VideoCaptureTypesTraitsTest, FrameInfoIsSixtyFourBytesAndReadsBack) {
  const wire::VideoFrameInfo info = SampleInfo();
  weft::Message message = weft::test::WriteStruct<capture::wire::VideoFrameInfoDataView>(info);
  const std::vector<uint8_t> bytes = weft::test::PayloadBytes(message);
  // The payload opens with two 32-bit words, the first of which gives the struct's size in bytes.
  uint32_t header[2];
  std::memcpy(header, bytes.data(), sizeof(header));
  EXPECT_EQ(header[0], 64u);
  EXPECT_EQ(header[1], 0u);
  int32_t format;
  // The pixel format lies 24 bytes into the payload; the next test overwrites it at the same
  // offset.
  std::memcpy(&format, bytes.data() + 24, sizeof(format));
  EXPECT_EQ(format, 6);

  wire::VideoFrameInfo read;
  ASSERT_TRUE(weft::test::ValidateAndRead<capture::wire::VideoFrameInfoDataView>(message, &read));
  EXPECT_EQ(read.timestamp, info.timestamp);
  EXPECT_EQ(read.metadata, info.metadata);
  // The writer sends 0 for this missing number, so this shows that the flag, not the value,
  // decides.
  EXPECT_FALSE(read.metadata.device_scale_factor.has_value());
  EXPECT_EQ(read.pixel_format, PIXEL_FORMAT_NV12);
  EXPECT_EQ(read.coded_size, info.coded_size);
  EXPECT_EQ(read.visible_rect, info.visible_rect);
  EXPECT_EQ(read.color_space, info.color_space);
  ASSERT_TRUE(read.strides.has_value());
  EXPECT_EQ(read.strides->stride_by_plane[1], 64u);
}

TEST(VideoCaptureTypesTraitsTest, FrameInfoWithAnUnknownFormatIsRefused) {
  weft::Message message =
      weft::test::WriteStruct<capture::wire::VideoFrameInfoDataView>(SampleInfo());
  // 9 falls in the gap between known formats. Struct validation still passes, because only the
  // number's meaning is wrong, and the refusal comes from the format's FromWire.
  const int32_t unknown = 9;
  std::memcpy(message.mutable_payload() + 24, &unknown, sizeof(unknown));
  EXPECT_EQ(weft::test::ValidateStruct<capture::wire::VideoFrameInfoDataView>(message),
            weft::internal::ValidationError::kNone);
  wire::VideoFrameInfo read;
  EXPECT_FALSE(weft::test::ValidateAndRead<capture::wire::VideoFrameInfoDataView>(message, &read));
}

// Puts NaN in each floating-point field in turn, with the other fields ordinary, so that each
// check is proved separately.
TEST(VideoCaptureTypesTraitsTest, FeedbackThatIsNotANumberIsRefused) {
  const struct {
    const char* what;
    VideoCaptureFeedback feedback;
    bool reads;
  } cases[] = {
      {"default", VideoCaptureFeedback(), true},
      {"busy", VideoCaptureFeedback{0.75, 15.0f, 640 * 480}, true},
      {"utilisation NaN",
       VideoCaptureFeedback{std::numeric_limits<double>::quiet_NaN(), 30.0f, 100}, false},
      {"frame rate NaN",
       VideoCaptureFeedback{0.5, std::numeric_limits<float>::quiet_NaN(), 100}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    weft::Message message =
        weft::test::WriteStruct<capture::wire::VideoCaptureFeedbackDataView>(c.feedback);
    // Eight bytes of header, eight for the double, four for the float and four for the int32 make
    // 24.
    EXPECT_EQ(message.payload_num_bytes(), 24u);
    VideoCaptureFeedback read;
    EXPECT_EQ(weft::test::ValidateAndRead<capture::wire::VideoCaptureFeedbackDataView>(message,
                                                                                      &read),
              c.reads);
    if (c.reads) {
      EXPECT_EQ(read, c.feedback);
    }
  }
}

}  // namespace
}  // namespace media
