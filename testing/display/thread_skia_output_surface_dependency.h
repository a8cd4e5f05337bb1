/*
 * Answers a Skia display's questions about its GPU side by forwarding sequences, managers,
 * preferences and feature info to a TestGpuThread. What a test does without comes back as null,
 * zero or a no-op: shader cache, Vulkan, Dawn, child windows and display-context registration. One
 * shared context state is made together with the object, but its Skia context is made only when
 * GetSharedContextState first runs. Work goes back to the client through a task runner captured at
 * construction, so the thread that builds the object decides where those closures run.
 */
#ifndef TESTING_DISPLAY_THREAD_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
#define TESTING_DISPLAY_THREAD_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_

#include <memory>
#include <utility>

#include "loom/service/display/skia/skia_output_surface_dependency.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gl/init/gl_factory.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// An offscreen Skia display's way to a test GPU thread: its sequences, shared images and sync
// points, and a context state that draws with the simulated Skia context alone. Tasks for the
// client thread go to the sequence that made it, if it has one.
class ThreadSkiaOutputSurfaceDependency : public SkiaOutputSurfaceDependency {
 public:
  explicit ThreadSkiaOutputSurfaceDependency(TestGpuThread* gpu)
      : gpu_(gpu),
        client_runner_(base::SequencedTaskRunnerHandle::IsSet()
                           ? base::SequencedTaskRunnerHandle::Get()
                           : nullptr) {}

  // Each call makes a new sequence on the test thread's executor, and the caller owns it.
  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override {
    return gpu_->executor()->CreateSequence();
  }
  gpu::SharedImageManager* GetSharedImageManager() override { return gpu_->shared_image_manager(); }
  gpu::SyncPointManager* GetSyncPointManager() override { return gpu_->sync_point_manager(); }
  const gpu::GpuDriverBugWorkarounds& GetGpuDriverBugWorkarounds() override { return workarounds_; }
  // GPU thread.
  base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() override {
    // Only the first call initialises the Skia context; later calls find it and return the same
    // state. It is set up with default GpuPreferences, not with the executor's that
    // GetGpuPreferences returns, and a failure ends the process through the CHECK.
    if (!context_state_->gr_context()) {
      CHECK(context_state_->InitializeGrContext(gpu::GpuPreferences(), workarounds_));
    }
    return context_state_;
  }
  const gpu::GpuPreferences& GetGpuPreferences() override {
    return gpu_->executor()->gpu_preferences();
  }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() override {
    return gpu_->executor()->gpu_feature_info();
  }
  gpu::raster::GrShaderCache* GetGrShaderCache() override { return nullptr; }
  VulkanContextProvider* GetVulkanContextProvider() override { return nullptr; }
  DawnContextProvider* GetDawnContextProvider() override { return nullptr; }
  gpu::MailboxManager* GetMailboxManager() override { return &mailbox_manager_; }
  gpu::ImageFactory* GetGpuImageFactory() override { return nullptr; }
  bool IsOffscreen() override { return true; }
  gpu::SurfaceHandle GetSurfaceHandle() override { return gpu::kNullSurfaceHandle; }
  base::scoped_refptr<gl::GLSurface> CreateGLSurface(
      base::WeakPtr<gpu::ImageTransportSurfaceDelegate>, gl::GLSurfaceFormat) override {
    // Both arguments are ignored: the surface is offscreen and of empty size, in keeping with
    // IsOffscreen and the null surface handle.
    return gl::init::CreateOffscreenGLSurface(gfx::Size());
  }
  base::ScopedClosureRunner CacheGLSurface(gl::GLSurface*) override {
    return base::ScopedClosureRunner();
  }
  void PostTaskToClientThread(base::OnceClosure closure) override {
    // With no client runner the closure is dropped without running, so a caller that waits for it
    // must construct this object on a thread that has a sequence.
    if (client_runner_) client_runner_->PostTask(FROM_HERE, std::move(closure));
  }
  void ScheduleGrContextCleanup() override {}
  // GPU thread: runs the task there shortly, as the GPU service's delayed work does.
  void ScheduleDelayedGPUTaskFromGPUThread(base::OnceClosure task) override {
    // The runner is looked up at the time of the call, so the task lands on whichever sequence is
    // calling; that is why the call must come from the GPU thread.
    base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, std::move(task),
                                                            base::Milliseconds(1));
  }
  void DidCreateAcceleratedSurfaceChildWindow(gpu::SurfaceHandle, gpu::SurfaceHandle) override {}
  void RegisterDisplayContext(gpu::DisplayContext*) override {}
  void UnregisterDisplayContext(gpu::DisplayContext*) override {}
  void DidLoseContext(gpu::error::ContextLostReason, const GURL&) override {}
  base::TimeDelta GetGpuBlockedTimeSinceLastSwap() override { return base::TimeDelta(); }
  bool NeedsSupportForExternalStencil() override { return false; }

  // Returns the state as it is, without setting up Skia: gr_context() may still be null here if
  // GetSharedContextState has not run.
  gpu::SharedContextState* context_state() { return context_state_.get(); }

 private:
  // Not owned; it must outlive this object, since most getters read through it.
  TestGpuThread* const gpu_;
  const base::scoped_refptr<base::SequencedTaskRunner> client_runner_;
  const gpu::GpuDriverBugWorkarounds workarounds_;
  gpu::MailboxManager mailbox_manager_;
  const base::scoped_refptr<gpu::SharedContextState> context_state_ =
      base::MakeRefCounted<gpu::SharedContextState>(nullptr, nullptr, nullptr, false,
                                                    gpu::SharedContextState::ContextLostCallback(),
                                                    gpu::GrContextType::kGL, nullptr, false);
};

}  // namespace loom

#endif  // TESTING_DISPLAY_THREAD_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
