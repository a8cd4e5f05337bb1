#ifndef LOOM_SERVICE_SURFACES_SURFACE_OBSERVER_H_
#define LOOM_SERVICE_SURFACES_SURFACE_OBSERVER_H_

#include "loom/service/service_export.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_info.h"

namespace loom {

class Surface;

// Surface events, heard synchronously from the surface manager in registration order. An
// observer may call back into the manager while it is being notified.
class LOOM_SERVICE_EXPORT SurfaceObserver {
 public:
  virtual ~SurfaceObserver() = default;

  virtual void OnFirstSurfaceActivation(const SurfaceInfo&) {}
  virtual void OnSurfaceActivated(const SurfaceId&) {}
  virtual void OnSurfaceMarkedForDestruction(const SurfaceId&) {}
  // The surface can no longer be looked up.
  virtual void OnSurfaceDestroyed(const SurfaceId&) {}
  // True when the change damages what a display shows.
  virtual bool OnSurfaceDamaged(const SurfaceId&, const BeginFrameAck&) { return false; }
  virtual void OnSurfaceDamageExpected(const SurfaceId&, const BeginFrameArgs&) {}
  virtual void OnSurfaceWillBeDrawn(Surface*) {}
  // Arguments: parent, then child.
  virtual void OnAddedSurfaceReference(const SurfaceId&, const SurfaceId&) {}
  virtual void OnRemovedSurfaceReference(const SurfaceId&, const SurfaceId&) {}
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_OBSERVER_H_
