/*
 * Passes surface and visibility changes on to the process-wide manager and relays its eviction
 * request to the client; has_surface_ keeps lock calls to registered frames.
 */
#include "loom/client/frame_evictor.h"

namespace loom {

FrameEvictor::FrameEvictor(FrameEvictorClient* client) : client_(client) {}

FrameEvictor::~FrameEvictor() { OnSurfaceDiscarded(); }

void FrameEvictor::OnNewSurfaceEmbedded() {
  has_surface_ = true;
  FrameEvictionManager::GetInstance()->AddFrame(this, visible_);
}

void FrameEvictor::OnSurfaceDiscarded() {
  FrameEvictionManager::GetInstance()->RemoveFrame(this);
  has_surface_ = false;
}

void FrameEvictor::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Only the flag is kept here; OnNewSurfaceEmbedded later hands it to AddFrame.
  if (!has_surface_) return;
  if (visible)
    FrameEvictionManager::GetInstance()->LockFrame(this);
  else
    FrameEvictionManager::GetInstance()->UnlockFrame(this);
}

void FrameEvictor::EvictCurrentFrame() { client_->EvictFrame(); }

}  // namespace loom
