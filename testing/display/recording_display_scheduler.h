/*
 * Records what a display tells its scheduler, and schedules or draws nothing in response. Most
 * notifications become text in one list, while frame times go to another, so the order between the
 * two lists is not kept. The client and damage tracker held by the base are exposed, so a test can
 * reach them directly.
 */
#ifndef TESTING_DISPLAY_RECORDING_DISPLAY_SCHEDULER_H_
#define TESTING_DISPLAY_RECORDING_DISPLAY_SCHEDULER_H_

#include <string>
#include <utility>
#include <vector>

#include "loom/service/display/scheduling/display_scheduler_base.h"

namespace loom {

// A scheduler that decides nothing: it logs each call by name ("DidSwapBuffers", ...) and keeps
// the frame times reported to it.
class RecordingDisplayScheduler : public DisplaySchedulerBase {
 public:
  // The arguments of one ReportFrameTime call, kept in the order reported.
  struct FrameTime {
    base::TimeDelta frame_time;
    base::flat_set<int32_t> thread_ids;
  };

  // This refers to the live list, which grows with later calls; copy it to compare before and
  // after.
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<FrameTime>& frame_times() const { return frame_times_; }
  DisplaySchedulerClient* client() const { return client_; }
  DisplayDamageTracker* damage_tracker() const { return damage_tracker_; }

  // DisplaySchedulerBase:
  void SetVisible(bool visible) override {
    // The argument is part of the text, so a test has to match the whole string.
    calls_.push_back(visible ? "SetVisible(true)" : "SetVisible(false)");
  }
  void ForceImmediateSwapIfPossible() override { calls_.push_back("ForceImmediateSwapIfPossible"); }
  void SetNeedsOneBeginFrame(bool needs_draw) override {
    calls_.push_back(needs_draw ? "SetNeedsOneBeginFrame(true)" : "SetNeedsOneBeginFrame(false)");
  }
  void DidSwapBuffers() override { calls_.push_back("DidSwapBuffers"); }
  void DidReceiveSwapBuffersAck() override { calls_.push_back("DidReceiveSwapBuffersAck"); }
  void OutputSurfaceLost() override { calls_.push_back("OutputSurfaceLost"); }
  void ReportFrameTime(base::TimeDelta frame_time, base::flat_set<int32_t> thread_ids) override {
    frame_times_.push_back({frame_time, std::move(thread_ids)});
  }

  // DisplayDamageTracker::Observer:
  void OnDisplayDamaged(SurfaceId surface_id) override { calls_.push_back("OnDisplayDamaged"); }
  // This and the next notification leave no entry, so a test that compares the whole list need not
  // expect them.
  void OnRootFrameMissing(bool missing) override {}
  void OnPendingSurfacesChanged() override {}

 private:
  std::vector<std::string> calls_;
  std::vector<FrameTime> frame_times_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_RECORDING_DISPLAY_SCHEDULER_H_
