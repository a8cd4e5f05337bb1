#ifndef LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_H_
#define LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "loom/service/display/scheduling/display_scheduler_base.h"
#include "loom/service/display/scheduling/hint_session.h"
#include "loom/service/display/scheduling/pending_swap_params.h"
#include "platform/base/callback.h"
#include "platform/base/cancelable_callback.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/time/time.h"
#include "platform/base/timer/deadline_timer.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/dynamic_begin_frame_deadline_offset_source.h"

namespace loom {

class BeginFrameSource;

// Observes the display's begin-frame source while there is something to draw, and draws at a
// deadline chosen per begin frame from the damage state and the swaps in flight. The deadline
// is moved earlier by the expected draw time. Every begin frame taken is acknowledged once.
class DisplayScheduler : public DisplaySchedulerBase, public DynamicBeginFrameDeadlineOffsetSource {
 public:
  enum class BeginFrameDeadlineMode {
    // Draw as soon as possible.
    kImmediate = 0,
    // The begin frame's deadline.
    kRegular = 1,
    // One interval after the frame time.
    kLate = 2,
    // No deadline; wait for a change of state.
    kNone = 3,
  };

  // `begin_frame_source` and `task_runner` must outlive the scheduler; `hint_session_factory`
  // may be null. With `wait_for_all_surfaces_before_draw`, draws wait for every surface that
  // announced a frame instead of the begin frame's deadline.
  DisplayScheduler(BeginFrameSource* begin_frame_source, base::SingleThreadTaskRunner* task_runner,
                   PendingSwapParams pending_swap_params,
                   HintSessionFactory* hint_session_factory = nullptr,
                   bool wait_for_all_surfaces_before_draw = false);
  DisplayScheduler(const DisplayScheduler&) = delete;
  DisplayScheduler& operator=(const DisplayScheduler&) = delete;
  ~DisplayScheduler() override;

  // DisplayDamageTracker::Observer:
  void OnDisplayDamaged(SurfaceId surface_id) override;
  void OnRootFrameMissing(bool missing) override;
  void OnPendingSurfacesChanged() override;

  // DisplaySchedulerBase:
  void SetVisible(bool visible) override;
  void ForceImmediateSwapIfPossible() override;
  void SetNeedsOneBeginFrame(bool needs_draw) override;
  void DidSwapBuffers() override;
  void DidReceiveSwapBuffersAck() override;
  void OutputSurfaceLost() override;
  void ReportFrameTime(base::TimeDelta frame_time, base::flat_set<int32_t> thread_ids) override;

  // DynamicBeginFrameDeadlineOffsetSource:
  base::TimeDelta GetDeadlineOffset(base::TimeDelta interval) const override;

 protected:
  static base::TimeTicks DesiredBeginFrameDeadlineTime(BeginFrameDeadlineMode deadline_mode,
                                                       const BeginFrameArgs& begin_frame_args);

  virtual void ScheduleBeginFrameDeadline();

  void StartObservingBeginFrames();
  void StopObservingBeginFrames();
  void MaybeStartObservingBeginFrames();
  // Whether the pending-surfaces state changed.
  bool UpdateHasPendingSurfaces();
  void BeginFrameRequestedChanged(bool requested);
  void DidFinishFrame(bool did_draw);
  bool AttemptDrawAndSwap();
  bool DrawAndSwap();
  void OnBeginFrameDeadline();
  bool OnBeginFrame(const BeginFrameArgs& args);
  BeginFrameDeadlineMode DesiredBeginFrameDeadlineMode() const;
  BeginFrameDeadlineMode AdjustedBeginFrameDeadlineMode() const;

 private:
  class BeginFrameObserver;
  class SourceStateObserver;

  bool ShouldDraw() const;
  int32_t MaxPendingSwaps() const;
  void MaybeCreateHintSession(base::flat_set<int32_t> thread_ids);

  std::unique_ptr<BeginFrameObserver> begin_frame_observer_;
  std::unique_ptr<SourceStateObserver> source_state_observer_;
  BeginFrameSource* const begin_frame_source_;
  base::SingleThreadTaskRunner* const task_runner_;
  // The frame being handled, its deadline already moved earlier by the draw-time estimate.
  BeginFrameArgs current_begin_frame_args_;
  base::RepeatingClosure begin_frame_deadline_closure_;
  base::DeadlineTimer begin_frame_deadline_timer_;
  // The deadline the timer was last started for.
  base::TimeTicks begin_frame_deadline_task_time_;
  // A begin frame delivered during OnDisplayDamaged, handled later.
  base::CancelableOnceClosure missed_begin_frame_task_;
  bool inside_surface_damaged_ = false;
  bool visible_ = false;
  bool output_surface_lost_ = false;
  // A begin frame was taken and its deadline has not run.
  bool inside_begin_frame_deadline_interval_ = false;
  bool needs_draw_ = false;
  bool has_pending_surfaces_ = false;
  int32_t next_swap_id_ = 1;
  int32_t pending_swaps_ = 0;
  PendingSwapParams pending_swap_params_;
  const bool wait_for_all_surfaces_before_draw_;
  bool observing_begin_frame_source_ = false;
  HintSessionFactory* const hint_session_factory_;
  base::flat_set<int32_t> current_thread_ids_;
  std::unique_ptr<HintSession> hint_session_;
  bool create_session_failed_ = false;
  const std::optional<double> dynamic_percentile_for_clients_;
  const std::optional<double> dynamic_percentile_for_draw_;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<DisplayScheduler> weak_ptr_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SCHEDULING_DISPLAY_SCHEDULER_H_
