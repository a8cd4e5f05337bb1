#ifndef LOOM_SERVICE_FRAME_SINKS_STANDALONE_BEGIN_FRAME_OBSERVER_H_
#define LOOM_SERVICE_FRAME_SINKS_STANDALONE_BEGIN_FRAME_OBSERVER_H_

#include "loom/privileged/wire/begin_frame_observer.weft.h"
#include "platform/frame/begin_frame/begin_frame_observer_base.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote.h"

namespace loom {

class BeginFrameSource;

// Relays a display's begin frames to an observer in the browser until that observer goes away.
// Compositor thread only.
class StandaloneBeginFrameObserver : public BeginFrameObserverBase {
 public:
  // Observes `source`, which must outlive this object or be left through the disconnect.
  StandaloneBeginFrameObserver(weft::PendingRemote<wire::BeginFrameObserver> observer,
                               BeginFrameSource* source);
  StandaloneBeginFrameObserver(const StandaloneBeginFrameObserver&) = delete;
  StandaloneBeginFrameObserver& operator=(const StandaloneBeginFrameObserver&) = delete;
  ~StandaloneBeginFrameObserver() override;

  // BeginFrameObserver:
  void OnBeginFrameSourcePausedChanged(bool paused) override {}
  bool IsRoot() const override { return true; }

 private:
  // BeginFrameObserverBase:
  bool OnBeginFrameDerivedImpl(const BeginFrameArgs& args) override;

  void OnDisconnect();

  weft::Remote<wire::BeginFrameObserver> remote_observer_;
  BeginFrameSource* source_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_STANDALONE_BEGIN_FRAME_OBSERVER_H_
