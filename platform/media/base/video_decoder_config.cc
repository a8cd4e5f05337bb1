/*
 * Decides whether a stream's geometry is acceptable and at what size it is shown. The natural size
 * is not stored: it is worked out from the visible rect and the aspect ratio on each call, and
 * IsValidConfig puts that result through the same limits as the coded and visible sizes.
 */
#include "platform/media/base/video_decoder_config.h"

#include <algorithm>
#include <cmath>

#include "platform/media/base/limits.h"

namespace media {

namespace {

bool IsValidSize(const gfx::Size& size) {
  return !size.IsEmpty() && size.width() < limits::kMaxDimension &&
         size.height() < limits::kMaxDimension &&
         static_cast<int64_t>(size.width()) * size.height() <= limits::kMaxCanvas;
}

// Clamps while still a double, since converting an out-of-range double to int is undefined. The
// result lies in 1 to 32767.
int ClampToDimension(double value) {
  return static_cast<int>(std::clamp(std::round(value), 1.0, limits::kMaxDimension - 1.0));
}

}  // namespace

VideoAspectRatio VideoAspectRatio::PAR(int width, int height) {
  return VideoAspectRatio(Type::kPixel, width, height);
}

VideoAspectRatio VideoAspectRatio::DAR(int width, int height) {
  return VideoAspectRatio(Type::kDisplay, width, height);
}

// A ratio of 0 marks the object invalid, which also avoids dividing by a zero height.
VideoAspectRatio::VideoAspectRatio(Type type, int width, int height)
    : type_(type), ratio_(width > 0 && height > 0 ? static_cast<double>(width) / height : 0) {}

gfx::Size VideoAspectRatio::GetNaturalSize(const gfx::Rect& visible_rect) const {
  const gfx::Size visible = visible_rect.size();
  if (!IsValid() || visible.IsEmpty()) return visible;
  // The pixel aspect ratio that makes the visible rect show at the wanted shape.
  const double pixel_ratio =
      type_ == Type::kPixel ? ratio_ : ratio_ * visible.height() / visible.width();
  // Stretching the short side keeps all the picture's detail. DAR(1, 1) of 100 x 50 gives a pixel
  // ratio of 0.5, so the height becomes 50 / 0.5 = 100.
  if (pixel_ratio >= 1)
    return gfx::Size(ClampToDimension(visible.width() * pixel_ratio), visible.height());
  return gfx::Size(visible.width(), ClampToDimension(visible.height() / pixel_ratio));
}

VideoDecoderConfig::VideoDecoderConfig() = default;

VideoDecoderConfig::VideoDecoderConfig(VideoCodec codec, VideoCodecProfile profile,
                                       AlphaMode alpha_mode,
                                       const VideoColorSpace& color_space_info,
                                       const gfx::Size& coded_size, const gfx::Rect& visible_rect,
                                       const VideoAspectRatio& aspect_ratio,
                                       EncryptionScheme encryption_scheme)
    : codec_(codec),
      profile_(profile),
      alpha_mode_(alpha_mode),
      color_space_info_(color_space_info),
      coded_size_(coded_size),
      visible_rect_(visible_rect),
      aspect_ratio_(aspect_ratio),
      encryption_scheme_(encryption_scheme) {}

// The natural size needs its own check, as clamping bounds each side but not the area: 16384 x
// 16384 at PAR(2, 1) gives 32767 x 16384, twice the allowed area.
bool VideoDecoderConfig::IsValidConfig() const {
  return codec_ != VideoCodec::kUnknown && IsValidSize(coded_size_) &&
         IsValidSize(visible_rect_.size()) && visible_rect_.x() >= 0 && visible_rect_.y() >= 0 &&
         visible_rect_.right() <= coded_size_.width() &&
         visible_rect_.bottom() <= coded_size_.height() && IsValidSize(natural_size());
}

}  // namespace media
