/*
 * Connects a Skia display to the GPU service: it hands out the service's objects, makes sequences
 * and GL surfaces, and carries tasks between the display's two threads. The task runner, the
 * shared context state and the Vulkan provider are picked by the same test, the compositor GPU
 * thread's if there is one and the service's own otherwise, so that work runs on the thread its
 * context belongs to. That choice is not stored but made anew on each call. Tasks for the client
 * go through the runner taken at construction.
 */
#include "loom/service/display_embedder/skia_output_surface_dependency_impl.h"

#include <utility>

#include "loom/service/display_embedder/compositor_gpu_thread.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/bind.h"
#include "platform/base/task/bind_post_task.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/scheduler_sequence.h"
#include "platform/gpu/ipc/service/image_transport_surface.h"

namespace loom {
namespace {

// This is 2 milliseconds, counted from the moment of posting and not from the end of the task that
// posts.
constexpr base::TimeDelta kDelayForDelayedWork = base::Microseconds(2000);

}  // namespace

// The current thread's runner is kept as the client's, so the object has to be made on the very
// thread that PostTaskToClientThread is to reach.
SkiaOutputSurfaceDependencyImpl::SkiaOutputSurfaceDependencyImpl(GpuServiceImpl* gpu_service,
                                                                 gpu::SurfaceHandle surface_handle)
    : gpu_service_(gpu_service),
      surface_handle_(surface_handle),
      client_thread_task_runner_(base::ThreadTaskRunnerHandle::Get()) {}

SkiaOutputSurfaceDependencyImpl::~SkiaOutputSurfaceDependencyImpl() = default;

base::scoped_refptr<base::SingleThreadTaskRunner>
SkiaOutputSurfaceDependencyImpl::GetGpuTaskRunner() const {
  if (CompositorGpuThread* thread = gpu_service_->compositor_gpu_thread())
    return thread->task_runner();
  return gpu_service_->main_runner();
}

std::unique_ptr<gpu::SingleTaskSequence> SkiaOutputSurfaceDependencyImpl::CreateSequence() {
  // The service's scheduler is used for either thread; the runner passed here decides where the
  // tasks of the sequence run.
  return std::make_unique<gpu::SchedulerSequence>(gpu_service_->GetGpuScheduler(),
                                                  GetGpuTaskRunner(), false);
}

gpu::SharedImageManager* SkiaOutputSurfaceDependencyImpl::GetSharedImageManager() {
  return gpu_service_->gpu_channel_manager()->shared_image_manager();
}

gpu::SyncPointManager* SkiaOutputSurfaceDependencyImpl::GetSyncPointManager() {
  return gpu_service_->gpu_channel_manager()->sync_point_manager();
}

const gpu::GpuDriverBugWorkarounds& SkiaOutputSurfaceDependencyImpl::GetGpuDriverBugWorkarounds() {
  return gpu_service_->gpu_driver_bug_workarounds();
}

base::scoped_refptr<gpu::SharedContextState>
SkiaOutputSurfaceDependencyImpl::GetSharedContextState() {
  // This has to stay in step with GetGpuTaskRunner: a different choice here would pair tasks on
  // one thread with the context of the other.
  if (CompositorGpuThread* thread = gpu_service_->compositor_gpu_thread())
    return thread->GetSharedContextState();
  return gpu_service_->GetContextState();
}

// The GPU service keeps no Skia shader cache.
gpu::raster::GrShaderCache* SkiaOutputSurfaceDependencyImpl::GetGrShaderCache() { return nullptr; }

VulkanContextProvider* SkiaOutputSurfaceDependencyImpl::GetVulkanContextProvider() {
  // The compositor GPU thread has a provider of its own, with its own queue object and Skia
  // context. The result is null when the service was not set up for Vulkan.
  if (CompositorGpuThread* thread = gpu_service_->compositor_gpu_thread())
    return thread->vulkan_context_provider();
  return gpu_service_->vulkan_context_provider();
}

DawnContextProvider* SkiaOutputSurfaceDependencyImpl::GetDawnContextProvider() {
  // There is no choice by thread here, unlike for Vulkan: the service's provider is returned in
  // both setups.
  return gpu_service_->dawn_context_provider();
}

const gpu::GpuPreferences& SkiaOutputSurfaceDependencyImpl::GetGpuPreferences() {
  return gpu_service_->gpu_preferences();
}

const gpu::GpuFeatureInfo& SkiaOutputSurfaceDependencyImpl::GetGpuFeatureInfo() {
  return gpu_service_->gpu_feature_info();
}

gpu::MailboxManager* SkiaOutputSurfaceDependencyImpl::GetMailboxManager() {
  return gpu_service_->gpu_channel_manager()->mailbox_manager();
}

gpu::ImageFactory* SkiaOutputSurfaceDependencyImpl::GetGpuImageFactory() {
  return gpu_service_->gpu_image_factory();
}

bool SkiaOutputSurfaceDependencyImpl::IsOffscreen() {
  return surface_handle_ == gpu::kNullSurfaceHandle;
}

gpu::SurfaceHandle SkiaOutputSurfaceDependencyImpl::GetSurfaceHandle() { return surface_handle_; }

base::scoped_refptr<gl::GLSurface> SkiaOutputSurfaceDependencyImpl::CreateGLSurface(
    base::WeakPtr<gpu::ImageTransportSurfaceDelegate> stub, gl::GLSurfaceFormat format) {
  // An offscreen display has no window to draw to, so its surface is made with an empty size and
  // `stub` goes unused.
  if (IsOffscreen()) return gl::init::CreateOffscreenGLSurfaceWithFormat(gfx::Size(), format);
  return gpu::ImageTransportSurface::CreateNativeSurface(std::move(stub), surface_handle_, format);
}

// Keeps `surface` alive until the returned runner is run or destroyed; the caller may drop its own
// reference before that.
base::ScopedClosureRunner SkiaOutputSurfaceDependencyImpl::CacheGLSurface(gl::GLSurface* surface) {
  // The reference is taken at once, so that the surface cannot go before the GPU thread gets to
  // it; only its release waits for that thread, where the surface must be destroyed.
  base::scoped_refptr<gl::GLSurface> reference(surface);
  // Running the bound closure, on whatever thread, only posts the lambda to the runner picked
  // here. The reference travels with the task and is cleared when the task runs.
  auto release = base::BindPostTask(
      GetGpuTaskRunner(),
      base::BindOnce([](base::scoped_refptr<gl::GLSurface> reference) { reference = nullptr; },
                     std::move(reference)),
      FROM_HERE);
  return base::ScopedClosureRunner(std::move(release));
}

void SkiaOutputSurfaceDependencyImpl::PostTaskToClientThread(base::OnceClosure closure) {
  // The closure is queued and not run inline, even when the caller is already on the client
  // thread.
  client_thread_task_runner_->PostTask(FROM_HERE, std::move(closure));
}

void SkiaOutputSurfaceDependencyImpl::ScheduleGrContextCleanup() {
  GetSharedContextState()->ScheduleGrContextCleanup();
}

void SkiaOutputSurfaceDependencyImpl::ScheduleDelayedGPUTaskFromGPUThread(base::OnceClosure task) {
  // The task goes straight to the runner and not through a scheduler sequence, so it has no fixed
  // order against work scheduled on one from CreateSequence.
  GetGpuTaskRunner()->PostDelayedTask(FROM_HERE, std::move(task), kDelayForDelayedWork);
}

void SkiaOutputSurfaceDependencyImpl::DidCreateAcceleratedSurfaceChildWindow(
    gpu::SurfaceHandle parent_window, gpu::SurfaceHandle child_window) {
  gpu_service_->SendCreatedChildWindow(parent_window, child_window);
}

void SkiaOutputSurfaceDependencyImpl::RegisterDisplayContext(gpu::DisplayContext* display_context) {
  // A registered context is told when the service loses its contexts, so it has to be unregistered
  // before it is destroyed.
  gpu_service_->RegisterDisplayContext(display_context);
}

void SkiaOutputSurfaceDependencyImpl::UnregisterDisplayContext(
    gpu::DisplayContext* display_context) {
  gpu_service_->UnregisterDisplayContext(display_context);
}

void SkiaOutputSurfaceDependencyImpl::DidLoseContext(gpu::error::ContextLostReason reason,
                                                     const GURL& active_url) {
  gpu_service_->DidLoseContext(/*offscreen=*/false, reason, active_url);
}

base::TimeDelta SkiaOutputSurfaceDependencyImpl::GetGpuBlockedTimeSinceLastSwap() {
  return gpu_service_->GetGpuScheduler()->TakeTotalBlockingTime();
}

bool SkiaOutputSurfaceDependencyImpl::NeedsSupportForExternalStencil() { return false; }

}  // namespace loom
