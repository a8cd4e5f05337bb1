/*
 * Declares the calls through which a display drives its scheduler and holds the two objects an
 * implementation works with, the client and the damage tracker. Both are set after construction
 * and are null until then.
 */
#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_BASE_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_BASE_H_

#include <cstdint>

#include "loom/service/display/aggregation/display_damage_tracker.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/time/time.h"

namespace loom {

class DisplaySchedulerClient;

// Decides when a display draws. Learns of damage from the display's damage tracker.
class DisplaySchedulerBase : public DisplayDamageTracker::Observer {
 public:
  DisplaySchedulerBase();
  DisplaySchedulerBase(const DisplaySchedulerBase&) = delete;
  DisplaySchedulerBase& operator=(const DisplaySchedulerBase&) = delete;
  ~DisplaySchedulerBase() override;

  // Not owned. DisplayScheduler checks it for null before each use.
  void SetClient(DisplaySchedulerClient* client) { client_ = client; }
  // The tracker must outlive the scheduler.
  void SetDamageTracker(DisplayDamageTracker* damage_tracker);

  virtual void SetVisible(bool visible) = 0;
  virtual void ForceImmediateSwapIfPossible() = 0;
  virtual void SetNeedsOneBeginFrame(bool needs_draw) = 0;
  virtual void DidSwapBuffers() = 0;
  virtual void DidReceiveSwapBuffersAck() = 0;
  virtual void OutputSurfaceLost() = 0;
  virtual void ReportFrameTime(base::TimeDelta frame_time, base::flat_set<int32_t> thread_ids) = 0;

 protected:
  DisplaySchedulerClient* client_ = nullptr;
  // Not owned. The destructor unregisters through this pointer, so the tracker must still exist at
  // that point.
  DisplayDamageTracker* damage_tracker_ = nullptr;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_BASE_H_
