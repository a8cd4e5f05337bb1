/*
 * Turns swaps of a software-drawn display into acknowledgements and presentation feedback for its
 * client. SwapBuffers stamps and queues the frame's latency records, then gives the device a
 * callback; when that runs, it takes the oldest queue entry, reports the latencies and calls the
 * client. This pairing relies on the device running one callback per swap, in swap order.
 * Callbacks hold weak pointers, so those that arrive after destruction are dropped. A client must
 * be bound before the first acknowledgement, as it is used unchecked.
 */
#include "loom/service/display_embedder/software_output_surface.h"

#include <utility>

#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display/output/software_output_device.h"
#include "platform/base/bind.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"

namespace loom {

SoftwareOutputSurface::SoftwareOutputSurface(std::unique_ptr<SoftwareOutputDevice> software_device)
    : OutputSurface(std::move(software_device)) {
  // Read from the member, since the constructor's parameter has already been moved into the base
  // class.
  capabilities_.pending_swap_params.default_limit = software_device_->MaxFramesPending();
  capabilities_.supports_override_platform_size = software_device_->SupportsOverridePlatformSize();
}

SoftwareOutputSurface::~SoftwareOutputSurface() = default;

void SoftwareOutputSurface::BindToClient(OutputSurfaceClient* client) { client_ = client; }

void SoftwareOutputSurface::EnsureBackbuffer() { software_device_->EnsureBackbuffer(); }

void SoftwareOutputSurface::DiscardBackbuffer() { software_device_->DiscardBackbuffer(); }

// Drawing goes to the device's canvas, so the framebuffer, overlay, stencil and fence hooks here
// do nothing or answer 0 or false.
void SoftwareOutputSurface::BindFramebuffer() {}

bool SoftwareOutputSurface::IsDisplayedAsOverlayPlane() const { return false; }

uint32_t SoftwareOutputSurface::GetOverlayTextureId() const { return 0; }

void SoftwareOutputSurface::Reshape(const gfx::Size& size, float device_scale_factor,
                                    const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                                    bool use_stencil) {
  // Just the size and scale matter to the device; color space, format and stencil are ignored.
  software_device_->Resize(size, device_scale_factor);
}

bool SoftwareOutputSurface::HasExternalStencilTest() const { return false; }

void SoftwareOutputSurface::ApplyExternalStencil() {}

uint32_t SoftwareOutputSurface::GetFramebufferCopyTextureFormat() { return 0; }

void SoftwareOutputSurface::SwapBuffers(OutputSurfaceFrame frame) {
  const base::TimeTicks swap_time = base::TimeTicks::Now();
  for (ui::LatencyInfo& latency : frame.latency_info) {
    latency.AddComponentTimestamp(ui::INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, swap_time);
    latency.AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, swap_time);
  }
  // Queued before the device gets the callback, which takes the front entry. A frame without
  // latency records still adds an empty entry, so swaps and entries stay matched.
  stored_latency_info_.push_back(std::move(frame.latency_info));
  software_device_->OnSwapBuffers(base::BindOnce(&SoftwareOutputSurface::SwapBuffersCallback,
                                                 weak_factory_.GetWeakPtr(), swap_time));

  gfx::VSyncProvider* vsync_provider = software_device_->GetVSyncProvider();
  // With no provider or no listener the refresh grid keeps its previous values, at first the
  // default interval.
  if (vsync_provider && update_vsync_parameters_callback_) {
    vsync_provider->GetVSyncParameters(
        base::BindOnce(&SoftwareOutputSurface::UpdateVSyncParameters, weak_factory_.GetWeakPtr()));
  }
}

uint32_t SoftwareOutputSurface::UpdateGpuFence() { return 0; }

void SoftwareOutputSurface::SetUpdateVSyncParametersCallback(
    UpdateVSyncParametersCallback callback) {
  update_vsync_parameters_callback_ = std::move(callback);
}

void SoftwareOutputSurface::SetDisplayTransformHint(gfx::OverlayTransform transform) {}

gfx::OverlayTransform SoftwareOutputSurface::GetDisplayTransform() {
  return gfx::OVERLAY_TRANSFORM_NONE;
}

void SoftwareOutputSurface::SwapBuffersCallback(base::TimeTicks swap_time,
                                                const gfx::Size& pixel_size) {
  latency_tracker_.RecordSwapLatencies(std::move(stored_latency_info_.front()),
                                       /*top_controls_moved=*/false);
  stored_latency_info_.pop_front();

  gfx::SwapTimings timings;
  // Start and end are both the time SwapBuffers was called, not the time of this acknowledgement.
  timings.swap_start = swap_time;
  timings.swap_end = swap_time;
  client_->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());

  const base::TimeTicks now = base::TimeTicks::Now();
  // A time already on the grid stays put. With a timebase of 0 and an interval of 16666 us, 20000
  // us snaps to 33332 us, so the feedback carries 13332 us.
  const base::TimeTicks next_vsync = now.SnappedToNextTick(refresh_timebase_, refresh_interval_);
  client_->DidReceivePresentationFeedback(
      gfx::PresentationFeedback(now, next_vsync - now, /*flags=*/0));
}

void SoftwareOutputSurface::UpdateVSyncParameters(base::TimeTicks timebase,
                                                  base::TimeDelta interval) {
  refresh_timebase_ = timebase;
  refresh_interval_ = interval;
  update_vsync_parameters_callback_.Run(timebase, interval);
}

}  // namespace loom
