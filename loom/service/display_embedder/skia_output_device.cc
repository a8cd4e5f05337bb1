/*
 * Implements the shared half of an output device: subclasses supply the surface and the real
 * present, and the code here wraps the painting and keeps the queue of swaps in flight. A paint
 * scope comes from BeginScopedPaint, forwards its work to the device's virtual methods and ends
 * the paint on destruction. A present then calls StartSwapBuffers, which queues an entry with an
 * id and the recorded draw times, and later FinishSwapBuffers, which completes the front entry.
 * Completion runs the device's completion callback, then the frame's presentation feedback, then
 * the latency report, which goes to a background sequence when a thread pool exists. Skipped swaps
 * share the same queue, so they cannot overtake a real swap.
 */
#include "loom/service/display_embedder/skia_output_device.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/task/thread_pool.h"
#include "platform/gpu/command_buffer/service/skia_utils.h"
#include "ui/latency/latency_info.h"

namespace loom {
namespace {

// The flow step of a frame's latency records when its swap completes.
constexpr int kSwapCompletedStep = 11;

// Runs on the tracker's sequence when there is one, otherwise inline. It takes the latency records
// by value, so stamping them needs nothing from the frame or the pending swap, both of which may
// be gone by then.
void ReportSwapLatency(const gfx::SwapTimings& timings, ui::LatencyHistogramTracker* tracker,
                       std::vector<ui::LatencyInfo> latency_info, bool top_controls_moved) {
  for (ui::LatencyInfo& latency : latency_info) {
    latency.AddComponentTimestamp(ui::INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, timings.swap_start);
    latency.AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, timings.swap_end);
  }
  tracker->RecordSwapLatencies(std::move(latency_info), top_controls_moved);
}

}  // namespace

SkiaOutputDevice::ScopedPaint::ScopedPaint(std::vector<GrBackendSemaphore> end_semaphores,
                                           SkiaOutputDevice* device, SkSurface* sk_surface)
    : end_semaphores_(std::move(end_semaphores)), device_(device), sk_surface_(sk_surface) {}

// The device must outlive the scope, since ending the paint calls back into it. The scope's
// semaphores still exist during that call because members are destroyed after this body.
SkiaOutputDevice::ScopedPaint::~ScopedPaint() { device_->EndPaint(); }

SkCanvas* SkiaOutputDevice::ScopedPaint::GetCanvas() { return device_->GetCanvas(sk_surface_); }

// Signals only the semaphores passed in. The ones the scope holds are not added here, so a caller
// that wants them signalled has to pass them.
GrSemaphoresSubmitted SkiaOutputDevice::ScopedPaint::Flush(
    VulkanContextProvider* vulkan_context_provider, std::vector<GrBackendSemaphore> end_semaphores,
    base::OnceClosure on_finished) {
  return device_->Flush(sk_surface_, vulkan_context_provider, std::move(end_semaphores),
                        std::move(on_finished));
}

bool SkiaOutputDevice::ScopedPaint::Draw(sk_sp<const SkDeferredDisplayList> display_list) {
  return device_->Draw(sk_surface_, std::move(display_list));
}

// Goes straight to the surface, unlike the calls above, which pass through virtual methods a
// device can override.
bool SkiaOutputDevice::ScopedPaint::Wait(const std::vector<GrBackendSemaphore>& semaphores,
                                         bool delete_semaphores_after_wait) {
  return sk_surface_->wait(static_cast<int>(semaphores.size()), semaphores.data(),
                           delete_semaphores_after_wait);
}

// The swap's start time is read here, so the entry has to be built when the present begins. The
// other three times were recorded earlier and are passed in.
SkiaOutputDevice::PendingSwap::PendingSwap(uint64_t swap_id, PresentationCallback feedback,
                                           base::TimeTicks draw_scheduled,
                                           base::TimeTicks draw_started,
                                           base::TimeTicks task_ready)
    : feedback(std::move(feedback)) {
  params.swap_response.swap_id = swap_id;
  gfx::SwapTimings& timings = params.swap_response.timings;
  timings.swap_start = base::TimeTicks::Now();
  timings.compositor_scheduled_draw = draw_scheduled;
  timings.gpu_started_draw = draw_started;
  timings.gpu_task_ready = task_ready;
}

SkiaOutputDevice::PendingSwap::PendingSwap(PendingSwap&&) = default;
SkiaOutputDevice::PendingSwap& SkiaOutputDevice::PendingSwap::operator=(PendingSwap&&) = default;
SkiaOutputDevice::PendingSwap::~PendingSwap() = default;

SkiaOutputDevice::SkiaOutputDevice(GrDirectContext* gr_context,
                                   gpu::MemoryTracker* memory_tracker,
                                   SwapCompleteCallback did_swap_buffer_complete_callback)
    : gr_context_(gr_context),
      did_swap_buffer_complete_callback_(std::move(did_swap_buffer_complete_callback)),
      memory_type_tracker_(std::make_unique<gpu::MemoryTypeTracker>(memory_tracker)),
      latency_tracker_(std::make_unique<ui::LatencyHistogramTracker>()) {
  // Without a Skia context the limit keeps its default value.
  if (gr_context_) capabilities_.max_render_target_size = gr_context_->maxRenderTargetSize();
  // The runner stays null in a process without a thread pool, and ReportLatency and the destructor
  // both take that as the sign to use the tracker on the current thread.
  if (base::ThreadPoolInstance::Get())
    latency_tracker_runner_ = base::ThreadPool::CreateSequencedTaskRunner({});
}

// Posted reports hold a raw pointer to the tracker, so it must be deleted on their sequence and
// not here. Without a runner nothing was posted, and the member frees it as usual.
SkiaOutputDevice::~SkiaOutputDevice() {
  // Behind every report already posted there.
  if (latency_tracker_runner_)
    latency_tracker_runner_->DeleteSoon(FROM_HERE, std::move(latency_tracker_));
}

std::unique_ptr<SkiaOutputDevice::ScopedPaint> SkiaOutputDevice::BeginScopedPaint(
    bool allocate_frame_buffer) {
  std::vector<GrBackendSemaphore> end_semaphores;
  SkSurface* sk_surface = BeginPaint(allocate_frame_buffer, &end_semaphores);
  // No scope is made for a failed BeginPaint, so EndPaint is not called for a paint that never
  // began.
  if (!sk_surface) return nullptr;
  return std::make_unique<ScopedPaint>(std::move(end_semaphores), this, sk_surface);
}

// The continuation runs before this returns, even with no context to submit to, and must not be
// null.
void SkiaOutputDevice::Submit(bool sync_cpu, base::OnceClosure continuation) {
  if (gr_context_) gr_context_->submit(sync_cpu ? GrSyncCpu::kYes : GrSyncCpu::kNo);
  std::move(continuation).Run();
}

// The defaults from here to DiscardBackbuffer do nothing or answer false. This one starts no swap
// and drops its feedback without running it, so a device that supports partial presents has to
// override it.
void SkiaOutputDevice::PostSubBuffer(const gfx::Rect&, PresentationCallback, OutputSurfaceFrame) {}

void SkiaOutputDevice::CommitOverlayPlanes(PresentationCallback, OutputSurfaceFrame) {}

bool SkiaOutputDevice::AllocateFrameBuffers(int) { return false; }

void SkiaOutputDevice::ReleaseOneFrameBuffer() {}

bool SkiaOutputDevice::SetDrawRectangle(const gfx::Rect&) { return false; }

void SkiaOutputDevice::SetEnableDCLayers(bool) {}

void SkiaOutputDevice::SetGpuVSyncEnabled(bool) {}

bool SkiaOutputDevice::IsPrimaryPlaneOverlay() const { return false; }

void SkiaOutputDevice::SchedulePrimaryPlane(
    const std::optional<OverlayProcessorInterface::OutputSurfaceOverlayPlane>&) {}

void SkiaOutputDevice::ScheduleOverlays(std::vector<DCLayerOverlay>) {}

void SkiaOutputDevice::EnsureBackbuffer() {}

void SkiaOutputDevice::DiscardBackbuffer() {}

// Queues the skip like any other swap, then looks at what is ahead. With an empty queue the count
// is now 1 and it completes at once. If swap 5 is still in flight, the skip gets id 6, the count
// is 2, and its frame waits under key 6 until 5 finishes.
void SkiaOutputDevice::SwapBuffersSkipped(PresentationCallback feedback,
                                          OutputSurfaceFrame frame) {
  StartSwapBuffers(std::move(feedback));
  if (pending_swaps_.size() == 1) {
    // Copied first because the size is passed by reference while the frame it came from is moved
    // away in the same call.
    const gfx::Size size = frame.size;
    FinishSwapBuffers(gfx::SwapCompletionResult(gfx::SwapResult::SKIPPED), size,
                      std::move(frame));
    return;
  }
  // StartSwapBuffers has just advanced the id, so this key matches the entry at the back of the
  // queue.
  skipped_swap_info_.emplace(swap_id_, std::move(frame));
}

SkCanvas* SkiaOutputDevice::GetCanvas(SkSurface* sk_surface) { return sk_surface->getCanvas(); }

GrSemaphoresSubmitted SkiaOutputDevice::Flush(SkSurface* sk_surface,
                                              VulkanContextProvider* vulkan_context_provider,
                                              std::vector<GrBackendSemaphore> end_semaphores,
                                              base::OnceClosure on_finished) {
  GrFlushInfo flush_info;
  // The flush info only points into the vector, which therefore has to stay alive and unchanged
  // until the flush call below returns.
  flush_info.fNumSemaphores = end_semaphores.size();
  flush_info.fSignalSemaphores = end_semaphores.data();
  gpu::AddVulkanCleanupTaskForSkiaFlush(GetVulkanDeviceQueue(vulkan_context_provider),
                                        &flush_info);
  if (on_finished) gpu::AddCleanupTaskForSkiaFlush(std::move(on_finished), &flush_info);
  // Flushing does not send the work to the GPU; that takes a later Submit.
  return sk_surface->flush(SkSurface::BackendSurfaceAccess::kNoAccess, flush_info);
}

bool SkiaOutputDevice::Draw(SkSurface* sk_surface,
                            sk_sp<const SkDeferredDisplayList> display_list) {
  return sk_surface->draw(std::move(display_list));
}

// These times wait here until the next StartSwapBuffers takes them, so they must be recorded
// before the swap they describe.
void SkiaOutputDevice::RecordDrawTimings(base::TimeTicks draw_scheduled,
                                         base::TimeTicks draw_started) {
  draw_scheduled_ = draw_scheduled;
  draw_started_ = draw_started;
}

void SkiaOutputDevice::RecordTaskReadyTime(base::TimeTicks task_ready) { task_ready_ = task_ready; }

void SkiaOutputDevice::StartSwapBuffers(PresentationCallback feedback) {
  // The id is raised before use, so the first swap is number 1.
  pending_swaps_.emplace_back(++swap_id_, std::move(feedback), draw_scheduled_, draw_started_,
                              task_ready_);
  // Cleared so that a later swap with no recorded times carries null ones and not those of this
  // frame.
  draw_scheduled_ = draw_started_ = task_ready_ = base::TimeTicks();
}

// Completes the front swap with the given result, then any skips directly behind it. With 1 real,
// 2 and 3 skipped and 4 real, finishing 1 completes 1, 2 and 3 and stops at 4, which has no stored
// frame and waits for its own call.
void SkiaOutputDevice::FinishSwapBuffers(gfx::SwapCompletionResult result, const gfx::Size& size,
                                         OutputSurfaceFrame frame,
                                         const std::optional<gfx::Rect>& damage_area,
                                         std::vector<gpu::Mailbox> released_overlays,
                                         const gpu::Mailbox& primary_plane_mailbox) {
  CompleteOldestSwap(std::move(result), size, frame, damage_area, std::move(released_overlays),
                     primary_plane_mailbox);
  // Skipped swaps that waited behind this one complete now, in order; a loop keeps a long
  // run of them off the stack.
  while (!pending_swaps_.empty()) {
    auto skipped = skipped_swap_info_.find(pending_swaps_.front().params.swap_response.swap_id);
    if (skipped == skipped_swap_info_.end()) return;
    // Taken out of the map before completion, so no callback can find the entry again, and kept in
    // a local because the call below works on the frame by reference.
    OutputSurfaceFrame skipped_frame = std::move(skipped->second);
    skipped_swap_info_.erase(skipped);
    CompleteOldestSwap(gfx::SwapCompletionResult(gfx::SwapResult::SKIPPED), skipped_frame.size,
                       skipped_frame, std::nullopt, {}, gpu::Mailbox());
  }
}

// The entry stays at the front until the callbacks and the latency report are done. A skip
// requested from inside a callback therefore sees a count of at least 2 and is stored, and the
// loop in FinishSwapBuffers picks it up. Adding to the back of a deque leaves the references held
// here valid.
void SkiaOutputDevice::CompleteOldestSwap(gfx::SwapCompletionResult result,
                                          const gfx::Size& size, OutputSurfaceFrame& frame,
                                          const std::optional<gfx::Rect>& damage_area,
                                          std::vector<gpu::Mailbox> released_overlays,
                                          const gpu::Mailbox& primary_plane_mailbox) {
  // A device that finishes more swaps than it started is broken; there is nothing to complete.
  CHECK(!pending_swaps_.empty());
  gfx::GpuFenceHandle release_fence = std::move(result.release_fence);
  PendingSwap& swap = pending_swaps_.front();
  gpu::SwapBuffersCompleteParams& params = swap.params;
  params.swap_response.result = result.swap_result;
  params.swap_response.timings.swap_end = base::TimeTicks::Now();
  params.frame_buffer_damage_area = damage_area;
  params.primary_plane_mailbox = primary_plane_mailbox;
  params.released_overlays = std::move(released_overlays);
  if (result.ca_layer_params) params.ca_layer_params = *result.ca_layer_params;

  // The parameters are copied into the callback, so the timings read below are unaffected by what
  // it does with them.
  did_swap_buffer_complete_callback_.Run(params, size, std::move(release_fence));
  const gfx::SwapTimings& timings = params.swap_response.timings;
  if (swap.feedback) {
    // Anything but an acknowledged swap, a skipped one included, is reported as a failed
    // presentation. The timestamp is the swap's start and the interval is zero.
    const uint32_t flags = result.swap_result == gfx::SwapResult::ACK
                               ? 0u
                               : static_cast<uint32_t>(gfx::PresentationFeedback::kFailure);
    std::move(swap.feedback)
        .Run(gfx::PresentationFeedback(timings.swap_start, base::TimeDelta(), flags));
  }
  ReportLatency(timings, frame);
  // Must come last, since both the swap and the timings are references into this entry.
  pending_swaps_.pop_front();
}

void SkiaOutputDevice::ReportLatency(const gfx::SwapTimings& timings, OutputSurfaceFrame& frame) {
  std::vector<ui::LatencyInfo> latency_info = std::move(frame.latency_info);
  const bool top_controls_moved = frame.top_controls_visible_height_changed;
  if (!latency_tracker_runner_) {
    ReportSwapLatency(timings, latency_tracker_.get(), std::move(latency_info),
                      top_controls_moved);
    return;
  }
  // Traced here while the records are still at hand, because the task below takes them over.
  ui::LatencyInfo::TraceFlowEventsForStep(latency_info, kSwapCompletedStep);
  // The timings are copied into the task, as the pending entry is popped right after this returns.
  // The unretained tracker stays valid because the destructor queues its deletion on this same
  // sequence.
  latency_tracker_runner_->PostTask(
      FROM_HERE, base::BindOnce(&ReportSwapLatency, timings,
                                base::Unretained(latency_tracker_.get()),
                                std::move(latency_info), top_controls_moved));
}

}  // namespace loom
