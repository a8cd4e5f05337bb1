#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_DISPLAY_DAMAGE_TRACKER_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_DISPLAY_DAMAGE_TRACKER_H_

#include <vector>

#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/observer_list.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

class SurfaceAggregatorBase;
class SurfaceManager;

// Tells a display's scheduler whether the display has something to draw and whether it should
// still wait for surfaces that announced a frame for the current begin frame. Watches every
// surface as an observer of the surface manager.
class DisplayDamageTracker : public SurfaceObserver {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void OnDisplayDamaged(SurfaceId surface_id) = 0;
    virtual void OnRootFrameMissing(bool missing) = 0;
    virtual void OnPendingSurfacesChanged() = 0;
  };

  // Both must outlive the tracker.
  DisplayDamageTracker(SurfaceManager* surface_manager, SurfaceAggregatorBase* aggregator);
  DisplayDamageTracker(const DisplayDamageTracker&) = delete;
  DisplayDamageTracker& operator=(const DisplayDamageTracker&) = delete;
  ~DisplayDamageTracker() override;

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  void SetNewRootSurface(const SurfaceId& root_surface_id);
  // Damage of the whole root surface, e.g. after a redraw was requested.
  void SetRootSurfaceDamaged();
  // The root surface must be damaged before the display is worth drawing again.
  void DisplayResized();
  // Acknowledges the frames of the surfaces about to be drawn.
  void RunDrawCallbacks();
  // Whether a surface announced a frame for `args` and has not answered yet.
  bool HasPendingSurfaces(const BeginFrameArgs& args);
  bool IsRootSurfaceValid() const;

  bool root_frame_missing() const { return root_frame_missing_; }
  bool expecting_resize_damage() const { return expecting_resize_damage_; }
  void reset_expecting_resize_damage() { expecting_resize_damage_ = false; }

  // SurfaceObserver:
  void OnSurfaceMarkedForDestruction(const SurfaceId& surface_id) override;
  void OnSurfaceDestroyed(const SurfaceId& surface_id) override;
  bool OnSurfaceDamaged(const SurfaceId& surface_id, const BeginFrameAck& ack) override;
  void OnSurfaceDamageExpected(const SurfaceId& surface_id, const BeginFrameArgs& args) override;

 protected:
  virtual bool SurfaceHasUnackedFrame(const SurfaceId& surface_id) const;
  virtual void UpdateRootFrameMissing();

  void SetRootFrameMissing(bool missing);
  void ProcessSurfaceDamage(const SurfaceId& surface_id, const BeginFrameAck& ack,
                            bool display_damaged);
  void NotifyDisplayDamaged(SurfaceId surface_id);
  void NotifyRootFrameMissing(bool missing);
  void NotifyPendingSurfacesChanged();

  SurfaceManager* const surface_manager_;
  SurfaceAggregatorBase* const aggregator_;

 private:
  struct SurfaceFrameState {
    // The last begin frame the surface's frame sink announced a frame for.
    BeginFrameArgs expected_args;
    // The last acknowledgement accepted for the surface.
    BeginFrameAck latest_ack;
  };

  base::ObserverList<Observer> observers_;
  bool root_frame_missing_ = true;
  // A resize happened and the root surface has not been damaged since.
  bool expecting_resize_damage_ = false;
  base::flat_map<SurfaceId, SurfaceFrameState> surface_states_;
  // Surfaces whose frame acknowledgement waits for the next draw.
  std::vector<SurfaceId> acks_after_draw_;
  SurfaceId root_surface_id_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_DISPLAY_DAMAGE_TRACKER_H_
