#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_ARRIVAL_COST_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_ARRIVAL_COST_H_

#include <cstdint>

#include "loom/service/service_export.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/frame/compositor_frame.h"

namespace loom {

// What receiving a client's frame costs the compositor thread, reading it off the pipe,
// checking, keeping and finally freeing it, in the units of client_frame_cost: about a
// nanosecond each. A page of tens of passes and a few thousand quads costs one to three
// milliseconds.
LOOM_SERVICE_EXPORT int64_t FrameArrivalCost(const CompositorFrame& frame);

// What a client owes for receiving its frames, paid off by a budget for every display frame.
// While it owes anything it is sent no begin frames, so a client whose frames cost more to
// receive than its budget gets fewer of them taken; one whose frames fit is never held back.
// All sinks of one client share one debt, so that more sinks buy no more frames.
class LOOM_SERVICE_EXPORT FrameArrivalDebt : public base::RefCounted<FrameArrivalDebt> {
 public:
  // What receiving one client's frames may cost in one display frame: about 20 ms.
  static constexpr int64_t kBudgetPerDisplayFrame = 20'000'000;

  explicit FrameArrivalDebt(int64_t budget_per_display_frame = kBudgetPerDisplayFrame)
      : budget_per_display_frame_(budget_per_display_frame) {}

  // A frame that cost `cost` to receive arrived.
  void Charge(int64_t cost) { owed_ += cost; }
  // A display frame began: its budget pays off what is owed.
  void PayForDisplayFrame();
  // Pays for the display frame `args` begins unless it was paid for already: each of the
  // client's sinks sees the same display frame, and sinks may see it from several begin-frame
  // sources. A source's next frame pays one budget; a frame of another source pays for the
  // part of an interval that has passed since the last payment, so that all sources together
  // pay one budget an interval.
  void PayOnceForDisplayFrame(const BeginFrameArgs& args);
  bool owes() const { return owed_ > 0; }
  // It owes at least what the next display frame pays off: receiving its frames has used up
  // that frame's budget, so what it sends next should wait unread.
  bool budget_spent() const { return owed_ > 0 && owed_ >= budget_per_display_frame_; }
  int64_t owed() const { return owed_; }
  void set_budget_per_display_frame(int64_t budget) { budget_per_display_frame_ = budget; }

 private:
  int64_t budget_per_display_frame_;
  int64_t owed_ = 0;
  BeginFrameId last_paid_frame_id_;
  base::TimeTicks last_paid_frame_time_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_ARRIVAL_COST_H_
