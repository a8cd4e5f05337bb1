#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_DEPENDENCY_IMPL_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_DEPENDENCY_IMPL_H_

#include <memory>

#include "loom/service/display/skia/skia_output_surface_dependency.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/single_thread_task_runner.h"

namespace loom {

class GpuServiceImpl;

// A Skia display's way to the GPU service. The display's GPU thread is the compositor GPU
// thread while the service has one, else the GPU main thread. Made on the compositor thread;
// used there and on the display's GPU thread. Holds no lock: it only reads objects of the GPU
// service, which outlives every display.
class SkiaOutputSurfaceDependencyImpl : public SkiaOutputSurfaceDependency {
 public:
  // `surface_handle` is null for an offscreen display.
  SkiaOutputSurfaceDependencyImpl(GpuServiceImpl* gpu_service, gpu::SurfaceHandle surface_handle);
  SkiaOutputSurfaceDependencyImpl(const SkiaOutputSurfaceDependencyImpl&) = delete;
  SkiaOutputSurfaceDependencyImpl& operator=(const SkiaOutputSurfaceDependencyImpl&) = delete;
  ~SkiaOutputSurfaceDependencyImpl() override;

  // SkiaOutputSurfaceDependency:
  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override;
  gpu::SharedImageManager* GetSharedImageManager() override;
  gpu::SyncPointManager* GetSyncPointManager() override;
  const gpu::GpuDriverBugWorkarounds& GetGpuDriverBugWorkarounds() override;
  base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() override;
  gpu::raster::GrShaderCache* GetGrShaderCache() override;
  VulkanContextProvider* GetVulkanContextProvider() override;
  DawnContextProvider* GetDawnContextProvider() override;
  const gpu::GpuPreferences& GetGpuPreferences() override;
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() override;
  gpu::MailboxManager* GetMailboxManager() override;
  gpu::ImageFactory* GetGpuImageFactory() override;
  bool IsOffscreen() override;
  gpu::SurfaceHandle GetSurfaceHandle() override;
  base::scoped_refptr<gl::GLSurface> CreateGLSurface(
      base::WeakPtr<gpu::ImageTransportSurfaceDelegate> stub, gl::GLSurfaceFormat format) override;
  base::ScopedClosureRunner CacheGLSurface(gl::GLSurface* surface) override;
  void PostTaskToClientThread(base::OnceClosure closure) override;
  void ScheduleGrContextCleanup() override;
  void ScheduleDelayedGPUTaskFromGPUThread(base::OnceClosure task) override;
  void DidCreateAcceleratedSurfaceChildWindow(gpu::SurfaceHandle parent_window,
                                              gpu::SurfaceHandle child_window) override;
  void RegisterDisplayContext(gpu::DisplayContext* display_context) override;
  void UnregisterDisplayContext(gpu::DisplayContext* display_context) override;
  void DidLoseContext(gpu::error::ContextLostReason reason, const GURL& active_url) override;
  base::TimeDelta GetGpuBlockedTimeSinceLastSwap() override;
  bool NeedsSupportForExternalStencil() override;

 private:
  // The runner of the display's GPU thread, as it is now.
  base::scoped_refptr<base::SingleThreadTaskRunner> GetGpuTaskRunner() const;

  GpuServiceImpl* const gpu_service_;
  const gpu::SurfaceHandle surface_handle_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> client_thread_task_runner_;
  // Made on the compositor thread; what only the GPU thread calls is checked against it.
  SEQUENCE_CHECKER(gpu_sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_DEPENDENCY_IMPL_H_
