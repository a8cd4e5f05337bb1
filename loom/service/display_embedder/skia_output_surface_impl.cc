/*
 * Runs the compositor-thread side of a Skia output surface and passes work to impl_on_gpu_, which
 * is created and destroyed on the GPU sequence. Initialize blocks while that object is made and
 * its capabilities are copied back; the destructor blocks while it is destroyed. In between, calls
 * such as Reshape and SwapBuffers queue closures through gpu_task_queue_, and finished swaps come
 * back to DidSwapBuffersComplete. pending_swap_painted_ and frame_buffer_count_ tell how many
 * buffers are spare, and either the device or SwappedDamageHistory tells which part of the next
 * buffer is out of date.
 */
#include "loom/service/display_embedder/skia_output_surface_impl.h"

#include <algorithm>
#include <utility>

#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/context/context_lost_observer.h"
#include "platform/frame/settings/display_features.h"

namespace loom {
namespace {

// Every context type other than Vulkan is reported as OpenGL.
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
  // The GPU sequence dropped the task that makes its side: as good as a lost context.
  if (!controller->controller_on_gpu()) return nullptr;
  // If Initialize fails, the object still goes through its destructor, which then sends a null GPU
  // side to DestroyOnGpuThread; resetting that does nothing.
  auto output_surface = std::make_unique<SkiaOutputSurfaceImpl>(
      base::PassKey<SkiaOutputSurfaceImpl>(), controller, renderer_settings, debug_settings);
  if (!output_surface->Initialize()) return nullptr;
  return output_surface;
}

// Uses controller_on_gpu() without a check, so a controller must have passed the test in Create
// first.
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

// The GPU side holds plain pointers to members such as gpu_draw_nanoseconds_ and
// owned_draw_times_, so it must be gone before they are. That is why the last flush blocks, and
// also why the closure may hold this object unretained.
SkiaOutputSurfaceImpl::~SkiaOutputSurfaceImpl() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  active_paint_.reset();
  root_display_list_recorder_.reset();
  // Render pass resources are removed while impl_on_gpu_ is still held here; the move further down
  // leaves it null.
  if (!render_pass_image_contexts_.empty()) {
    std::vector<AggregatedRenderPassId> ids;
    for (const auto& entry : render_pass_image_contexts_) ids.push_back(entry.first);
    RemoveRenderPassResource(std::move(ids));
  }
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImpl::DestroyOnGpuThread, base::Unretained(this),
                                std::move(impl_on_gpu_)),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
  // Dropped unrun, the task takes the GPU side with it as it goes.
  static_cast<void>(
      gpu_task_queue_.FlushGpuTasks(SkiaOutputSurfaceGpuTaskQueue::SyncMode::kBlockUntilFinished));
}

// Reads and clears the counter in one atomic step, so time added by the GPU side meanwhile lands
// either in this result or in the next one and is not lost between a load and a store.
int64_t SkiaOutputSurfaceImpl::TakeDeferredDrawNanoseconds() {
  return gpu_draw_nanoseconds_.exchange(0, std::memory_order_relaxed);
}

void SkiaOutputSurfaceImpl::TakeOwnedDrawTimes(std::vector<ClientDrawTime>* times) {
  owned_draw_times_.Take(times);
}

// Creates the GPU side and waits for it, so that a surface which returns true here has its
// capabilities, context proxy and damage tracking in place. The weak pointer is made first because
// the callbacks bound on the GPU thread copy it.
bool SkiaOutputSurfaceImpl::Initialize() {
  weak_ptr_ = weak_ptr_factory_.GetWeakPtr();
  // Vsync ticks arrive on the GPU thread; they are handled on this one.
  gpu::GpuVSyncCallback vsync_callback = base::BindRepeating(
      [](base::scoped_refptr<base::SingleThreadTaskRunner> runner,
         base::WeakPtr<SkiaOutputSurfaceImpl> surface, base::TimeTicks timebase,
         base::TimeDelta interval) {
        // The weak pointer is only carried along here. It is checked when the posted task runs on
        // the surface's own thread, so a tick that arrives after the surface is gone does nothing.
        runner->PostTask(FROM_HERE, base::BindOnce(&SkiaOutputSurfaceImpl::OnGpuVSync, surface,
                                                   timebase, interval));
      },
      base::ThreadTaskRunnerHandle::Get(), weak_ptr_);
  // Stays false if the task is dropped or the GPU side cannot be made, so both failures take the
  // same return. The closure can write to this local because the flush below waits for it.
  bool result = false;
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImpl::InitializeOnGpuThread,
                                base::Unretained(this), std::move(vsync_callback), &result),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
  if (!gpu_task_queue_.FlushGpuTasks(
          SkiaOutputSurfaceGpuTaskQueue::SyncMode::kBlockUntilFinished) ||
      !result) {
    return false;
  }
  // Set only now, so the initializing task itself ran without a target and had no context call or
  // timing made for it. Later tasks find the target bound.
  gpu_task_queue_.set_gpu_target(impl_on_gpu_.get());
  AdoptDeviceCapabilities();
  return true;
}

// Runs on the GPU thread yet writes members of this object without a lock. That works because
// Initialize is blocked in its flush meanwhile and reads them only after the wait.
void SkiaOutputSurfaceImpl::InitializeOnGpuThread(gpu::GpuVSyncCallback vsync_callback,
                                                  bool* result) {
  impl_on_gpu_ = SkiaOutputSurfaceImplOnGpu::Create(
      dependency_, renderer_settings_, controller_->gpu_task_scheduler()->GetSequenceId(),
      controller_->controller_on_gpu(),
      base::BindRepeating(&SkiaOutputSurfaceImpl::DidSwapBuffersComplete, weak_ptr_),
      base::BindRepeating(&SkiaOutputSurfaceImpl::BufferPresented, weak_ptr_),
      base::BindOnce(&SkiaOutputSurfaceImpl::ContextLost, weak_ptr_), std::move(vsync_callback));
  // Returning here leaves `*result` false, which Initialize reports as failure.
  if (!impl_on_gpu_) return;
  impl_on_gpu_->set_draw_time_counter(&gpu_draw_nanoseconds_);
  impl_on_gpu_->set_owned_draw_times(&owned_draw_times_);
  capabilities_ = impl_on_gpu_->capabilities();
  is_displayed_as_overlay_ = impl_on_gpu_->IsPrimaryPlaneOverlay();
  context_proxy_ = impl_on_gpu_->GetGrContextThreadSafeProxy();
  max_resource_cache_bytes_ = impl_on_gpu_->max_resource_cache_bytes();
  *result = true;
}

// Chooses where the damage of the next buffer comes from, and leaves exactly one of
// device_reported_damage_ and swapped_damage_history_ set. The device is the source only if it
// reports damage and allows a single pending swap. If GetMax() is 2, the history is used even for
// a device that reports damage. Must run again whenever capabilities_ is replaced by those of
// another device.
void SkiaOutputSurfaceImpl::AdoptDeviceCapabilities() {
  // Partial swaps into a buffer that keeps its content leave the rest of it valid.
  if (capabilities_.preserve_buffer_content && capabilities_.supports_post_sub_buffer)
    capabilities_.only_invalidates_damage_rect = false;
  use_device_damage_ = capabilities_.pending_swap_params.GetMax() == 1 &&
                       capabilities_.damage_area_from_skia_output_device;
  if (use_device_damage_) {
    device_reported_damage_ = gfx::Rect();
    swapped_damage_history_.reset();
  } else {
    device_reported_damage_.reset();
    // The history starts with the size known now, and Reshape resets it when a new size is set.
    swapped_damage_history_.emplace(capabilities_.number_of_buffers, size_);
  }
}

// Owning the GPU side as an argument means that it is destroyed on the GPU thread when this runs.
void SkiaOutputSurfaceImpl::DestroyOnGpuThread(
    std::unique_ptr<SkiaOutputSurfaceImplOnGpu> impl_on_gpu) {
  impl_on_gpu.reset();
}

// Takes in the result of one swap. The front entry of pending_swap_painted_ is taken to be the one
// for this swap, since SwapBuffers adds one entry per swap at the back. That entry and the damage
// are handled before the return for a missing client, so the accounting goes on when no client is
// bound.
void SkiaOutputSurfaceImpl::DidSwapBuffersComplete(gpu::SwapBuffersCompleteParams params,
                                                   const gfx::Size& pixel_size,
                                                   gfx::GpuFenceHandle release_fence) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  last_primary_plane_mailbox_ = params.primary_plane_mailbox;
  // The content of the old buffers can no longer be built on, so the whole surface is redrawn.
  // With more than one buffer, the emptied history reports the full size until enough new swaps
  // are recorded.
  if (params.swap_response.result == gfx::SwapResult::NAK_RECREATE_BUFFERS) {
    if (client_) client_->SetNeedsRedrawRect(gfx::Rect(size_));
    if (swapped_damage_history_) swapped_damage_history_->Reset(size_);
  }
  // Removing a painted entry raises the result of AvailableBuffersLowerBound by one; removing an
  // unpainted one changes nothing.
  if (!pending_swap_painted_.empty()) pending_swap_painted_.pop_front();
  if (use_device_damage_) device_reported_damage_ = params.frame_buffer_damage_area;
  if (!client_) return;
  if (!params.ca_layer_params.is_empty) client_->DidReceiveCALayerParams(params.ca_layer_params);
  client_->DidReceiveSwapBuffersAck(params.swap_response.timings, std::move(release_fence));
  if (!params.released_overlays.empty())
    client_->DidReceiveReleasedOverlays(params.released_overlays);
  if (needs_swap_size_notifications_) client_->DidSwapWithSize(pixel_size);
}

// The client hears of every presentation, but the vsync parameters are updated only from feedback
// flagged as kVSync and only if a callback is set.
void SkiaOutputSurfaceImpl::BufferPresented(const gfx::PresentationFeedback& feedback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (client_) client_->DidReceivePresentationFeedback(feedback);
  if (!update_vsync_parameters_callback_ || !(feedback.flags & gfx::PresentationFeedback::kVSync))
    return;
  // An unknown interval is taken to be that of a 60 Hz display.
  const base::TimeDelta interval =
      feedback.interval.is_zero() ? base::Microseconds(16666) : feedback.interval;
  update_vsync_parameters_callback_.Run(feedback.timestamp, interval);
}

void SkiaOutputSurfaceImpl::OnGpuVSync(base::TimeTicks timebase, base::TimeDelta interval) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (gpu_vsync_callback_) gpu_vsync_callback_.Run(timebase, interval);
}

// The proxy is dropped before the observers are told, so an observer that calls back into the
// surface already finds it without one.
void SkiaOutputSurfaceImpl::ContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  context_proxy_ = nullptr;
  for (ContextLostObserver& observer : context_lost_observers_) observer.OnContextLost();
}

void SkiaOutputSurfaceImpl::EnqueueGpuTask(base::OnceClosure task,
                                           std::vector<gpu::SyncToken> sync_tokens,
                                           bool make_current, bool need_framebuffer) {
  gpu_task_queue_.EnqueueGpuTask(std::move(task), std::move(sync_tokens), make_current,
                                 need_framebuffer);
}

void SkiaOutputSurfaceImpl::EnqueueRequest(base::OnceClosure task, QueuedRequest request) {
  // Runs before the next call because that call moves the sync tokens out of the request; the
  // callback still sees it whole.
  if (queued_request_callback_) queued_request_callback_.Run(request);
  EnqueueGpuTask(std::move(task), std::move(request.sync_tokens), request.make_current,
                 request.need_framebuffer);
}

HWND SkiaOutputSurfaceImpl::GetSurfaceHandle() const {
  return reinterpret_cast<HWND>(dependency_->GetSurfaceHandle());
}

void SkiaOutputSurfaceImpl::BindToClient(OutputSurfaceClient* client) { client_ = client; }

// Goes straight to the scheduler and not through gpu_task_queue_, so closures queued there but not
// yet flushed are not sent ahead of it.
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

// Holds the value from the last completed swap, so it does not yet reflect swaps that are still
// pending.
gpu::Mailbox SkiaOutputSurfaceImpl::GetOverlayMailbox() const {
  return last_primary_plane_mailbox_;
}

// Sends the new shape to the GPU side and then rebuilds the recording state to match. The flush
// does not block, so the members below are updated without knowing whether the GPU side succeeded.
// The new size and characterization must be in place before RecreateRootRecorder is called.
void SkiaOutputSurfaceImpl::Reshape(const gfx::Size& size, float device_scale_factor,
                                    const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                                    bool) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  frame_draw_rectangle_set_ = false;
  // No buffer holds content of the new size yet. The device's damage is therefore set to the full
  // rectangle, and a history is emptied so that it starts afresh with the new size.
  if (use_device_damage_) {
    device_reported_damage_ = gfx::Rect(size);
  } else if (swapped_damage_history_) {
    swapped_damage_history_->Reset(size);
  }
  // The display transform is read now and bound by value, so a hint set later takes effect only
  // with the next Reshape. An offscreen surface asks for a current context but no framebuffer.
  EnqueueGpuTask(
      base::BindOnce(&SkiaOutputSurfaceImplOnGpu::Reshape, base::Unretained(impl_on_gpu_.get()),
                     size, device_scale_factor, color_space, format, GetDisplayTransform()),
      {}, /*make_current=*/true, /*need_framebuffer=*/!dependency_->IsOffscreen());
  static_cast<void>(gpu_task_queue_.FlushGpuTasks(SkiaOutputSurfaceGpuTaskQueue::SyncMode::kNoBlock));
  color_space_ = color_space;
  is_hdr_ = color_space.IsHDR();
  size_ = size;
  format_ = format;
  surface_characterization_ = CreateSkSurfaceCharacterization(
      size, format, /*mipmap=*/false, color_space.ToSkColorSpace(), /*is_root_render_pass=*/true);
  RecreateRootRecorder();
}

bool SkiaOutputSurfaceImpl::HasExternalStencilTest() const { return false; }

void SkiaOutputSurfaceImpl::ApplyExternalStencil() {}

// Closes the current frame: records its damage, updates the count of held buffers, queues the swap
// and starts a new root recorder. The swap is only queued here and leaves with the next flush of
// gpu_task_queue_.
void SkiaOutputSurfaceImpl::SwapBuffers(OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT0("loom", "SkiaOutputSurfaceImpl::SwapBuffers");
  frame_draw_rectangle_set_ = false;
  idle_timer_.Stop();
  // Must come before the frame is moved into the closure, as it reads the partial swap rectangle.
  // Without one, the whole surface counts as damaged. A frame that painted nothing leaves the
  // history as it was.
  if (swapped_damage_history_ && frame_painted_) {
    swapped_damage_history_->RecordSwappedDamage(
        frame.partial_swap_rect.value_or(gfx::Rect(size_)));
  }
  // Entered before the spare buffers are counted, so that the count includes the buffer this swap
  // takes.
  pending_swap_painted_.push_back(frame_painted_);
  frame_painted_ = false;
  const int available = AvailableBuffersLowerBound();
  // A single swap with no spare buffer sets the run back to zero. With three buffers and one
  // painted swap pending, 3 - 1 - 1 = 1 is spare and the run grows by one.
  consecutive_spare_buffer_swaps_ = available >= 1 ? consecutive_spare_buffer_swaps_ + 1 : 0;
  // A buffer left spare by more than ten swaps in a row is not needed.
  bool release_one_buffer = false;
  if (capabilities_.supports_dynamic_frame_buffer_allocation &&
      consecutive_spare_buffer_swaps_ > 10 && available >= 1) {
    // Reached at the eleventh such swap in a row. The run starts over, so a further buffer goes
    // only after another eleven.
    consecutive_spare_buffer_swaps_ = 0;
    --frame_buffer_count_;
    release_one_buffer = true;
  }
  // The swap waits for the resource tokens gathered for this frame, which are moved along with it;
  // the clear() afterwards gives the next frame an empty list.
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SwapBuffers,
                                base::Unretained(impl_on_gpu_.get()), std::move(frame),
                                release_one_buffer),
                 std::move(pending_resource_tokens_), /*make_current=*/true,
                 /*need_framebuffer=*/!dependency_->IsOffscreen());
  pending_resource_tokens_.clear();
  RecreateRootRecorder();
}

void SkiaOutputSurfaceImpl::SwapBuffersSkipped(gfx::Rect root_pass_damage) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The painted frame stays in the buffer and is shown with the next swap, so its damage
  // counts with that of the frame before it.
  if (frame_painted_ && swapped_damage_history_)
    swapped_damage_history_->AddToNewestDamage(root_pass_damage);
  // Cleared after the damage was added, and without an entry in pending_swap_painted_, because a
  // skipped swap takes no further buffer.
  frame_painted_ = false;
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SwapBuffersSkipped,
                                base::Unretained(impl_on_gpu_.get())),
                 std::move(pending_resource_tokens_), /*make_current=*/true,
                 /*need_framebuffer=*/false);
  pending_resource_tokens_.clear();
  RecreateRootRecorder();
}

// Gives the area of the next buffer that does not yet show the latest frames. The device's report
// wins if it is in use; otherwise the answer comes from the history, unless a new buffer is due.
gfx::Rect SkiaOutputSurfaceImpl::GetCurrentFramebufferDamage() const {
  if (use_device_damage_) return device_reported_damage_.value_or(gfx::Rect());
  if (!swapped_damage_history_) return gfx::Rect();
  // A new buffer has none of the earlier frames.
  if (ShouldCreateNewBufferForNextSwap()) return gfx::Rect(size_);
  return swapped_damage_history_->CurrentBufferDamage();
}

int SkiaOutputSurfaceImpl::AvailableBuffersLowerBound() const {
  // One buffer is on screen and each pending painted swap holds another.
  const auto painted = std::count(pending_swap_painted_.begin(), pending_swap_painted_.end(), true);
  // With three buffers and pending swaps painted, unpainted, painted, this is 3 - 1 - 2 = 0. It
  // can go below zero: one buffer with one painted swap pending gives -1.
  return frame_buffer_count_ - 1 - static_cast<int>(painted);
}

// For example, with a limit of three buffers, two in use and one painted swap pending, 2 - 1 - 1 =
// 0 buffers are spare and 2 is below 3, so the next swap needs a new one. At the limit the answer
// is false, however many swaps are pending.
bool SkiaOutputSurfaceImpl::ShouldCreateNewBufferForNextSwap() const {
  return capabilities_.supports_dynamic_frame_buffer_allocation &&
         AvailableBuffersLowerBound() < 1 &&
         frame_buffer_count_ < capabilities_.number_of_buffers;
}

uint32_t SkiaOutputSurfaceImpl::UpdateGpuFence() { return 0; }

void SkiaOutputSurfaceImpl::SetGpuVSyncCallback(GpuVSyncCallback callback) {
  gpu_vsync_callback_ = std::move(callback);
}

void SkiaOutputSurfaceImpl::SetGpuVSyncEnabled(bool enabled) {
  ScheduleOrRetainGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SetGpuVSyncEnabled,
                                         base::Unretained(impl_on_gpu_.get()), enabled));
}

void SkiaOutputSurfaceImpl::SetUpdateVSyncParametersCallback(
    UpdateVSyncParametersCallback callback) {
  update_vsync_parameters_callback_ = std::move(callback);
}

void SkiaOutputSurfaceImpl::SetDisplayTransformHint(gfx::OverlayTransform transform) {
  display_transform_hint_ = transform;
}

// In kLogical mode the hint is ignored and no transform is reported.
gfx::OverlayTransform SkiaOutputSurfaceImpl::GetDisplayTransform() {
  return capabilities_.orientation_mode != OutputSurface::kLogical ? display_transform_hint_
                                                                   : gfx::OVERLAY_TRANSFORM_NONE;
}

// Without a GL surface there is nothing to cache, and the caller gets an empty runner that does
// nothing when it ends.
base::ScopedClosureRunner SkiaOutputSurfaceImpl::GetCacheBackBufferCb() {
  // The GPU half's GL surface is set at its creation and never changes.
  gl::GLSurface* gl_surface = impl_on_gpu_ ? impl_on_gpu_->gl_surface() : nullptr;
  if (!gl_surface) return base::ScopedClosureRunner();
  return dependency_->CacheGLSurface(gl_surface);
}

void SkiaOutputSurfaceImpl::SetNeedsSwapSizeNotifications(bool needs_swap_size_notifications) {
  needs_swap_size_notifications_ = needs_swap_size_notifications;
}

// The request is kept in the task queue and applies to the next task it sends, whichever call
// causes that flush.
void SkiaOutputSurfaceImpl::SetNeedsMeasureNextDrawLatency() {
  gpu_task_queue_.SetNeedsMeasureNextDrawLatency();
}

void SkiaOutputSurfaceImpl::SetFrameRate(float frame_rate) {
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SetFrameRate,
                                base::Unretained(impl_on_gpu_.get()), frame_rate),
                 {}, /*make_current=*/false, /*need_framebuffer=*/false);
}

void SkiaOutputSurfaceImpl::AddContextLostObserver(ContextLostObserver* observer) {
  context_lost_observers_.AddObserver(observer);
}

void SkiaOutputSurfaceImpl::RemoveContextLostObserver(ContextLostObserver* observer) {
  context_lost_observers_.RemoveObserver(observer);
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

void SkiaOutputSurfaceImpl::OnObservingBeginFrameSourceChanged(bool observing) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!capabilities_.supports_dynamic_frame_buffer_allocation) return;
  // Stopped in both cases: a restart must not be followed by a late release, and a second stop
  // begins the five seconds anew.
  idle_timer_.Stop();
  if (observing) {
    RestoreFrameBuffers();
    return;
  }
  // Frames have stopped; spare buffers are freed if they stay stopped a while.
  if (frame_buffer_count_ > 1) {
    // The timer is a member of this object and drops its task when destroyed, so the unretained
    // pointer does not outlive the surface.
    idle_timer_.Start(FROM_HERE, base::Seconds(5),
                      base::BindOnce(&SkiaOutputSurfaceImpl::ReleaseIdleFrameBuffers,
                                     base::Unretained(this)));
  }
}

// Frees the spare buffers and remembers the old count for RestoreFrameBuffers. With three buffers
// and one painted swap pending, one is spare: the count drops to 1 + 1 = 2, buffers_to_restore_
// becomes 3, and the GPU side is told to release one.
void SkiaOutputSurfaceImpl::ReleaseIdleFrameBuffers() {
  const int available = AvailableBuffersLowerBound();
  if (available < 1) return;
  buffers_to_restore_ = frame_buffer_count_;
  frame_buffer_count_ =
      static_cast<int>(std::count(pending_swap_painted_.begin(), pending_swap_painted_.end(),
                                  true)) +
      1;
  ScheduleOrRetainGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::ReleaseFrameBuffers,
                                         base::Unretained(impl_on_gpu_.get()), available));
}

// Brings back what ReleaseIdleFrameBuffers freed. After a drop from 3 to 2 the difference is 1, so
// one buffer is allocated and the count is 3 again. If nothing was freed, buffers_to_restore_ is
// 0, the difference is not positive and nothing is sent.
void SkiaOutputSurfaceImpl::RestoreFrameBuffers() {
  // Returns before buffers_to_restore_ is cleared, so a surface without a size keeps the count for
  // a later call.
  if (size_.IsEmpty()) return;
  const int difference = buffers_to_restore_ - frame_buffer_count_;
  const int count = buffers_to_restore_;
  buffers_to_restore_ = 0;
  if (difference <= 0) return;
  frame_buffer_count_ = count;
  // The new buffers hold none of the earlier frames, so damages recorded before this point no
  // longer describe what the next buffer lacks.
  if (swapped_damage_history_) swapped_damage_history_->Reset(size_);
  ScheduleOrRetainGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::AllocateFrameBuffers,
                                         base::Unretained(impl_on_gpu_.get()), difference));
}

void SkiaOutputSurfaceImpl::ScheduleOrRetainGpuTask(base::OnceClosure task) {
  controller_->gpu_task_scheduler()->ScheduleOrRetainGpuTask(std::move(task), {});
}

// The GPU side gets a copy of the capabilities as they are now. The closure is only queued, so it
// takes effect there after the next flush.
void SkiaOutputSurfaceImpl::SetCapabilitiesForTesting(gfx::SurfaceOrigin origin) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  capabilities_.output_surface_origin = origin;
  EnqueueGpuTask(base::BindOnce(&SkiaOutputSurfaceImplOnGpu::SetCapabilitiesForTesting,
                                base::Unretained(impl_on_gpu_.get()), capabilities_),
                 {}, /*make_current=*/true, /*need_framebuffer=*/false);
}

void SkiaOutputSurfaceImpl::SetOutputDeviceForTesting(
    base::OnceCallback<std::unique_ptr<SkiaOutputDevice>(SkiaOutputDevice::SwapCompleteCallback)>
        make_device) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  EnqueueGpuTask(
      base::BindOnce(
          [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu, OutputSurface::Capabilities* capabilities,
             SkiaOutputSurfaceImplOnGpu::MakeDeviceCallback make_device) {
            // Runs on the GPU thread and then writes capabilities_ through a pointer, which is
            // sound only because the caller waits for the task to finish.
            impl_on_gpu->SetOutputDeviceForTesting(std::move(make_device));
            *capabilities = impl_on_gpu->capabilities();
          },
          base::Unretained(impl_on_gpu_.get()), &capabilities_, std::move(make_device)),
      {}, /*make_current=*/true, /*need_framebuffer=*/false);
  // If the task was dropped, capabilities_ was not rewritten, so the present choice of damage
  // source is kept.
  if (!gpu_task_queue_.FlushGpuTasks(
          SkiaOutputSurfaceGpuTaskQueue::SyncMode::kBlockUntilFinished)) {
    return;
  }
  AdoptDeviceCapabilities();
}

// At least one buffer is assumed. The count is unsigned, so a zero would make `buffer_count_ - 1`
// wrap to a huge number and no history would ever be long enough.
SkiaOutputSurfaceImpl::SwappedDamageHistory::SwappedDamageHistory(int buffer_count,
                                                                  const gfx::Size& size)
    : buffer_count_(static_cast<size_t>(std::max(buffer_count, 1))), size_(size) {}

SkiaOutputSurfaceImpl::SwappedDamageHistory::~SwappedDamageHistory() = default;

// Keeps at most one damage fewer than there are buffers, since a buffer that comes round again has
// missed just the swaps of the others. With three buffers, the third record makes the size 3 and
// the oldest is dropped, leaving two. With one buffer the record is dropped at once.
void SkiaOutputSurfaceImpl::SwappedDamageHistory::RecordSwappedDamage(const gfx::Rect& damage) {
  damages_.push_back(damage);
  if (damages_.size() >= buffer_count_) damages_.pop_front();
  current_damage_.reset();
}

// Widens the latest record and adds no new one, because no buffer changed hands. With no record
// there is nothing to widen.
void SkiaOutputSurfaceImpl::SwappedDamageHistory::AddToNewestDamage(const gfx::Rect& damage) {
  if (damages_.empty()) return;
  damages_.back().Union(damage);
  // Each method that changes the damages clears the cached result; a new one must do so too, or
  // CurrentBufferDamage returns an old rectangle.
  current_damage_.reset();
}

// With three buffers and records (0,0 10x10) and (20,0 10x10), the result is the bounding
// rectangle (0,0 30x10), gap included. With only one of the two records it is the full size. A
// single buffer needs no records and yields an empty rectangle, since it already holds the last
// frame. The result is cached until the history changes.
gfx::Rect SkiaOutputSurfaceImpl::SwappedDamageHistory::CurrentBufferDamage() const {
  if (current_damage_) return *current_damage_;
  // Until every other buffer has been drawn once, the buffer's content is unknown.
  if (damages_.size() < buffer_count_ - 1) {
    current_damage_ = gfx::Rect(size_);
  } else {
    gfx::Rect united;
    for (const gfx::Rect& damage : damages_) united.Union(damage);
    current_damage_ = united;
  }
  return *current_damage_;
}

// Forgets the records but keeps the buffer count, so with two or more buffers the full size is
// reported until `buffer_count_ - 1` new swaps are recorded.
void SkiaOutputSurfaceImpl::SwappedDamageHistory::Reset(const gfx::Size& size) {
  size_ = size;
  damages_.clear();
  current_damage_.reset();
}

}  // namespace loom
