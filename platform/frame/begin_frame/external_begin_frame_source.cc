/*
 * Relays frames fed to it through OnBeginFrame to its observers, and asks the client for frames
 * only while it has some. The last frame and the pause state are kept, so that AddObserver can
 * bring a newcomer up to date with both before the next frame arrives.
 */
#include "platform/frame/begin_frame/external_begin_frame_source.h"

#include "platform/base/check.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"

namespace loom {

ExternalBeginFrameSource::ExternalBeginFrameSource(ExternalBeginFrameSourceClient* client,
                                                   uint32_t restart_id)
    : BeginFrameSource(restart_id), client_(client) {
  DCHECK(client_);
}

ExternalBeginFrameSource::~ExternalBeginFrameSource() = default;

void ExternalBeginFrameSource::AddObserver(BeginFrameObserver* obs) {
  DCHECK(obs);
  DCHECK(!observers_.HasObserver(obs));
  const bool was_empty = observers_.empty();
  observers_.AddObserver(obs);
  // The observer is in the list before the client is told, so a frame fed from inside
  // OnNeedsBeginFrames is offered to it too.
  if (was_empty) {
    client_->OnNeedsBeginFrames(true);
    SetBeginFramesRequested(true);
  }
  if (paused_) obs->OnBeginFrameSourcePausedChanged(true);
  // The calls above may have removed the observer again.
  if (!observers_.HasObserver(obs)) return;
  const BeginFrameArgs missed = GetMissedBeginFrameArgs(obs);
  if (missed.IsValid()) FilterAndIssueBeginFrame(obs, missed);
}

void ExternalBeginFrameSource::RemoveObserver(BeginFrameObserver* obs) {
  // Without this return, removing an absent observer from an empty list would tell the client
  // again that no frames are needed.
  if (!observers_.HasObserver(obs)) return;
  observers_.RemoveObserver(obs);
  if (!observers_.empty()) return;
  client_->OnNeedsBeginFrames(false);
  SetBeginFramesRequested(false);
}

BeginFrameArgs ExternalBeginFrameSource::GetMissedBeginFrameArgs(BeginFrameObserver* obs) {
  if (!last_begin_frame_args_.IsValid()) return BeginFrameArgs();
  if (!last_begin_frame_args_.IsNewerThan(obs->LastUsedBeginFrameArgs())) return BeginFrameArgs();
  BeginFrameArgs missed = last_begin_frame_args_;
  missed.type = BeginFrameArgs::MISSED;
  return missed;
}

void ExternalBeginFrameSource::OnBeginFrame(const BeginFrameArgs& args) {
  // Stored even with no observers, and before the loop, so that AddObserver can hand this frame to
  // one that joins later.
  last_begin_frame_args_ = args;
  for (BeginFrameObserver& obs : observers_) FilterAndIssueBeginFrame(&obs, args);
}

void ExternalBeginFrameSource::OnSetBeginFrameSourcePaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  for (BeginFrameObserver& obs : observers_) obs.OnBeginFrameSourcePausedChanged(paused);
}

}  // namespace loom
