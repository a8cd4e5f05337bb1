#include "loom/service/display_embedder/skia_output_surface_impl.h"

#include <algorithm>
#include <utility>

#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/frame/context/context_lost_observer.h"
#include "platform/frame/settings/display_features.h"

namespace loom {
namespace {

OutputSurface::Type OutputSurfaceType(SkiaOutputSurfaceDependency* dependency) {
  return dependency->GetGpuPreferences().gr_context_type == gpu::GrContextType::kVulkan
             ? OutputSurface::kVulkan
             : OutputSurface::kOpenGL;
}

}  // namespace

// static
std::unique_ptr<SkiaOutputSurface> SkiaOutputSurfaceImpl::Create(
    DisplayCompositorMemoryAndTaskController* controller, const RendererSettings& renderer_settings,
    const DebugRendererSettings* debug_settings) {
  auto output_surface = std::make_unique<SkiaOutputSurfaceImpl>(
      base::PassKey<SkiaOutputSurfaceImpl>(), controller, renderer_settings, debug_settings);
  if (!output_surface->Initialize()) return nullptr;
  return output_surface;
}

SkiaOutputSurfaceImpl::SkiaOutputSurfaceImpl(base::PassKey<SkiaOutputSurfaceImpl>,
                                             DisplayCompositorMemoryAndTaskController* controller,
                                             const RendererSettings& renderer_settings,
                                             const DebugRendererSettings* debug_settings)
    : SkiaOutputSurface(OutputSurfaceType(controller->skia_dependency())),
      dependency_(controller->skia_dependency()),
      controller_(controller),
      renderer_settings_(renderer_settings),
      debug_settings_(debug_settings),
      gpu_task_queue_(controller->gpu_task_scheduler(),
                      controller->controller_on_gpu()->command_buffer_id()) {
  if (features::IsUsingRawDraw()) {
    raw_draw_representation_factory_ = std::make_unique<gpu::SharedImageRepresentationFactory>(
        dependency_->GetSharedImageManager(), nullptr);
  }
}

SkiaOutputSurfaceImpl::~SkiaOutputSurfaceImpl() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  active_paint_.reset();
  root_display_list_recorder_.reset();
  if (!render_pass_image_contexts_.empty()) {
    std::vector<AggregatedRenderPassId> ids;
    for (const auto& entry : render_pass_image_contexts_) ids.push_back(entry.first);
    RemoveRenderPassResource(std::move(ids));
  }
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImpl::DestroyOnGpuThread, base::Unretained(this),
                                std::move(impl_on_gpu_)),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
  gpu_task_queue_.FlushGpuTasks(SkiaOutputSurfaceGpuTaskQueue::SyncMode::kBlockUntilFinished);
}

bool SkiaOutputSurfaceImpl::Initialize() {
  weak_ptr_ = weak_ptr_factory_.GetWeakPtr();
  bool result = false;
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImpl::InitializeOnGpuThread,
                                base::Unretained(this), &result),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
  gpu_task_queue_.FlushGpuTasks(SkiaOutputSurfaceGpuTaskQueue::SyncMode::kBlockUntilFinished);
  if (result) gpu_task_queue_.set_gpu_target(impl_on_gpu_.get());
  return result;
}

void SkiaOutputSurfaceImpl::InitializeOnGpuThread(bool* result) {
  // Nothing here acts on swap completion and presentation yet.
  auto context_lost_callback = base::BindOnce(&SkiaOutputSurfaceImpl::ContextLost, weak_ptr_);
  impl_on_gpu_ = SkiaOutputSurfaceImplOnGpu::Create(
      dependency_, renderer_settings_, controller_->gpu_task_scheduler()->GetSequenceId(),
      controller_->controller_on_gpu(), base::DoNothing(), base::DoNothing(),
      std::move(context_lost_callback), gpu::GpuVSyncCallback());
  if (!impl_on_gpu_) return;
  capabilities_ = impl_on_gpu_->capabilities();
  is_displayed_as_overlay_ = impl_on_gpu_->IsPrimaryPlaneOverlay();
  context_proxy_ = impl_on_gpu_->GetGrContextThreadSafeProxy();
  max_resource_cache_bytes_ = impl_on_gpu_->max_resource_cache_bytes();
  *result = true;
}

void SkiaOutputSurfaceImpl::DestroyOnGpuThread(
    std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu) {
  impl_on_gpu.reset();
}

void SkiaOutputSurfaceImpl::ContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  context_proxy_ = nullptr;
  // Observers may remove themselves while told.
  const std::vector<ContextLostObserver*> observers = context_lost_observers_;
  for (ContextLostObserver* observer : observers) observer->OnContextLost();
}

void SkiaOutputSurfaceImpl::EnqueueGpuTask(base::OnceClosure task,
                                           std::vector<gpu::SyncToken> sync_tokens,
                                           bool make_current, bool need_framebuffer) {
  gpu_task_queue_.EnqueueGpuTask(std::move(task), std::move(sync_tokens), make_current,
                                 need_framebuffer);
}

void SkiaOutputSurfaceImpl::EnqueueRequest(base::OnceClosure task, QueuedRequest request) {
  if (queued_request_callback_) queued_request_callback_.Run(request);
  EnqueueGpuTask(std::move(task), std::move(request.sync_tokens), request.make_current,
                 request.need_framebuffer);
}

void SkiaOutputSurfaceImpl::BindToClient(OutputSurfaceClient* client) { client_ = client; }

void SkiaOutputSurfaceImpl::EnsureBackbuffer() {
  controller_->gpu_task_scheduler()->ScheduleOrRetainGpuTask(
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::EnsureBackbuffer,
                     base::Unretained(impl_on_gpu_.get())),
      {});
}

void SkiaOutputSurfaceImpl::DiscardBackbuffer() {
  controller_->gpu_task_scheduler()->ScheduleOrRetainGpuTask(
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::DiscardBackbuffer,
                     base::Unretained(impl_on_gpu_.get())),
      {});
}

void SkiaOutputSurfaceImpl::BindFramebuffer() {}

bool SkiaOutputSurfaceImpl::IsDisplayedAsOverlayPlane() const { return is_displayed_as_overlay_; }

uint32_t SkiaOutputSurfaceImpl::GetOverlayTextureId() const { return 0; }

void SkiaOutputSurfaceImpl::Reshape(const gfx::Size& size, float device_scale_factor,
                                    const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                                    bool) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  size_ = size;
  color_space_ = color_space;
  format_ = format;
  surface_characterization_ = CreateSkSurfaceCharacterization(
      size, format, /*mipmap=*/false, color_space.ToSkColorSpace(), /*is_root_render_pass=*/true);
  RecreateRootRecorder();
  frame_draw_rectangle_set_ = false;
  EnqueueGpuTask(
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::Reshape, base::Unretained(impl_on_gpu_.get()),
                     size, device_scale_factor, color_space, format, gfx::OVERLAY_TRANSFORM_NONE),
      {}, /*make_current=*/true, /*need_framebuffer=*/!dependency_->IsOffscreen());
  gpu_task_queue_.FlushGpuTasks(SkiaOutputSurfaceGpuTaskQueue::SyncMode::kNoBlock);
}

bool SkiaOutputSurfaceImpl::HasExternalStencilTest() const { return false; }

void SkiaOutputSurfaceImpl::ApplyExternalStencil() {}

void SkiaOutputSurfaceImpl::SwapBuffers(OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  frame_draw_rectangle_set_ = false;
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SwapBuffers,
                                base::Unretained(impl_on_gpu_.get()), std::move(frame),
                                /*release_one_buffer=*/false),
                 std::move(pending_resource_tokens_), /*make_current=*/true,
                 /*need_framebuffer=*/!dependency_->IsOffscreen());
  pending_resource_tokens_.clear();
  RecreateRootRecorder();
}

void SkiaOutputSurfaceImpl::SwapBuffersSkipped(gfx::Rect) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SwapBuffersSkipped,
                                base::Unretained(impl_on_gpu_.get())),
                 std::move(pending_resource_tokens_), /*make_current=*/true,
                 /*need_framebuffer=*/false);
  pending_resource_tokens_.clear();
  RecreateRootRecorder();
}

uint32_t SkiaOutputSurfaceImpl::UpdateGpuFence() { return 0; }

void SkiaOutputSurfaceImpl::SetUpdateVSyncParametersCallback(
    UpdateVSyncParametersCallback callback) {
  update_vsync_parameters_callback_ = std::move(callback);
}

void SkiaOutputSurfaceImpl::SetDisplayTransformHint(gfx::OverlayTransform transform) {
  display_transform_hint_ = transform;
}

gfx::OverlayTransform SkiaOutputSurfaceImpl::GetDisplayTransform() {
  return capabilities_.orientation_mode != OutputSurface::kLogical ? display_transform_hint_
                                                                   : gfx::OVERLAY_TRANSFORM_NONE;
}

void SkiaOutputSurfaceImpl::SetNeedsMeasureNextDrawLatency() {
  gpu_task_queue_.SetNeedsMeasureNextDrawLatency();
}

void SkiaOutputSurfaceImpl::AddContextLostObserver(ContextLostObserver* observer) {
  if (std::find(context_lost_observers_.begin(), context_lost_observers_.end(), observer) ==
      context_lost_observers_.end()) {
    context_lost_observers_.push_back(observer);
  }
}

void SkiaOutputSurfaceImpl::RemoveContextLostObserver(ContextLostObserver* observer) {
  std::erase(context_lost_observers_, observer);
}

void SkiaOutputSurfaceImpl::ScheduleGpuTaskForTesting(base::OnceClosure callback,
                                                      std::vector<gpu::SyncToken> sync_tokens) {
  gpu_task_queue_.ScheduleGpuTaskForTesting(std::move(callback), std::move(sync_tokens));
}

void SkiaOutputSurfaceImpl::PreserveChildSurfaceControls() {
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::PreserveChildSurfaceControls,
                                base::Unretained(impl_on_gpu_.get())),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
}

gpu::SyncToken SkiaOutputSurfaceImpl::Flush() { return gpu_task_queue_.Flush(); }

gpu::SharedImageInterface* SkiaOutputSurfaceImpl::GetSharedImageInterface() {
  return controller_->shared_image_interface();
}

void SkiaOutputSurfaceImpl::OnObservingBeginFrameSourceChanged(bool) {}

}  // namespace loom
