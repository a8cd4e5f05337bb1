/*
 * Keeps the state common to begin-frame sources and the gate through which frames reach an
 * observer. A derived source can report its start and stop through SetBeginFramesRequested, which
 * passes on real changes only, ask RequestCallbackOnGpuAvailable whether to hold a frame back, and
 * send frames through FilterAndIssueBeginFrame.
 */
#include "platform/frame/begin_frame/begin_frame_source.h"

#include <atomic>

#include "platform/frame/begin_frame/begin_frame_observer.h"
#include "platform/frame/begin_frame/begin_frame_source_observer.h"

namespace loom {

namespace {

uint32_t NextSourceIdLowBits() {
  static std::atomic<uint32_t> next_id{0};
  return next_id.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The cast must come before the shift, since shifting a 32-bit value by 32 is undefined. Restart
// id 7 with low bits 2 gives 0x0000000700000002.
BeginFrameSource::BeginFrameSource(uint32_t restart_id)
    : source_id_((static_cast<uint64_t>(restart_id) << 32) | NextSourceIdLowBits()) {}

BeginFrameSource::~BeginFrameSource() = default;

void BeginFrameSource::AddStateObserver(BeginFrameSourceObserver* observer) {
  state_observers_.AddObserver(observer);
}

void BeginFrameSource::RemoveStateObserver(BeginFrameSourceObserver* observer) {
  state_observers_.RemoveObserver(observer);
}

void BeginFrameSource::SetDynamicBeginFrameDeadlineOffsetSource(
    DynamicBeginFrameDeadlineOffsetSource*) {}

void BeginFrameSource::SetIsGpuBusy(bool busy) {
  if (is_gpu_busy_ == busy) return;
  is_gpu_busy_ = busy;
  if (busy || !callback_on_gpu_available_requested_) return;
  // Cleared before the hook runs, so however many requests were made during one busy spell, they
  // end in a single call.
  callback_on_gpu_available_requested_ = false;
  OnGpuNoLongerBusy();
}

void BeginFrameSource::SetPreferredInterval(base::TimeDelta) {}

bool BeginFrameSource::RequestCallbackOnGpuAvailable() {
  if (!is_gpu_busy_) return false;
  callback_on_gpu_available_requested_ = true;
  return true;
}

void BeginFrameSource::OnGpuNoLongerBusy() {}

void BeginFrameSource::SetBeginFramesRequested(bool requested) {
  if (begin_frames_requested_ == requested) return;
  begin_frames_requested_ = requested;
  for (BeginFrameSourceObserver& observer : state_observers_)
    observer.OnBeginFrameRequestedChanged(requested);
}

// static
bool BeginFrameSource::FilterAndIssueBeginFrame(BeginFrameObserver* obs,
                                                const BeginFrameArgs& args) {
  if (args.animate_only && !obs->WantsAnimateOnlyBeginFrames()) return false;
  const BeginFrameArgs& last = obs->LastUsedBeginFrameArgs();
  const bool same_source = last.frame_id.source_id == args.frame_id.source_id;
  // A normal frame from a source other than the last used one skips the age test, so an observer
  // can switch sources; a missed frame must be newer even then.
  if ((same_source || args.type == BeginFrameArgs::MISSED) && !args.IsNewerThan(last)) return false;
  obs->OnBeginFrame(args);
  return true;
}

}  // namespace loom
