// The capturer's overlays: their creation and ordering, and what they ask of the capturer.

#include <utility>

#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"

namespace loom {

// When `stacking_index` is already taken, try_emplace keeps the overlay in the map; the new one
// stays in the local and is destroyed on return.
void FrameSinkVideoCapturerImpl::CreateOverlay(
    int32_t stacking_index, weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay> receiver) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto overlay = std::make_unique<VideoCaptureOverlay>(this, std::move(receiver));
  overlays_.try_emplace(stacking_index, std::move(overlay));
}

gfx::Size FrameSinkVideoCapturerImpl::GetSourceSize() { return oracle_->source_size(); }

// The version goes up even when clipping to MaxRect() leaves nothing to add to the dirty
// rectangle.
void FrameSinkVideoCapturerImpl::InvalidateRect(const gfx::Rect& rect) {
  dirty_rect_.Union(gfx::IntersectRects(rect, MaxRect()));
  ++content_version_;
}

void FrameSinkVideoCapturerImpl::RefreshNow() {
  RefreshInternal(media::VideoCaptureOracle::kRefreshDemand);
}

// Erasing the entry destroys the overlay, so a caller must not use it once this returns.
void FrameSinkVideoCapturerImpl::OnOverlayConnectionLost(VideoCaptureOverlay* overlay) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  std::erase_if(overlays_, [overlay](const auto& entry) { return entry.second.get() == overlay; });
}

// The order is that of walking the map, keyed by stacking index. The map keeps ownership, so a
// pointer is good only until its entry is erased.
std::vector<VideoCaptureOverlay*> FrameSinkVideoCapturerImpl::GetOverlaysInOrder() const {
  std::vector<VideoCaptureOverlay*> overlays;
  overlays.reserve(overlays_.size());
  for (const auto& entry : overlays_) overlays.push_back(entry.second.get());
  return overlays;
}

}  // namespace loom
