/*
 * Supplies the shared state and default behaviour of a display output. Optional operations do
 * nothing or return a null, zero or empty value, so a subclass overrides just those it supports.
 * The constructors fix the output's type and take over the context provider or software device it
 * draws with. Two helpers do real work: one stamps swap times into latency records, the other
 * limits the display size.
 */
#include "loom/service/display/output/output_surface.h"

#include <utility>

#include "loom/service/display/output/software_output_device.h"

namespace loom {

OutputSurface::Capabilities::Capabilities() = default;
OutputSurface::Capabilities::Capabilities(const Capabilities& other) = default;
OutputSurface::Capabilities& OutputSurface::Capabilities::operator=(const Capabilities& other) =
    default;
OutputSurface::Capabilities::~Capabilities() = default;

// Leaves both the context provider and the software device null, whatever the type.
OutputSurface::OutputSurface(Type type) : type_(type) {}

OutputSurface::OutputSurface(base::scoped_refptr<ContextProvider> context_provider)
    : context_provider_(std::move(context_provider)), type_(kOpenGL) {}

OutputSurface::OutputSurface(std::unique_ptr<SoftwareOutputDevice> software_device)
    : software_device_(std::move(software_device)), type_(kSoftware) {}

// Defined here because the header only forward-declares SoftwareOutputDevice, and unique_ptr needs
// the complete type to delete it.
OutputSurface::~OutputSurface() = default;

SkiaOutputSurface* OutputSurface::AsSkiaOutputSurface() { return nullptr; }

HWND OutputSurface::GetSurfaceHandle() const { return nullptr; }

void OutputSurface::SetDrawRectangle(const gfx::Rect& draw_rectangle) {}

void OutputSurface::SetEnableDCLayers(bool enabled) {}

gpu::Mailbox OutputSurface::GetOverlayMailbox() const { return gpu::Mailbox(); }

gfx::Rect OutputSurface::GetCurrentFramebufferDamage() const { return gfx::Rect(); }

void OutputSurface::SetGpuVSyncCallback(GpuVSyncCallback callback) {}

void OutputSurface::SetGpuVSyncEnabled(bool enabled) {}

base::ScopedClosureRunner OutputSurface::GetCacheBackBufferCb() {
  return base::ScopedClosureRunner();
}

void OutputSurface::SetNeedsSwapSizeNotifications(bool needs_swap_size_notifications) {}

void OutputSurface::SetNeedsMeasureNextDrawLatency() {}

int64_t OutputSurface::TakeDeferredDrawNanoseconds() { return 0; }

// Clears the list so that a caller reusing its vector doesn't count old entries again.
void OutputSurface::TakeOwnedDrawTimes(std::vector<ClientDrawTime>* times) { times->clear(); }

void OutputSurface::SetFrameRate(float frame_rate) {}

// The receiver is taken by value and not kept, so it is dropped here.
void OutputSurface::InitDelegatedInkPointRendererReceiver(
    weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> /*pending_receiver*/) {}

// static
void OutputSurface::UpdateLatencyInfoOnSwap(const gfx::SwapResponse& response,
                                            std::vector<ui::LatencyInfo>* latency_info) {
  for (ui::LatencyInfo& info : *latency_info) {
    info.AddComponentTimestamp(ui::INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT,
                               response.timings.swap_start);
    info.AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT,
                               response.timings.swap_end);
  }
}

bool OutputSurface::CanDrawSize(const gfx::Size& size) const {
  // At 4 bytes a pixel, 16384 x 16384 is exactly 1 GiB. Each side is checked by itself: 16384 x 1
  // passes and 16385 x 1 does not.
  constexpr int kMaxDimension = 16384;
  return size.width() <= kMaxDimension && size.height() <= kMaxDimension;
}

}  // namespace loom
