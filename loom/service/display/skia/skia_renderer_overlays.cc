#include <algorithm>
#include <utility>
#include <vector>

#include "loom/service/display/skia/skia_output_surface.h"
#include "loom/service/display/skia/skia_renderer.h"

namespace loom {

// Resources shown as layers are read by the system compositor, not by this renderer, so each
// keeps a lock of its own until the swap of the next frame has completed.
void SkiaRenderer::ScheduleOverlays() {
  OverlayLocks& locks = pending_overlay_locks_.emplace_back();
  std::vector<DCLayerOverlay>& overlays = mutable_current_frame()->overlay_list;
  if (overlays.empty()) return;
  std::vector<gpu::SyncToken> sync_tokens;
  for (DCLayerOverlay& overlay : overlays) {
    for (int i = 0; i < DCLayerOverlay::kMaxResources; ++i) {
      const ResourceId id = overlay.resources[i];
      if (id == kInvalidResourceId) break;
      const DisplayResourceProvider::ScopedReadLockSharedImage& lock =
          locks.emplace_back(resource_provider_, id);
      if (lock.sync_token().HasData()) sync_tokens.push_back(lock.sync_token());
      overlay.mailbox[i] = lock.mailbox();
    }
  }
  skia_output_surface_->ScheduleOverlays(std::move(overlays), std::move(sync_tokens),
                                         MakeFrameFinishedClosure());
}

// The display may acknowledge a swap or report a presentation that has no record waiting;
// those change no lock, so that nothing still on screen is released.
void SkiaRenderer::SwapBuffersComplete(gfx::GpuFenceHandle release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (pending_overlay_locks_.empty()) return;
  OverlayLocks& kept = release_fence_overlay_locks_.emplace_back();
  if (!release_fence.is_null()) {
    for (auto& lock : committed_overlay_locks_) lock.SetReleaseFence(release_fence.Clone());
    auto fenced =
        std::stable_partition(committed_overlay_locks_.begin(), committed_overlay_locks_.end(),
                              [](const auto& lock) { return !lock.HasReadLockFence(); });
    kept.insert(kept.end(), std::make_move_iterator(fenced),
                std::make_move_iterator(committed_overlay_locks_.end()));
  }
  committed_overlay_locks_.clear();
  committed_overlay_locks_ = std::move(pending_overlay_locks_.front());
  pending_overlay_locks_.pop_front();
}

void SkiaRenderer::BuffersPresented() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!release_fence_overlay_locks_.empty()) release_fence_overlay_locks_.pop_front();
}

bool SkiaRenderer::UsingSkiaForDelegatedInk() const {
  return delegated_ink_handler_ && delegated_ink_handler_->GetInkRenderer();
}

DelegatedInkPointRendererBase* SkiaRenderer::GetDelegatedInkPointRenderer(
    bool create_if_necessary) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!delegated_ink_handler_ && !create_if_necessary) return nullptr;
  if (!delegated_ink_handler_) {
    delegated_ink_handler_ = std::make_unique<DelegatedInkDispatcher>(
        output_surface_->capabilities().supports_delegated_ink);
  }
  return delegated_ink_handler_->GetInkRenderer();
}

void SkiaRenderer::SetDelegatedInkMetadata(std::unique_ptr<gfx::DelegatedInkMetadata> metadata) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!delegated_ink_handler_) {
    delegated_ink_handler_ = std::make_unique<DelegatedInkDispatcher>(
        output_surface_->capabilities().supports_delegated_ink);
  }
  delegated_ink_handler_->SetDelegatedInkMetadata(std::move(metadata));
}

// The handler is made for drawing by Skia whatever the platform offers, since it is given a
// Skia ink renderer.
void SkiaRenderer::SetDelegatedInkPointRendererSkiaForTest(
    std::unique_ptr<DelegatedInkPointRendererSkia> renderer) {
  delegated_ink_handler_ =
      std::make_unique<DelegatedInkDispatcher>(/*platform_supports_delegated_ink=*/false);
  delegated_ink_handler_->SetInkRendererForTest(std::move(renderer));
}

void SkiaRenderer::DrawDelegatedInkTrail() {
  if (!delegated_ink_handler_) return;
  if (DelegatedInkPointRendererSkia* ink = delegated_ink_handler_->GetInkRenderer()) {
    ink->DrawDelegatedInkTrail(current_canvas_);
  }
}

}  // namespace loom
