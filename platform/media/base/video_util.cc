/*
 * Fits content of one shape into bounds of another and paints the bars around it. The region
 * functions are pure arithmetic; the painter clips a region to the visible rect, converts it to
 * the elements of each plane and fills what lies outside. Rounding is outward at the region's
 * edges, so shared chroma samples keep their content.
 */
#include "platform/media/base/video_util.h"

#include <libyuv.h>

#include <algorithm>
#include <cstdint>

#include "platform/media/base/video_frame.h"

namespace media {

namespace {

// Black in the frame's YUV range: limited-range video puts it at 16.
uint8_t BlackLuma(const VideoFrame& frame) {
  return frame.ColorSpace().range() == gfx::ColorSpace::RangeID::kFull ? 0 : 16;
}

// Chroma 128 is neutral grey, and alpha 255 is opaque. In the interleaved plane U and V take the
// same value, so one byte fills both.
uint8_t FillByte(const VideoFrame& frame, size_t plane) {
  if (plane == VideoFrame::kYPlane) return BlackLuma(frame);
  if (plane == VideoFrame::kAPlane) return 255;
  return 128;
}

// Plain division truncates towards zero; this rounds down for negatives too: -3 by 2 gives -2, not
// -1. `divisor` must be positive.
int FloorDivInt(int value, int divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}
int CeilDivInt(int value, int divisor) { return -FloorDivInt(-value, divisor); }

// A rect of whole elements of one plane: [x0, x1) by [y0, y1).
struct PlaneRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The elements of a plane that any pixel of `rect` touches.
PlaneRect ToPlane(const gfx::Rect& rect, const gfx::Size& sample) {
  // The start rounds down and the end up: pixels [3, 7) become chroma elements [1, 4).
  return {FloorDivInt(rect.x(), sample.width()), FloorDivInt(rect.y(), sample.height()),
          CeilDivInt(rect.right(), sample.width()), CeilDivInt(rect.bottom(), sample.height())};
}

void FillRect(VideoFrame* frame, size_t plane, int x0, int y0, int x1, int y1) {
  // A region touching an edge of the visible rect leaves an empty band there.
  if (x1 <= x0 || y1 <= y0) return;
  const int stride = frame->stride(plane);
  const int bytes_per_element = VideoFrame::BytesPerElement(frame->format(), plane);
  uint8_t* plane_data = frame->writable_data(plane);
  if (frame->format() == PIXEL_FORMAT_ARGB || frame->format() == PIXEL_FORMAT_XRGB) {
    // Takes the plane's start and a pixel offset, unlike SetPlane below. The value is opaque
    // black, alpha in the high byte.
    libyuv::ARGBRect(plane_data, stride, x0, y0, x1 - x0, y1 - y0, 0xFF000000u);
    return;
  }
  uint8_t* start =
      plane_data + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * bytes_per_element;
  libyuv::SetPlane(start, stride, (x1 - x0) * bytes_per_element, y1 - y0, FillByte(*frame, plane));
}

void LetterboxPlane(VideoFrame* frame, size_t plane, const gfx::Rect& keep) {
  const gfx::Size sample = VideoFrame::SampleSize(frame->format(), plane);
  const PlaneRect all = ToPlane(frame->visible_rect(), sample);
  if (keep.IsEmpty()) {
    FillRect(frame, plane, all.x0, all.y0, all.x1, all.y1);
    return;
  }
  const PlaneRect kept = ToPlane(keep, sample);
  // Top and bottom bands span the full width; the side bands cover only the kept rows, so no
  // element is painted twice.
  FillRect(frame, plane, all.x0, all.y0, all.x1, kept.y0);
  FillRect(frame, plane, all.x0, kept.y1, all.x1, all.y1);
  FillRect(frame, plane, all.x0, kept.y0, kept.x0, kept.y1);
  FillRect(frame, plane, kept.x1, kept.y0, all.x1, kept.y1);
}

}  // namespace

gfx::Rect ComputeLetterboxRegion(const gfx::Rect& bounds, const gfx::Size& content) {
  if (bounds.IsEmpty() || content.IsEmpty()) return gfx::Rect();
  // Cross-multiplied in 64 bits: the sizes are ints, their products are not.
  const int64_t bounds_w = bounds.width();
  const int64_t bounds_h = bounds.height();
  const int64_t content_w = content.width();
  const int64_t content_h = content.height();
  int64_t width = bounds_w;
  int64_t height = bounds_h;
  // True when the content is relatively wider than the bounds, so that width is the limit.
  if (content_w * bounds_h > bounds_w * content_h) {
    // Adding half the divisor rounds to nearest: 3 x 2 content in 100 x 100 gets (200 + 1) / 3 =
    // 67 rows.
    height = (bounds_w * content_h + content_w / 2) / content_w;
  } else {
    width = (bounds_h * content_w + content_h / 2) / content_h;
  }
  width = std::min(width, bounds_w);
  height = std::min(height, bounds_h);
  // An odd leftover puts its extra pixel on the right or bottom: 49 spare columns split 24 and 25.
  return gfx::Rect(bounds.x() + static_cast<int>((bounds_w - width) / 2),
                   bounds.y() + static_cast<int>((bounds_h - height) / 2), static_cast<int>(width),
                   static_cast<int>(height));
}

gfx::Rect ComputeLetterboxRegionForI420(const gfx::Rect& bounds, const gfx::Size& content) {
  const gfx::Rect region = ComputeLetterboxRegion(bounds, content);
  return gfx::Rect(region.x() & ~1, region.y() & ~1, region.width() & ~1, region.height() & ~1);
}

void LetterboxVideoFrame(VideoFrame* frame, const gfx::Rect& region) {
  if (!frame->IsMappable()) return;
  gfx::Rect keep = region;
  // Keeps the bands inside the visible rect, which LetterboxPlane relies on.
  keep.Intersect(frame->visible_rect());
  for (size_t plane = 0; plane < VideoFrame::NumPlanes(frame->format()); ++plane) {
    LetterboxPlane(frame, plane, keep);
  }
}

}  // namespace media
