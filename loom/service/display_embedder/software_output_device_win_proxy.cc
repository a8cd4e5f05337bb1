/*
 * Paints into shared memory that the updater's other end also maps, and ties each swap's
 * acknowledgement to the draw it asked for. A resize allocates the memory and sends it over, the
 * end of a paint requests a draw, and the swap that follows is held until DrawAck. When no draw is
 * outstanding, because nothing was damaged, there is no canvas or the connection closed, the
 * acknowledgement is posted as a task instead.
 */
#include "loom/service/display_embedder/software_output_device_win_proxy.h"

#include <cstdint>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/skia/sk_canvas.h"
#include "platform/win/skia_platform_canvas.h"

namespace loom {

SoftwareOutputDeviceWinProxy::SoftwareOutputDeviceWinProxy(
    HWND hwnd, std::unique_ptr<LayeredWindowUpdater> layered_window_updater)
    : SoftwareOutputDeviceWinBase(hwnd),
      layered_window_updater_(std::move(layered_window_updater)) {
  // A browser that goes away mid-draw would otherwise hold the swap acknowledgement, and with
  // it every later frame, for good.
  layered_window_updater_->set_disconnect_handler(
      base::BindOnce(&SoftwareOutputDeviceWinProxy::OnDisconnected, weak_factory_.GetWeakPtr()));
}

SoftwareOutputDeviceWinProxy::~SoftwareOutputDeviceWinProxy() = default;

void SoftwareOutputDeviceWinProxy::OnSwapBuffers(SwapBuffersCallback callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The size is bound now, so a later resize doesn't change what this swap reports. One slot holds
  // the waiting acknowledgement, so a second swap must not come before the draw is answered.
  base::OnceClosure ack = base::BindOnce(std::move(callback), viewport_pixel_size());
  if (waiting_on_draw_ack_) {
    swap_ack_callback_ = std::move(ack);
  } else {
    task_runner()->PostTask(FROM_HERE, std::move(ack));
  }
}

void SoftwareOutputDeviceWinProxy::ResizeDelegated() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  canvas_.reset();
  const gfx::Size& size = viewport_pixel_size();
  if (size.IsEmpty()) return;
  // Widened to 64 bits and checked by division, so the byte count can't wrap. With a 32-bit
  // size_t, 32768 x 32768 has rows of 131072 bytes against a limit of 4294967295 / 32768 = 131071,
  // so the device is left without a canvas.
  const uint64_t row_bytes = static_cast<uint64_t>(size.width()) * 4;
  if (row_bytes > SIZE_MAX / static_cast<uint64_t>(size.height())) return;
  base::UnsafeSharedMemoryRegion region =
      base::UnsafeSharedMemoryRegion::Create(static_cast<size_t>(row_bytes * size.height()));
  if (!region.IsValid()) return;
  canvas_ = skia::CreatePlatformCanvasWithSharedSection(
      size.width(), size.height(), /*is_opaque=*/true, region, skia::RETURN_NULL_ON_FAILURE);
  layered_window_updater_->OnAllocatedSharedMemory(size, std::move(region));
}

SkCanvas* SoftwareOutputDeviceWinProxy::BeginPaintDelegated() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return canvas_.get();
}

void SoftwareOutputDeviceWinProxy::EndPaintDelegated(const gfx::Rect& damage_rect) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!canvas_ || disconnected_) return;
  layered_window_updater_->Draw(
      base::BindOnce(&SoftwareOutputDeviceWinProxy::DrawAck, weak_factory_.GetWeakPtr()));
  waiting_on_draw_ack_ = true;
  TRACE_EVENT_NESTABLE_ASYNC_BEGIN0("loom", "SoftwareOutputDeviceWinProxy::Draw",
                                    TRACE_ID_LOCAL(this));
}

void SoftwareOutputDeviceWinProxy::OnDisconnected() {
  // Nobody will draw any more: later frames are acknowledged without waiting.
  disconnected_ = true;
  DrawAck();
}

void SoftwareOutputDeviceWinProxy::DrawAck() {
  if (waiting_on_draw_ack_) {
    TRACE_EVENT_NESTABLE_ASYNC_END0("loom", "SoftwareOutputDeviceWinProxy::Draw",
                                    TRACE_ID_LOCAL(this));
  }
  // Cleared before the callback runs, since that may start the next frame and set it again.
  waiting_on_draw_ack_ = false;
  if (swap_ack_callback_) std::move(swap_ack_callback_).Run();
}

}  // namespace loom
