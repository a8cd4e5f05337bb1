#ifndef PLATFORM_MEDIA_BASE_VIDEO_UTIL_H_
#define PLATFORM_MEDIA_BASE_VIDEO_UTIL_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace media {

class VideoFrame;

// The largest rect inside `bounds` with the aspect ratio of `content`, centred in `bounds`.
// Empty when either is empty.
LOOM_PLATFORM_EXPORT gfx::Rect ComputeLetterboxRegion(const gfx::Rect& bounds,
                                                      const gfx::Size& content);

// ComputeLetterboxRegion with every coordinate and size rounded down to even, so that the
// region starts and ends on whole 2x2 chroma blocks of a 4:2:0 frame.
LOOM_PLATFORM_EXPORT gfx::Rect ComputeLetterboxRegionForI420(const gfx::Rect& bounds,
                                                             const gfx::Size& content);

// Paints the frame's visible rect black outside `region` (all of it when `region` is empty).
// A chroma sample that also covers pixels inside `region` is left alone. Frames whose planes
// the CPU cannot reach are left unchanged.
LOOM_PLATFORM_EXPORT void LetterboxVideoFrame(VideoFrame* frame, const gfx::Rect& region);

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_UTIL_H_
