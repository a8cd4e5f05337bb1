/*
 * Chooses and builds the output surface of a display, along with the GPU dependency it needs. A
 * caller asks CreateGpuDependency first and passes the result to CreateOutputSurface, which
 * branches to software, Skia or GL output. Software output needs no GPU objects and goes through a
 * device that draws for a window or into memory only. When a Skia surface cannot be made, or a GL
 * context fails for good or too often, the GPU service is told to turn GPU compositing off and the
 * caller gets null.
 */
#include "loom/service/display_embedder/output_surface_provider_impl.h"

#include "loom/service/display/output/software_output_device.h"
#include "loom/service/display_embedder/gl_output_surface.h"
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "loom/service/display_embedder/skia_output_surface_dependency_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/software_output_device_win.h"
#include "loom/service/display_embedder/software_output_surface.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/scoped_allow_schedule_gpu_task.h"

namespace loom {
namespace {

// A context that keeps failing for a passing reason is given up as if it failed for good, so
// that the compositor thread, and every display and client on it, never spins on it.
constexpr int kMaxGLContextAttempts = 5;

}  // namespace

OutputSurfaceProviderImpl::OutputSurfaceProviderImpl(
    GpuServiceImpl* gpu_service, gpu::CommandBufferTaskExecutor* task_executor,
    gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
    gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager, gpu::ImageFactory* image_factory,
    bool plain_device)
    : gpu_service_(gpu_service),
      task_executor_(task_executor),
      gpu_channel_manager_delegate_(gpu_channel_manager_delegate),
      gpu_memory_buffer_manager_(gpu_memory_buffer_manager),
      image_factory_(image_factory),
      plain_device_(plain_device) {
  // Lets go of the constructing sequence; the checker attaches to whichever sequence first calls a
  // checked method.
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

// The GPU pointers keep their null defaults, and a null gpu_service_ is what the create methods
// test to refuse GPU work.
OutputSurfaceProviderImpl::OutputSurfaceProviderImpl(bool plain_device)
    : plain_device_(plain_device) {
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

OutputSurfaceProviderImpl::~OutputSurfaceProviderImpl() = default;

std::unique_ptr<DisplayCompositorMemoryAndTaskController>
OutputSurfaceProviderImpl::CreateGpuDependency(bool gpu_compositing, HWND window,
                                               const RendererSettings& renderer_settings) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A provider without GPU objects has nothing to build a dependency from.
  if (!gpu_compositing || !gpu_service_) return nullptr;
  // The controller blocks until its GPU side exists on the GPU thread.
  [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
  if (renderer_settings.use_skia_renderer) {
    // The window goes in here for the Skia path: CreateSkiaOutputSurface takes no window and gets
    // only this dependency. The GL path gives its window to the context provider instead.
    return std::make_unique<DisplayCompositorMemoryAndTaskController>(
        std::make_unique<SkiaOutputSurfaceDependencyImpl>(
            gpu_service_, reinterpret_cast<gpu::SurfaceHandle>(window)));
  }
  return std::make_unique<DisplayCompositorMemoryAndTaskController>(task_executor_,
                                                                    image_factory_);
}

std::unique_ptr<OutputSurface> OutputSurfaceProviderImpl::CreateOutputSurface(
    HWND window, bool gpu_compositing, LayeredWindowDisplayClient* display_client,
    DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings, const DebugRendererSettings* debug_settings) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!gpu_compositing) {
    return std::make_unique<SoftwareOutputSurface>(
        CreateSoftwareOutputDeviceForPlatform(window, display_client));
  }
  // A provider without GPU objects cannot make GPU output.
  if (!gpu_service_ || !gpu_dependency) return nullptr;
  // This setting must match the one given to CreateGpuDependency, which builds its controller
  // differently for each renderer.
  if (renderer_settings.use_skia_renderer)
    return CreateSkiaOutputSurface(gpu_dependency, renderer_settings, debug_settings);
  return CreateGLOutputSurface(window, gpu_dependency, renderer_settings);
}

base::scoped_refptr<LoomProcessContextProvider> OutputSurfaceProviderImpl::CreateContextProvider(
    HWND window, DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings) {
  return base::MakeRefCounted<LoomProcessContextProvider>(
      task_executor_, window, gpu_memory_buffer_manager_, image_factory_,
      gpu_channel_manager_delegate_, gpu_dependency, renderer_settings);
}

std::unique_ptr<OutputSurface> OutputSurfaceProviderImpl::CreateSkiaOutputSurface(
    DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings, const DebugRendererSettings* debug_settings) {
  // Creation blocks until the GPU half exists on the GPU thread.
  [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
  std::unique_ptr<SkiaOutputSurface> output_surface =
      SkiaOutputSurfaceImpl::Create(gpu_dependency, renderer_settings, debug_settings);
  // Null is still returned after this, so the caller sees the failure as well.
  if (!output_surface) gpu_service_->DisableGpuCompositing();
  return output_surface;
}

std::unique_ptr<OutputSurface> OutputSurfaceProviderImpl::CreateGLOutputSurface(
    HWND window, DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings) {
  base::scoped_refptr<LoomProcessContextProvider> context_provider;
  gpu::ContextResult result = gpu::ContextResult::kTransientFailure;
  // Passes 0 to 4 each try a fresh context. If all five fail for a passing reason, pass 5 makes
  // none, sets a fatal result and gives up below. The exit check comes first on every pass, so a
  // process that starts exiting between attempts gets null without GPU compositing being turned
  // off.
  for (int attempt = 0; result != gpu::ContextResult::kSuccess; ++attempt) {
    // A GPU process about to exit makes no context; the next one will.
    if (gpu_channel_manager_delegate_->IsExiting()) return nullptr;
    if (attempt < kMaxGLContextAttempts) {
      // A provider that failed to bind is not tried again. The assignment releases it only after
      // its successor has been constructed.
      context_provider = CreateContextProvider(window, gpu_dependency, renderer_settings);
      result = context_provider->BindToCurrentThread();
    } else {
      result = gpu::ContextResult::kFatalFailure;
    }
    if (gpu::IsFatalOrSurfaceFailure(result)) {
      gpu_service_->DisableGpuCompositing();
      return nullptr;
    }
  }
  // Reached only with a context that bound successfully. Without a window the surface is an
  // offscreen one, and the surfaceless check below does not apply to it.
  if (!window) return std::make_unique<GLOutputSurfaceOffscreen>(std::move(context_provider));
  // Presentation through separately allocated buffers is not offered here.
  if (context_provider->ContextCapabilities().surfaceless) return nullptr;
  return std::make_unique<GLOutputSurface>(std::move(context_provider), window);
}

std::unique_ptr<SoftwareOutputDevice>
OutputSurfaceProviderImpl::CreateSoftwareOutputDeviceForPlatform(
    HWND window, LayeredWindowDisplayClient* display_client) {
  if (plain_device_) return std::make_unique<SoftwareOutputDevice>();
  // Every window device is handed the address of the same backing, which is how they come to share
  // one region.
  return CreateSoftwareOutputDeviceWin(window, &output_device_backing_, display_client);
}

}  // namespace loom
