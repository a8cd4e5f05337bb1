#ifndef PLATFORM_FRAME_CONTEXT_CONTEXT_LOST_OBSERVER_H_
#define PLATFORM_FRAME_CONTEXT_CONTEXT_LOST_OBSERVER_H_

namespace loom {

// Told when the GPU context it watches is lost.
class ContextLostObserver {
 public:
  virtual void OnContextLost() = 0;

 protected:
  virtual ~ContextLostObserver() = default;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_CONTEXT_CONTEXT_LOST_OBSERVER_H_
