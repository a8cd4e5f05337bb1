#ifndef PLATFORM_MEDIA_BASE_LIMITS_H_
#define PLATFORM_MEDIA_BASE_LIMITS_H_

namespace media::limits {

// The largest width or height of a video frame, exclusive.
inline constexpr int kMaxDimension = 32768;
// The largest area of a video frame (16384 x 16384): keeps every plane's byte count far from
// overflow whatever size a peer names.
inline constexpr int kMaxCanvas = 1 << 28;

}  // namespace media::limits

#endif  // PLATFORM_MEDIA_BASE_LIMITS_H_
