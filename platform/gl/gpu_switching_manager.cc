/*
 * Passes GPU and display events to registered observers, synchronously on the notifying thread.
 * One lock covers both the list and the callbacks, so notifications from different threads run one
 * after another.
 */
#include "platform/gl/gpu_switching_manager.h"

#include "platform/base/no_destructor.h"

namespace ui {

GpuSwitchingManager* GpuSwitchingManager::GetInstance() {
  // Not destroyed at exit, so observers that go late can still remove themselves.
  static base::NoDestructor<GpuSwitchingManager> instance;
  return instance.get();
}

GpuSwitchingManager::GpuSwitchingManager() = default;
GpuSwitchingManager::~GpuSwitchingManager() = default;

void GpuSwitchingManager::AddObserver(GpuSwitchingObserver* observer) {
  base::AutoLock lock(lock_);
  observers_.AddObserver(observer);
}

void GpuSwitchingManager::RemoveObserver(GpuSwitchingObserver* observer) {
  base::AutoLock lock(lock_);
  observers_.RemoveObserver(observer);
}

bool GpuSwitchingManager::HasObserver(GpuSwitchingObserver* observer) {
  base::AutoLock lock(lock_);
  return observers_.HasObserver(observer);
}

void GpuSwitchingManager::NotifyGpuSwitched(gl::GpuPreference active_gpu_heuristic) {
  // Held through the whole loop: RemoveObserver on another thread waits for running callbacks,
  // after which the observer may be freed. A slow observer delays each of these methods.
  base::AutoLock lock(lock_);
  for (GpuSwitchingObserver& observer : observers_) observer.OnGpuSwitched(active_gpu_heuristic);
}

void GpuSwitchingManager::NotifyDisplayAdded() {
  base::AutoLock lock(lock_);
  for (GpuSwitchingObserver& observer : observers_) observer.OnDisplayAdded();
}

void GpuSwitchingManager::NotifyDisplayRemoved() {
  base::AutoLock lock(lock_);
  for (GpuSwitchingObserver& observer : observers_) observer.OnDisplayRemoved();
}

void GpuSwitchingManager::NotifyDisplayMetricsChanged() {
  base::AutoLock lock(lock_);
  for (GpuSwitchingObserver& observer : observers_) observer.OnDisplayMetricsChanged();
}

}  // namespace ui
