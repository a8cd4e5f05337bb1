#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_OBSERVER_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_OBSERVER_H_

#include "platform/frame/begin_frame/begin_frame_args.h"

namespace loom {

// Receives begin frames from a BeginFrameSource.
class BeginFrameObserver {
 public:
  virtual ~BeginFrameObserver() = default;

  // A new frame starts, or (type MISSED) one that started before the observer joined.
  virtual void OnBeginFrame(const BeginFrameArgs& args) = 0;
  // The args of the last frame the observer acted on; sources use them so that an observer never
  // gets the same frame twice.
  virtual const BeginFrameArgs& LastUsedBeginFrameArgs() const = 0;
  virtual void OnBeginFrameSourcePausedChanged(bool paused) = 0;
  // Whether the observer takes frames meant only for animation.
  virtual bool WantsAnimateOnlyBeginFrames() const = 0;
  virtual bool IsRoot() const { return false; }
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_OBSERVER_H_
