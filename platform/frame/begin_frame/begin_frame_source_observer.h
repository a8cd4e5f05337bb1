#ifndef PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_SOURCE_OBSERVER_H_
#define PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_SOURCE_OBSERVER_H_

namespace loom {

// Watches a begin-frame source's state rather than its frames.
class BeginFrameSourceObserver {
 public:
  virtual ~BeginFrameSourceObserver() = default;

  // The source started (true) or stopped (false) producing begin frames because observers
  // joined it or all of them left.
  virtual void OnBeginFrameRequestedChanged(bool requested) = 0;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_BEGIN_FRAME_BEGIN_FRAME_SOURCE_OBSERVER_H_
