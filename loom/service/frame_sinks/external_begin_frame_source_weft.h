#ifndef LOOM_SERVICE_FRAME_SINKS_EXTERNAL_BEGIN_FRAME_SOURCE_WEFT_H_
#define LOOM_SERVICE_FRAME_SINKS_EXTERNAL_BEGIN_FRAME_SOURCE_WEFT_H_

#include <cstdint>
#include <optional>

#include "loom/privileged/wire/external_begin_frame_controller.weft.h"
#include "loom/service/display/display_observer.h"
#include "loom/service/frame_sinks/frame_sink_observer.h"
#include "platform/base/containers/flat_set.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/external_begin_frame_source.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace loom {

class Display;
class FrameSinkManagerImpl;

// Begin frames of a display issued by the browser. Each issued frame is answered once the display
// has finished it and every frame sink that began it has finished too. Compositor thread only.
class ExternalBeginFrameSourceWeft : public wire::ExternalBeginFrameController,
                                     public DisplayObserver,
                                     public ExternalBeginFrameSource,
                                     public ExternalBeginFrameSourceClient,
                                     public FrameSinkObserver {
 public:
  // `manager` must outlive this source.
  ExternalBeginFrameSourceWeft(
      FrameSinkManagerImpl* manager,
      weft::PendingAssociatedReceiver<wire::ExternalBeginFrameController> controller_receiver,
      uint32_t restart_id);
  ExternalBeginFrameSourceWeft(const ExternalBeginFrameSourceWeft&) = delete;
  ExternalBeginFrameSourceWeft& operator=(const ExternalBeginFrameSourceWeft&) = delete;
  // A frame still unanswered is never answered.
  ~ExternalBeginFrameSourceWeft() override;

  // The display whose frames this source answers for.
  void SetDisplay(Display* display);

  // wire::ExternalBeginFrameController:
  void IssueExternalBeginFrame(BeginFrameArgs args, bool force,
                               IssueExternalBeginFrameCallback callback) override;

  // DisplayObserver:
  void OnDisplayDidFinishFrame(const BeginFrameAck& ack) override;
  void OnDisplayDestroyed() override;

  // ExternalBeginFrameSourceClient: frames come when the browser sends them, needed or not.
  void OnNeedsBeginFrames(bool needs_begin_frames) override {}

  // FrameSinkObserver:
  void OnDestroyedCompositorFrameSink(const FrameSinkId& frame_sink_id) override;
  void OnFrameSinkDidBeginFrame(const FrameSinkId& frame_sink_id,
                                const BeginFrameArgs& args) override;
  void OnFrameSinkDidFinishFrame(const FrameSinkId& frame_sink_id,
                                 const BeginFrameArgs& args) override;

 private:
  // Answers the issued frame when nothing holds it back any more.
  void MaybeProduceFrameCallback();
  void DispatchFrameCallback(const BeginFrameAck& ack);

  FrameSinkManagerImpl* const manager_;
  IssueExternalBeginFrameCallback frame_callback_;
  weft::AssociatedReceiver<wire::ExternalBeginFrameController> controller_receiver_{this};
  uint64_t issued_source_id_ = 0;
  base::flat_set<FrameSinkId> sinks_in_frame_;
  // The display's answer, kept while frame sinks are still busy with the frame.
  std::optional<BeginFrameAck> held_ack_;
  Display* display_ = nullptr;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_EXTERNAL_BEGIN_FRAME_SOURCE_WEFT_H_
