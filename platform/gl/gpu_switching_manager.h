#ifndef PLATFORM_GL_GPU_SWITCHING_MANAGER_H_
#define PLATFORM_GL_GPU_SWITCHING_MANAGER_H_

#include "platform/base/containers/observer_list.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gl/gpu_switching_observer.h"

namespace ui {

// The process-wide notifier of GPU switches and display changes. Observers are added and
// removed on their own threads; a notification runs under the list's lock, so an observer
// removed once RemoveObserver returns is never called again. Observers must not add or
// remove observers from inside a notification.
class LOOM_PLATFORM_EXPORT GpuSwitchingManager {
 public:
  static GpuSwitchingManager* GetInstance();

  GpuSwitchingManager();
  GpuSwitchingManager(const GpuSwitchingManager&) = delete;
  GpuSwitchingManager& operator=(const GpuSwitchingManager&) = delete;
  ~GpuSwitchingManager();

  void AddObserver(GpuSwitchingObserver* observer);
  void RemoveObserver(GpuSwitchingObserver* observer);
  bool HasObserver(GpuSwitchingObserver* observer);

  void NotifyGpuSwitched(gl::GpuPreference active_gpu_heuristic);
  void NotifyDisplayAdded();
  void NotifyDisplayRemoved();
  void NotifyDisplayMetricsChanged();

 private:
  base::Lock lock_;
  base::ObserverList<GpuSwitchingObserver> observers_ GUARDED_BY(lock_);
};

}  // namespace ui

#endif  // PLATFORM_GL_GPU_SWITCHING_MANAGER_H_
