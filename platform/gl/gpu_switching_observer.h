#ifndef PLATFORM_GL_GPU_SWITCHING_OBSERVER_H_
#define PLATFORM_GL_GPU_SWITCHING_OBSERVER_H_

#include "platform/gl/gpu_preference.h"

namespace ui {

// Told when the active GPU or the set of displays changes. Notifications may arrive on any
// thread.
class GpuSwitchingObserver {
 public:
  virtual void OnGpuSwitched(gl::GpuPreference active_gpu_heuristic) {}
  virtual void OnDisplayAdded() {}
  virtual void OnDisplayRemoved() {}
  virtual void OnDisplayMetricsChanged() {}

 protected:
  virtual ~GpuSwitchingObserver() = default;
};

}  // namespace ui

#endif  // PLATFORM_GL_GPU_SWITCHING_OBSERVER_H_
