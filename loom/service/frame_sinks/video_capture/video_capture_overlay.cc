// The overlay: its image and bounds, where the sprite lands in a captured frame, and the
// renderers that blend it there.

#include "loom/service/frame_sinks/video_capture/video_capture_overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/media/base/video_types.h"

namespace loom {

namespace {

// A destination edge snapped to even coordinates, computed as the frame region's offset plus
// the fraction of its extent, rounded to float.
float Edge(float fraction, int region_origin, int region_extent) {
  // The sum is formed in double and rounded once to float, which absorbs the small error already
  // in `fraction`. 0.9f lies just under 0.9, so 0.9f * 1000 is about 899.99998 and rounds to 900;
  // taken raw as an end edge, EvenSpan would floor it to 898.
  return static_cast<float>(std::fma(static_cast<double>(fraction),
                                     static_cast<double>(region_extent),
                                     static_cast<double>(region_origin)));
}

// The even-snapped span [2L, 2R) of [start, end), inward.
std::pair<int, int> EvenSpan(float start, float end) {
  // Halving, rounding and doubling gives even coordinates: edges 101.2 and 150.8 halve to 50.6 and
  // 75.4, become 51 and 75, and return {102, 48}. Saturating the halves to 16 bits keeps the
  // doubled values within int even for infinite edges.
  const int low = base::saturated_cast<int16_t>(std::ceil(start * 0.5f));
  const int high = base::saturated_cast<int16_t>(std::floor(end * 0.5f));
  // A span too short to hold an even pair has `high` below `low`, as 2.5 to 3.5 gives 2 and 1; its
  // extent is then 0, not negative.
  return {2 * low, std::max(0, 2 * (high - low))};
}

// Even-snapped inward: left edges of positive values move right, right edges move left.
std::pair<int, int> SnapInward(int start, int extent) {
  // For start 101 and extent 50, left becomes 102 and the right edge 151 becomes 150, so the
  // extent is 48. The clamped arithmetic saturates where plain int would overflow.
  const int left = base::ClampAdd(start, start % 2);
  const int right_edge = base::ClampAdd(start, extent);
  const int right = base::ClampSub(right_edge, right_edge % 2);
  return {left, std::max(0, base::ClampSub(right, left))};
}

bool ImageShows(const SkBitmap& image, const gfx::RectF& bounds) {
  return !image.drawsNothing() && image.width() > 0 && image.height() > 0 &&
         bounds.width() != 0 && bounds.height() != 0;
}

}  // namespace

std::string VideoCaptureOverlay::CapturedFrameProperties::ToString() const {
  return base::StringPrintf("%s from %s into %s, format %s", capture_region.ToString().c_str(),
                            frame_region.ToString().c_str(), content_rect.ToString().c_str(),
                            media::VideoPixelFormatToString(format).c_str());
}

std::string VideoCaptureOverlay::BlendInformation::ToString() const {
  return base::StringPrintf("src_rect=%s, src_rect_in_content=%s, dst_rect_in_content=%s",
                            src_rect.ToString().c_str(), src_rect_in_content.ToString().c_str(),
                            dst_rect_in_content.ToString().c_str());
}

VideoCaptureOverlay::VideoCaptureOverlay(
    FrameSource* frame_source, weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay> receiver)
    : frame_source_(frame_source) {
  if (!receiver.is_valid()) return;
  receiver_.Bind(std::move(receiver));
  // The frame source destroys this overlay, so nothing may follow the call.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](VideoCaptureOverlay* overlay) {
        overlay->frame_source_->OnOverlayConnectionLost(overlay);
      },
      base::Unretained(this)));
}

VideoCaptureOverlay::~VideoCaptureOverlay() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  sprite_ = nullptr;
  image_.reset();
}

void VideoCaptureOverlay::SetImageAndBounds(SkBitmap image, gfx::RectF bounds) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Taken before image_ and bounds_ change, since the area the sprite leaves must be captured
  // again too.
  const gfx::Rect old_area = ComputeSourceMutationRect();
  image_ = std::move(image);
  bounds_ = bounds;
  image_.setImmutable();
  // The cached sprite was made from the previous image. MakeRenderer compares only size and
  // format, so a sprite kept here would go on drawing the old pixels.
  sprite_ = nullptr;
  InvalidateAndRefresh(old_area);
}

void VideoCaptureOverlay::SetBounds(gfx::RectF bounds) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (bounds == bounds_) return;
  const gfx::Rect old_area = ComputeSourceMutationRect();
  bounds_ = bounds;
  InvalidateAndRefresh(old_area);
}

void VideoCaptureOverlay::InvalidateAndRefresh(const gfx::Rect& old_area) {
  const gfx::Rect new_area = ComputeSourceMutationRect();
  if (old_area.IsEmpty() && new_area.IsEmpty()) return;
  // One of the two may be empty, as when the sprite first appears or is hidden; it is passed on
  // all the same. The refresh follows both invalidations.
  frame_source_->InvalidateRect(old_area);
  frame_source_->InvalidateRect(new_area);
  frame_source_->RefreshNow();
}

gfx::Rect VideoCaptureOverlay::ComputeSourceMutationRect() const {
  if (!ImageShows(image_, bounds_)) return gfx::Rect();
  const gfx::Size source_size = frame_source_->GetSourceSize();
  const float width = static_cast<float>(source_size.width());
  const float height = static_cast<float>(source_size.height());
  // Rounds outward, so a partly covered source pixel counts too, then clips: x 950 with width 100
  // on a source 1000 wide leaves 950 to 1000.
  gfx::Rect rect = gfx::ToEnclosingRect(gfx::RectF(bounds_.x() * width, bounds_.y() * height,
                                                   bounds_.width() * width,
                                                   bounds_.height() * height));
  rect.Intersect(gfx::Rect(source_size));
  return rect;
}

std::optional<VideoCaptureOverlay::BlendInformation>
VideoCaptureOverlay::CalculateBlendInformation(const CapturedFrameProperties& properties) const {
  if (!ImageShows(image_, bounds_)) return std::nullopt;
  const gfx::Rect& region = properties.frame_region;
  const auto [x, width] =
      EvenSpan(Edge(bounds_.x(), region.x(), region.width()),
               Edge(bounds_.x() + bounds_.width(), region.x(), region.width()));
  const auto [y, height] =
      EvenSpan(Edge(bounds_.y(), region.y(), region.height()),
               Edge(bounds_.y() + bounds_.height(), region.y(), region.height()));
  const gfx::Rect sprite_rect(x, y, width, height);
  const gfx::Rect& capture = properties.capture_region;
  const gfx::Rect& content = properties.content_rect;
  // Also ends here when EvenSpan shrank the sprite to nothing, as an empty rectangle intersects
  // nothing.
  if (!sprite_rect.Intersects(capture)) return std::nullopt;

  // Stays empty for an empty content_rect, which the visibility check below turns into no result.
  gfx::Rect destination;
  if (!capture.IsEmpty() && !content.IsEmpty()) {
    // Goes from frame to capture to content coordinates. With capture x 200 and width 400, and
    // content x 10 and width 200, a sprite at 300 and 100 wide moves to 100, scales to 50 and 50
    // wide, and lands at 60.
    gfx::Rect moved = sprite_rect - capture.OffsetFromOrigin();
    moved = gfx::ScaleToEnclosingRect(
        moved, static_cast<float>(content.width()) / static_cast<float>(capture.width()),
        static_cast<float>(content.height()) / static_cast<float>(capture.height()));
    moved += content.OffsetFromOrigin();
    // Scaling and the content offset can make the edges odd again, so they are snapped a second
    // time.
    const auto [dx, dw] = SnapInward(moved.x(), moved.width());
    const auto [dy, dh] = SnapInward(moved.y(), moved.height());
    destination = gfx::Rect(dx, dy, dw, dh);
  }
  constexpr int kMaxExtent = 32767;
  if (destination.width() > kMaxExtent || destination.height() > kMaxExtent) return std::nullopt;

  const gfx::Rect visible = gfx::IntersectRects(destination, content);
  if (visible.IsEmpty()) return std::nullopt;
  // The sprite is as large as the whole destination, so this is also the offset into it: a
  // destination at x -20, clipped by content that starts at 0, is drawn from sprite column 20.
  const gfx::Rect src_rect_in_content = visible - destination.OffsetFromOrigin();
  // Float quotients can push the enclosing rect a pixel past the image, which is never read.
  const gfx::Rect src_rect = gfx::IntersectRects(
      gfx::ScaleToEnclosingRect(
          src_rect_in_content,
          static_cast<float>(image_.width()) / static_cast<float>(destination.width()),
          static_cast<float>(image_.height()) / static_cast<float>(destination.height())),
      gfx::Rect(image_.width(), image_.height()));
  if (src_rect.IsEmpty()) return std::nullopt;
  return BlendInformation{src_rect, src_rect_in_content, destination};
}

VideoCaptureOverlay::OnceRenderer VideoCaptureOverlay::MakeRenderer(
    const CapturedFrameProperties& properties) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const std::optional<BlendInformation> info = CalculateBlendInformation(properties);
  if (!info) return OnceRenderer();
  const gfx::Size size = info->dst_rect_in_content.size();
  // One sprite is cached, sized to the unclipped destination, so moving it or sliding it past an
  // edge at the same size needs no new one.
  if (!sprite_ || sprite_->size() != size || sprite_->format() != properties.format)
    sprite_ = base::MakeRefCounted<Sprite>(image_, size, properties.format);
  const gfx::Rect blit_rect = gfx::IntersectRects(info->dst_rect_in_content,
                                                  properties.content_rect);
  if (blit_rect.IsEmpty()) return OnceRenderer();
  // The bound reference keeps this sprite alive if sprite_ is replaced or the overlay is destroyed
  // before the renderer runs.
  return base::BindOnce(&Sprite::Blend, sprite_, info->src_rect_in_content.origin(), blit_rect);
}

// static
VideoCaptureOverlay::OnceRenderer VideoCaptureOverlay::MakeCombinedRenderer(
    const std::vector<VideoCaptureOverlay*>& overlays, const CapturedFrameProperties& properties) {
  std::vector<OnceRenderer> renderers;
  for (VideoCaptureOverlay* overlay : overlays) {
    OnceRenderer renderer = overlay->MakeRenderer(properties);
    // A null callback must not be run, so overlays that do not show are left out here.
    if (renderer) renderers.push_back(std::move(renderer));
  }
  if (renderers.empty()) return OnceRenderer();
  return base::BindOnce(
      [](std::vector<OnceRenderer> renderers, media::VideoFrame* frame) {
        // Later overlays blend over the result of earlier ones.
        for (OnceRenderer& renderer : renderers) std::move(renderer).Run(frame);
      },
      std::move(renderers));
}

}  // namespace loom
