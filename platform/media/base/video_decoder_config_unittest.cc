/*
 * Pins down which stream configurations are accepted, how aspect ratios change the shown size, and
 * the profile names. Most validity cases start from a good 320 x 240 VP9 stream and spoil one
 * property, so a failure points at one condition of IsValidConfig.
 */
#include "platform/media/base/video_decoder_config.h"

#include <gtest/gtest.h>

namespace media {
namespace {

VideoDecoderConfig Config(VideoCodec codec, gfx::Size coded, gfx::Rect visible,
                          VideoAspectRatio aspect = VideoAspectRatio()) {
  return VideoDecoderConfig(codec, VP9PROFILE_PROFILE0, VideoDecoderConfig::AlphaMode::kIsOpaque,
                            VideoColorSpace(), coded, visible, aspect,
                            EncryptionScheme::kUnencrypted);
}

TEST(VideoDecoderConfigTest, ValidityNeedsACodecAndSizesWithinTheLimits) {
  EXPECT_FALSE(VideoDecoderConfig().IsValidConfig());
  EXPECT_TRUE(Config(VideoCodec::kVP9, {320, 240}, gfx::Rect(320, 240)).IsValidConfig());
  EXPECT_FALSE(Config(VideoCodec::kUnknown, {320, 240}, gfx::Rect(320, 240)).IsValidConfig());
  // The size fits, but the offset puts the right edge at 328, past the coded width of 320.
  EXPECT_FALSE(Config(VideoCodec::kVP9, {320, 240}, gfx::Rect(8, 0, 320, 240)).IsValidConfig());
  // The dimension limit is exclusive, so 32768 is the smallest width refused.
  EXPECT_FALSE(Config(VideoCodec::kVP9, {32768, 16}, gfx::Rect(16, 16)).IsValidConfig());
  // Both sides are below the limit; the area of 400,000,000 exceeds the 268,435,456 allowed.
  EXPECT_FALSE(Config(VideoCodec::kVP9, {20000, 20000}, gfx::Rect(16, 16)).IsValidConfig());
  EXPECT_FALSE(Config(VideoCodec::kVP9, {320, 240}, gfx::Rect()).IsValidConfig());
}

TEST(VideoDecoderConfigTest, AspectRatioWidensOrHeightensTheNaturalSize) {
  const gfx::Rect visible(0, 0, 720, 480);
  EXPECT_EQ(VideoAspectRatio().GetNaturalSize(visible), gfx::Size(720, 480));
  // Pixels 4:3 wide: the width grows.
  EXPECT_EQ(VideoAspectRatio::PAR(4, 3).GetNaturalSize(visible), gfx::Size(960, 480));
  // A 16:9 display of a 3:2 picture: wider, so the width grows to 480 x 16 / 9.
  EXPECT_EQ(VideoAspectRatio::DAR(16, 9).GetNaturalSize(visible), gfx::Size(853, 480));
  // A 4:3 display of it: narrower, so the height grows to 720 x 3 / 4.
  EXPECT_EQ(VideoAspectRatio::DAR(4, 3).GetNaturalSize(visible), gfx::Size(720, 540));
  EXPECT_FALSE(VideoAspectRatio::PAR(0, 3).IsValid());
  EXPECT_EQ(
      Config(VideoCodec::kH264, {720, 480}, visible, VideoAspectRatio::PAR(4, 3)).natural_size(),
      gfx::Size(960, 480));
}

TEST(VideoCodecsTest, ProfileNames) {
  EXPECT_EQ(GetProfileName(VP9PROFILE_PROFILE2), "vp9 profile2");
  EXPECT_EQ(GetProfileName(H264PROFILE_HIGH), "h264 high");
  // The enum has a fixed underlying type, so casting 99 is well defined and reaches the fallback
  // name.
  EXPECT_EQ(GetProfileName(static_cast<VideoCodecProfile>(99)), "unknown");
  // Guards the number itself, because other processes read it.
  EXPECT_EQ(static_cast<int>(VP9PROFILE_PROFILE2), 14);
}

}  // namespace
}  // namespace media
