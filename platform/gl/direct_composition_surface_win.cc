/*
 * Holds the process-wide HDR answer and the callback to run when the displays change. The answer
 * is a lone atomic flag, while the callback sits behind a lock because it is replaced and copied
 * as a whole.
 */
#include "platform/gl/direct_composition_surface_win.h"

#include <atomic>
#include <utility>

#include "platform/base/no_destructor.h"
#include "platform/base/synchronization/lock.h"

namespace gl {
namespace {

std::atomic<bool> g_hdr_supported{false};

struct UpdateCallback {
  base::Lock lock;
  base::RepeatingClosure callback;
};

// Built on first use and never destroyed, so threads still running at exit can reach the lock.
UpdateCallback& GetUpdateCallback() {
  static base::NoDestructor<UpdateCallback> update_callback;
  return *update_callback;
}

}  // namespace

void DirectCompositionSurfaceWin::SetOverlayHDRGpuInfoUpdateCallback(
    base::RepeatingClosure callback) {
  UpdateCallback& update = GetUpdateCallback();
  base::AutoLock hold(update.lock);
  update.callback = std::move(callback);
}

bool DirectCompositionSurfaceWin::IsHDRSupported() {
  return g_hdr_supported.load(std::memory_order_relaxed);
}

void DirectCompositionSurfaceWin::OnDisplayConfigurationChanged() {
  // The callback is copied under the lock but run after its release, so it may itself install
  // another callback without deadlocking. A copy taken just before a replacement can still run
  // after it.
  base::RepeatingClosure callback;
  {
    UpdateCallback& update = GetUpdateCallback();
    base::AutoLock hold(update.lock);
    callback = update.callback;
  }
  if (callback) callback.Run();
}

void DirectCompositionSurfaceWin::SetHDRSupportedForTesting(bool supported) {
  g_hdr_supported.store(supported, std::memory_order_relaxed);
}

}  // namespace gl
