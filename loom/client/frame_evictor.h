#ifndef LOOM_CLIENT_FRAME_EVICTOR_H_
#define LOOM_CLIENT_FRAME_EVICTOR_H_

#include "loom/client/client_export.h"
#include "loom/client/frame_eviction_manager.h"

namespace loom {

// The owner of a FrameEvictor: a view that keeps its last frame while hidden.
class LOOM_CLIENT_EXPORT FrameEvictorClient {
 public:
  virtual ~FrameEvictorClient() = default;
  // Drops the current frame; the owner normally answers with OnSurfaceDiscarded.
  virtual void EvictFrame() = 0;
};

// Registers a view's saved frame with the process-wide FrameEvictionManager while the view
// has a surface: locked while visible, evictable while hidden.
class LOOM_CLIENT_EXPORT FrameEvictor : public FrameEvictionManagerClient {
 public:
  explicit FrameEvictor(FrameEvictorClient* client);
  FrameEvictor(const FrameEvictor&) = delete;
  FrameEvictor& operator=(const FrameEvictor&) = delete;
  ~FrameEvictor() override;

  void OnNewSurfaceEmbedded();
  void OnSurfaceDiscarded();
  void SetVisible(bool visible);

  void EvictCurrentFrame() override;

 private:
  FrameEvictorClient* const client_;
  bool has_surface_ = false;
  bool visible_ = false;
};

}  // namespace loom

#endif  // LOOM_CLIENT_FRAME_EVICTOR_H_
