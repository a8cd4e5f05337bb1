#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_OBSERVER_BASE_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_OBSERVER_BASE_H_

#include "platform/base/platform_export.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/begin_frame/begin_frame_observer.h"

namespace loom {

// An observer that remembers the last frame it used and passes on only the frames worth
// acting on: no invalid args, no animate-only frames unless wanted, and no missed frame that is
// not newer than the last one used.
class LOOM_PLATFORM_EXPORT BeginFrameObserverBase : public BeginFrameObserver {
 public:
  BeginFrameObserverBase() = default;
  BeginFrameObserverBase(const BeginFrameObserverBase&) = delete;
  BeginFrameObserverBase& operator=(const BeginFrameObserverBase&) = delete;
  ~BeginFrameObserverBase() override = default;

  // BeginFrameObserver:
  void OnBeginFrame(const BeginFrameArgs& args) override;
  const BeginFrameArgs& LastUsedBeginFrameArgs() const override { return last_begin_frame_args_; }
  bool WantsAnimateOnlyBeginFrames() const override { return wants_animate_only_begin_frames_; }

 protected:
  // Handles a frame that passed the filter; answers whether it was used, and only a used frame
  // becomes the last used one.
  virtual bool OnBeginFrameDerivedImpl(const BeginFrameArgs& args) = 0;

  BeginFrameArgs last_begin_frame_args_;
  bool wants_animate_only_begin_frames_ = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_OBSERVER_BASE_H_
