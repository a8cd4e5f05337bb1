#ifndef PLATFORM_FRAME_BEGIN_FRAME_EXTERNAL_BEGIN_FRAME_SOURCE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_EXTERNAL_BEGIN_FRAME_SOURCE_H_

#include <cstdint>

#include "platform/base/containers/observer_list.h"
#include "platform/base/platform_export.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_source.h"

namespace loom {

class ExternalBeginFrameSourceClient {
 public:
  // Whether the source has observers and so wants begin frames fed to it.
  virtual void OnNeedsBeginFrames(bool needs_begin_frames) = 0;

 protected:
  virtual ~ExternalBeginFrameSourceClient() = default;
};

// A source whose frames are fed to it from outside through OnBeginFrame, e.g. by vsync signals
// or by a remote controller. It tells its client when it needs frames, and hands an observer
// that joins late the last frame as a missed one.
class LOOM_PLATFORM_EXPORT ExternalBeginFrameSource : public BeginFrameSource {
 public:
  // The client is not owned and must outlive this.
  ExternalBeginFrameSource(ExternalBeginFrameSourceClient* client, uint32_t restart_id);
  ~ExternalBeginFrameSource() override;

  // BeginFrameSource:
  void DidFinishFrame(BeginFrameObserver*) override {}
  void AddObserver(BeginFrameObserver* obs) override;
  void RemoveObserver(BeginFrameObserver* obs) override;

  // The last frame, marked missed, unless `obs` has used it or a newer one already; otherwise
  // invalid args.
  virtual BeginFrameArgs GetMissedBeginFrameArgs(BeginFrameObserver* obs);

  // Hands `args` to the observers and remembers them as the last frame.
  void OnBeginFrame(const BeginFrameArgs& args);
  void OnSetBeginFrameSourcePaused(bool paused);

 protected:
  BeginFrameArgs last_begin_frame_args_;

 private:
  ExternalBeginFrameSourceClient* const client_;
  base::ObserverList<BeginFrameObserver> observers_;
  bool paused_ = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_EXTERNAL_BEGIN_FRAME_SOURCE_H_
