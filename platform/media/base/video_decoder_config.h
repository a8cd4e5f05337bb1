#ifndef PLATFORM_MEDIA_BASE_VIDEO_DECODER_CONFIG_H_
#define PLATFORM_MEDIA_BASE_VIDEO_DECODER_CONFIG_H_

#include <optional>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/media/base/video_codecs.h"
#include "platform/media/base/video_color_space.h"

namespace media {

// How a stream's pixels are to be stretched for display: by a pixel aspect ratio or to a
// display aspect ratio. A default one (or one of a non-positive ratio) is invalid and leaves
// sizes as they are.
class LOOM_PLATFORM_EXPORT VideoAspectRatio {
 public:
  VideoAspectRatio() = default;
  static VideoAspectRatio PAR(int width, int height);
  static VideoAspectRatio DAR(int width, int height);

  bool IsValid() const { return ratio_ > 0; }
  // The size to show `visible_rect` at: only ever enlarged in one dimension, within the media
  // limits; the visible size when invalid.
  gfx::Size GetNaturalSize(const gfx::Rect& visible_rect) const;

  friend bool operator==(const VideoAspectRatio&, const VideoAspectRatio&) = default;

 private:
  enum class Type { kPixel, kDisplay };
  VideoAspectRatio(Type type, int width, int height);

  Type type_ = Type::kPixel;
  double ratio_ = 0;
};

// Everything a decoder must know of a stream before the first buffer.
class LOOM_PLATFORM_EXPORT VideoDecoderConfig {
 public:
  enum class AlphaMode { kHasAlpha = 0, kIsOpaque = 1 };

  VideoDecoderConfig();
  VideoDecoderConfig(VideoCodec codec, VideoCodecProfile profile, AlphaMode alpha_mode,
                     const VideoColorSpace& color_space_info, const gfx::Size& coded_size,
                     const gfx::Rect& visible_rect, const VideoAspectRatio& aspect_ratio,
                     EncryptionScheme encryption_scheme);

  // A known codec, and sizes within the media limits with the visible rect inside the coded
  // size.
  bool IsValidConfig() const;

  VideoCodec codec() const { return codec_; }
  VideoCodecProfile profile() const { return profile_; }
  AlphaMode alpha_mode() const { return alpha_mode_; }
  const VideoColorSpace& color_space_info() const { return color_space_info_; }
  void set_color_space_info(const VideoColorSpace& info) { color_space_info_ = info; }
  const gfx::Size& coded_size() const { return coded_size_; }
  const gfx::Rect& visible_rect() const { return visible_rect_; }
  const VideoAspectRatio& aspect_ratio() const { return aspect_ratio_; }
  gfx::Size natural_size() const { return aspect_ratio_.GetNaturalSize(visible_rect_); }
  EncryptionScheme encryption_scheme() const { return encryption_scheme_; }
  bool is_encrypted() const { return encryption_scheme_ != EncryptionScheme::kUnencrypted; }
  const std::optional<gfx::HDRMetadata>& hdr_metadata() const { return hdr_metadata_; }
  void set_hdr_metadata(const std::optional<gfx::HDRMetadata>& metadata) {
    hdr_metadata_ = metadata;
  }

  friend bool operator==(const VideoDecoderConfig&, const VideoDecoderConfig&) = default;

 private:
  VideoCodec codec_ = VideoCodec::kUnknown;
  VideoCodecProfile profile_ = VIDEO_CODEC_PROFILE_UNKNOWN;
  AlphaMode alpha_mode_ = AlphaMode::kIsOpaque;
  VideoColorSpace color_space_info_;
  gfx::Size coded_size_;
  gfx::Rect visible_rect_;
  VideoAspectRatio aspect_ratio_;
  EncryptionScheme encryption_scheme_ = EncryptionScheme::kUnencrypted;
  std::optional<gfx::HDRMetadata> hdr_metadata_;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_DECODER_CONFIG_H_
