#ifndef LOOM_SERVICE_DISPLAY_SKIA_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
#define LOOM_SERVICE_DISPLAY_SKIA_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_

#include <memory>

#include "platform/base/callback.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/time/time.h"
#include "platform/gl/gl_surface.h"
#include "platform/gl/gl_surface_format.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/error.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/ipc/service/display_context.h"
#include "platform/gpu/ipc/service/image_transport_surface_delegate.h"
#include "platform/url/gurl.h"

namespace gpu::raster {
class GrShaderCache;
}  // namespace gpu::raster

namespace loom {

class DawnContextProvider;
class VulkanContextProvider;

// How a display that draws with Skia reaches the GPU service: its managers, preferences and
// contexts, the surfaces it presents into and the thread its GPU work runs on. Implemented by
// the GPU service's side; lives inside the display's memory and task controller. Operations
// that pick a thread pick the display's GPU thread as it is at the time of the call.
class SkiaOutputSurfaceDependency {
 public:
  virtual ~SkiaOutputSurfaceDependency() = default;

  // A new sequence of the GPU scheduler for the display's GPU work.
  virtual std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() = 0;
  virtual gpu::SharedImageManager* GetSharedImageManager() = 0;
  virtual gpu::SyncPointManager* GetSyncPointManager() = 0;
  virtual const gpu::GpuDriverBugWorkarounds& GetGpuDriverBugWorkarounds() = 0;
  virtual base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() = 0;
  // The next three are null when the GPU service has none.
  virtual gpu::raster::GrShaderCache* GetGrShaderCache() = 0;
  virtual VulkanContextProvider* GetVulkanContextProvider() = 0;
  virtual DawnContextProvider* GetDawnContextProvider() = 0;
  virtual const gpu::GpuPreferences& GetGpuPreferences() = 0;
  virtual const gpu::GpuFeatureInfo& GetGpuFeatureInfo() = 0;
  virtual gpu::MailboxManager* GetMailboxManager() = 0;
  // Null when the GPU service has none.
  virtual gpu::ImageFactory* GetGpuImageFactory() = 0;
  // True for a display without a window.
  virtual bool IsOffscreen() = 0;
  virtual gpu::SurfaceHandle GetSurfaceHandle() = 0;
  // GPU thread. A surface of the display's window, or an offscreen one; null on failure.
  virtual base::scoped_refptr<gl::GLSurface> CreateGLSurface(
      base::WeakPtr<gpu::ImageTransportSurfaceDelegate> stub, gl::GLSurfaceFormat format) = 0;
  // Keeps `surface` alive until the returned runner goes; both reference changes happen on
  // the display's GPU thread.
  virtual base::ScopedClosureRunner CacheGLSurface(gl::GLSurface* surface) = 0;
  // To the thread that made the dependency (the compositor thread).
  virtual void PostTaskToClientThread(base::OnceClosure closure) = 0;
  virtual void ScheduleGrContextCleanup() = 0;
  // GPU thread: runs `task` there no sooner than 2 ms from now.
  virtual void ScheduleDelayedGPUTaskFromGPUThread(base::OnceClosure task) = 0;
  virtual void DidCreateAcceleratedSurfaceChildWindow(gpu::SurfaceHandle parent_window,
                                                      gpu::SurfaceHandle child_window) = 0;
  virtual void RegisterDisplayContext(gpu::DisplayContext* display_context) = 0;
  virtual void UnregisterDisplayContext(gpu::DisplayContext* display_context) = 0;
  virtual void DidLoseContext(gpu::error::ContextLostReason reason, const GURL& active_url) = 0;
  virtual base::TimeDelta GetGpuBlockedTimeSinceLastSwap() = 0;
  virtual bool NeedsSupportForExternalStencil() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
