/*
 * Puts frames that Skia has drawn on the CPU into a window through a Dawn swap chain, and works
 * out when each one was shown. Reshape comes first: it makes the swap chain and drops the Skia
 * surface, which the next BeginPaint makes anew. EndPaint uploads the pixels into the chain's
 * current texture, SwapBuffers presents that texture and queues its feedback, and
 * TellDuePresentations runs the queued callbacks when their time has come.
 */
#include "loom/service/display_embedder/skia_output_device_dawn.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/logging.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/skia/sk_pixmap.h"

namespace loom {

SkiaOutputDeviceDawn::SkiaOutputDeviceDawn(DawnContextProvider* context_provider, HWND window,
                                           gfx::SurfaceOrigin origin,
                                           gpu::MemoryTracker* memory_tracker,
                                           SwapCompleteCallback did_swap_buffer_complete_callback)
    : SkiaOutputDevice(context_provider->GetGrContext(), memory_tracker,
                       std::move(did_swap_buffer_complete_callback)),
      context_provider_(context_provider),
      vsync_provider_(std::make_unique<gl::VSyncProviderWin>(window)),
      child_window_(std::make_unique<gl::ChildWindowWin>(window)) {
  capabilities_.output_surface_origin = origin;
  capabilities_.uses_default_gl_framebuffer = false;
  capabilities_.supports_post_sub_buffer = false;
  for (const gfx::BufferFormat format :
       {gfx::BufferFormat::RGBX_8888, gfx::BufferFormat::RGBA_8888, gfx::BufferFormat::BGRX_8888,
        gfx::BufferFormat::BGRA_8888}) {
    capabilities_.sk_color_types[static_cast<size_t>(format)] = kN32_SkColorType;
  }
  // A failure is only logged, so the constructor still yields a device.
  if (!child_window_->Initialize())
    LOG(ERROR) << "Failed to create the child window of the display's window";
}

// Feedback still queued is dropped without being run, and a delayed TellDuePresentations task does
// nothing afterwards because it holds only a weak pointer.
SkiaOutputDeviceDawn::~SkiaOutputDeviceDawn() {
  child_window_.reset();
  sk_color_space_ = nullptr;
  vsync_provider_.reset();
  sk_surface_ = nullptr;
  if (swap_chain_) wgpuSwapChainRelease(swap_chain_);
}

bool SkiaOutputDeviceDawn::Reshape(const gfx::Size& size, double,
                                   const gfx::ColorSpace& color_space, gfx::BufferFormat,
                                   gfx::OverlayTransform) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  size_ = size;
  sk_color_space_ = color_space.ToSkColorSpace();
  // BeginPaint reuses a surface as long as there is one, so dropping it here is what makes the
  // next frame take the new size and colour space.
  sk_surface_ = nullptr;
  swap_chain_implementation_ = dawn::native::d3d12::CreateNativeSwapChainImpl(
      context_provider_->GetDevice(), GetChildWindow());
  WGPUSwapChainDescriptor descriptor;
  descriptor.implementation = reinterpret_cast<uint64_t>(&swap_chain_implementation_);
  WGPUSwapChain swap_chain =
      wgpuDeviceCreateSwapChain(context_provider_->GetDevice(), nullptr, &descriptor);
  if (swap_chain_) wgpuSwapChainRelease(swap_chain_);
  swap_chain_ = swap_chain;
  // The old chain is already released at this point, so a failed creation leaves the device with
  // no chain at all.
  if (!swap_chain_) return false;
  // Sizes are clamped before the cast because a negative int would wrap: -1 would become
  // 4294967295.
  wgpuSwapChainConfigure(swap_chain_, WGPUTextureFormat_BGRA8Unorm,
                         WGPUTextureUsage_CopySrc | WGPUTextureUsage_RenderAttachment,
                         static_cast<uint32_t>(std::max(size_.width(), 0)),
                         static_cast<uint32_t>(std::max(size_.height(), 0)));
  return true;
}

void SkiaOutputDeviceDawn::SwapBuffers(PresentationCallback feedback, OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The base class gets an empty callback since the real one waits in pending_presentations_ for
  // its vsync.
  StartSwapBuffers(PresentationCallback());
  wgpuSwapChainPresent(swap_chain_);
  FinishSwapBuffers(gfx::SwapCompletionResult(gfx::SwapResult::ACK),
                    gfx::Size(std::max(size_.width(), 0), std::max(size_.height(), 0)),
                    std::move(frame));

  pending_presentations_.push_back({std::move(feedback), FeedbackOfPresentNow()});
  // A longer queue already has a task waiting for its front. With a 10 ms interval, swaps at 23 ms
  // and 26 ms are both stamped 30 ms: the first posts a 7 ms task, the second only joins the
  // queue, and that one task tells both.
  if (pending_presentations_.size() == 1) TellDuePresentations();
}

gfx::PresentationFeedback SkiaOutputDeviceDawn::FeedbackOfPresentNow() {
  const base::TimeTicks now = base::TimeTicks::Now();
  base::TimeTicks vsync_timebase;
  base::TimeDelta vsync_interval;
  // This is the answer when the vsync is unknown: the present's own time, with no interval and no
  // flags.
  gfx::PresentationFeedback feedback(now, base::TimeDelta(), 0);
  if (vsync_provider_->GetVSyncParametersIfAvailable(&vsync_timebase, &vsync_interval)) {
    feedback = gfx::PresentationFeedback(
        now.SnappedToNextTick(vsync_timebase, vsync_interval), vsync_interval,
        gfx::PresentationFeedback::kVSync | gfx::PresentationFeedback::kHWClock);
  }
  // A frame is shown no sooner than the one swapped before it, whose time may lie ahead on a
  // vsync that is no longer known or has moved.
  feedback.timestamp = std::max(feedback.timestamp, last_presentation_time_);
  // Keeping the stamps from ever going backwards also keeps the queue sorted by time, so
  // TellDuePresentations needs to look only at its front.
  last_presentation_time_ = feedback.timestamp;
  return feedback;
}

void SkiaOutputDeviceDawn::TellDuePresentations() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The display takes a presentation time from the future for a failed presentation.
  const base::TimeTicks now = base::TimeTicks::Now();
  while (!pending_presentations_.empty() &&
         pending_presentations_.front().feedback.timestamp <= now) {
    PendingPresentation due = std::move(pending_presentations_.front());
    // The entry leaves the queue before its callback runs, so the callback never finds itself
    // still pending.
    pending_presentations_.pop_front();
    if (due.callback) std::move(due.callback).Run(due.feedback);
  }
  // Whatever is left has a stamp later than `now`, so the delay below is positive.
  if (pending_presentations_.empty()) return;
  base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&SkiaOutputDeviceDawn::TellDuePresentations, weak_ptr_factory_.GetWeakPtr()),
      pending_presentations_.front().feedback.timestamp - now);
}

SkSurface* SkiaOutputDeviceDawn::BeginPaint(bool, std::vector<GrBackendSemaphore>*) {
  // The surface outlives the frame, so a new paint starts on the pixels of the previous one until
  // it draws over them.
  if (sk_surface_) return sk_surface_.get();
  const SkSurfaceProps props;
  sk_surface_ = SkSurface::MakeRenderTarget(
      gr_context_, SkBudgeted::kNo,
      SkImageInfo::Make(size_.width(), size_.height(), kN32_SkColorType, kPremul_SkAlphaType,
                        sk_color_space_),
      1,
      capabilities_.output_surface_origin == gfx::SurfaceOrigin::kBottomLeft
          ? kBottomLeft_GrSurfaceOrigin
          : kTopLeft_GrSurfaceOrigin,
      &props);
  return sk_surface_.get();
}

void SkiaOutputDeviceDawn::EndPaint() {
  // BeginPaint may have failed to make a surface; then there is nothing to upload, and the next
  // BeginPaint tries again.
  if (!sk_surface_) return;
  (void)sk_surface_->flush(SkSurface::BackendSurfaceAccess::kPresent, GrFlushInfo());
  WriteFrameIntoTexture();
}

void SkiaOutputDeviceDawn::WriteFrameIntoTexture() {
  // The surface's own top-down memory goes straight into the texture: no copy on the way.
  SkPixmap frame;
  if (!sk_surface_->peekCurrentPixels(&frame)) {
    LOG(ERROR) << "The frame cannot be read for its swap-chain texture";
    return;
  }
  // The view is taken only once the pixels are known to be readable, so the early return above has
  // nothing to release. From here it is released whether or not the write succeeds.
  WGPUTextureView view = wgpuSwapChainGetCurrentTextureView(swap_chain_);
  if (!dawn::WriteTexture(view, frame.addr(), frame.rowBytes()))
    LOG(ERROR) << "The frame cannot be written into its swap-chain texture";
  wgpuTextureViewRelease(view);
}

}  // namespace loom
