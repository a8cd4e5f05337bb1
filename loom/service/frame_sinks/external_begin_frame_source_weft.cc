/*
 * Feeds begin frames that arrive over the wire to the observers of this source and answers an
 * issued frame with one ack when the work on it is done. The display's ack and the finishes of the
 * sinks may come in either order: an ack that finds sinks still in sinks_in_frame_ waits in
 * held_ack_, and the last sink to leave releases it through MaybeProduceFrameCallback. Both orders
 * end in DispatchFrameCallback, which uses up the stored callback.
 */
#include "loom/service/frame_sinks/external_begin_frame_source_weft.h"

#include <utility>

#include "loom/service/display/display.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

namespace loom {

ExternalBeginFrameSourceWeft::ExternalBeginFrameSourceWeft(
    FrameSinkManagerImpl* manager,
    weft::PendingAssociatedReceiver<wire::ExternalBeginFrameController> controller_receiver,
    uint32_t restart_id)
    : ExternalBeginFrameSource(this, restart_id), manager_(manager) {
  controller_receiver_.Bind(std::move(controller_receiver));
  manager_->AddObserver(this);
}

ExternalBeginFrameSourceWeft::~ExternalBeginFrameSourceWeft() {
  if (display_) display_->RemoveObserver(this);
  manager_->RemoveObserver(this);
}

void ExternalBeginFrameSourceWeft::SetDisplay(Display* display) {
  if (display_) display_->RemoveObserver(this);
  display_ = display;
  if (display_) display_->AddObserver(this);
}

void ExternalBeginFrameSourceWeft::IssueExternalBeginFrame(
    BeginFrameArgs args, bool force, IssueExternalBeginFrameCallback callback) {
  // Set ahead of OnBeginFrame, since a sink that begins the frame during that call is counted only
  // if its args carry this source id.
  issued_source_id_ = args.frame_id.source_id;
  OnBeginFrame(args);
  // A frame still unanswered is dropped, and with it the display's answer to that frame.
  frame_callback_ = std::move(callback);
  held_ack_.reset();
  // An unforced frame waits for the display or a sink to report, even if no sink began it.
  if (!force) return;
  if (display_) display_->SetNeedsOneBeginFrame();
  MaybeProduceFrameCallback();
}

void ExternalBeginFrameSourceWeft::OnDisplayDidFinishFrame(const BeginFrameAck& ack) {
  if (!frame_callback_) return;
  if (sinks_in_frame_.empty()) {
    DispatchFrameCallback(ack);
    return;
  }
  held_ack_ = ack;
}

void ExternalBeginFrameSourceWeft::OnDisplayDestroyed() { display_ = nullptr; }

void ExternalBeginFrameSourceWeft::OnDestroyedCompositorFrameSink(
    const FrameSinkId& frame_sink_id) {
  // A sink destroyed in mid-frame would otherwise stay in the set and hold back the answer for
  // good.
  sinks_in_frame_.erase(frame_sink_id);
  MaybeProduceFrameCallback();
}

void ExternalBeginFrameSourceWeft::OnFrameSinkDidBeginFrame(const FrameSinkId& frame_sink_id,
                                                            const BeginFrameArgs& args) {
  if (args.frame_id.source_id == issued_source_id_) sinks_in_frame_.insert(frame_sink_id);
}

void ExternalBeginFrameSourceWeft::OnFrameSinkDidFinishFrame(const FrameSinkId& frame_sink_id,
                                                             const BeginFrameArgs& args) {
  if (args.frame_id.source_id != issued_source_id_) return;
  sinks_in_frame_.erase(frame_sink_id);
  MaybeProduceFrameCallback();
}

void ExternalBeginFrameSourceWeft::MaybeProduceFrameCallback() {
  if (!sinks_in_frame_.empty() || !frame_callback_) return;
  if (held_ack_) {
    // The exchange empties held_ack_ first, so the same ack cannot answer a later frame.
    DispatchFrameCallback(*std::exchange(held_ack_, std::nullopt));
    return;
  }
  // Without a display nothing finishes the frame; it stays unanswered.
  if (!display_) return;
  // A frame that will not be drawn is answered now, without damage.
  if (display_->IsRootFrameMissing() || display_->HasPendingSurfaces(last_begin_frame_args_)) {
    DispatchFrameCallback(BeginFrameAck(last_begin_frame_args_.frame_id.source_id,
                                        last_begin_frame_args_.frame_id.sequence_number,
                                        /*has_damage=*/false));
  }
}

void ExternalBeginFrameSourceWeft::DispatchFrameCallback(const BeginFrameAck& ack) {
  manager_->DiscardPendingCopyOfOutputRequests(this);
  // With the args cleared, an observer added later is not given the answered frame as a missed
  // one.
  last_begin_frame_args_ = BeginFrameArgs();
  std::move(frame_callback_).Run(ack);
}

}  // namespace loom
