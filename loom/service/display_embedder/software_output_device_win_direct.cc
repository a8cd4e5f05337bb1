/*
 * Paints a window's frames into a bitmap over shared memory from the backing, then copies the
 * damaged rectangle into the window's device context. The canvas is made at the first paint that
 * finds none, so a resize or a release just drops it; if it can't be made, the frame ends without
 * a copy. The backing reaches the device through its client interface, for the viewport size and
 * to have the canvas dropped, so the device stays registered from constructor to destructor.
 */
#include "loom/service/display_embedder/software_output_device_win_direct.h"

#include "platform/skia/sk_canvas.h"
#include "platform/win/skia_platform_canvas.h"
#include "platform/win/wingdi.h"

namespace loom {

SoftwareOutputDeviceWinDirect::SoftwareOutputDeviceWinDirect(HWND hwnd,
                                                             OutputDeviceBacking* backing)
    : SoftwareOutputDeviceWinBase(hwnd), backing_(backing) {
  backing_->RegisterClient(this);
}

SoftwareOutputDeviceWinDirect::~SoftwareOutputDeviceWinDirect() {
  backing_->UnregisterClient(this);
  canvas_.reset();
}

const gfx::Size& SoftwareOutputDeviceWinDirect::GetViewportPixelSize() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return viewport_pixel_size();
}

void SoftwareOutputDeviceWinDirect::ReleaseCanvas() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  canvas_.reset();
}

void SoftwareOutputDeviceWinDirect::ResizeDelegated() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The old canvas has the old size, so it goes first; the next BeginPaintDelegated makes one that
  // fits.
  canvas_.reset();
  backing_->ClientResized();
}

SkCanvas* SoftwareOutputDeviceWinDirect::BeginPaintDelegated() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!canvas_) {
    const base::UnsafeSharedMemoryRegion* region =
        backing_->GetSharedMemoryRegion(viewport_pixel_size());
    // Without a valid region canvas_ stays null, and the next paint tries again.
    if (region && region->IsValid()) {
      canvas_ = skia::CreatePlatformCanvasWithSharedSection(
          viewport_pixel_size().width(), viewport_pixel_size().height(), /*is_opaque=*/true,
          *region, skia::RETURN_NULL_ON_FAILURE);
    }
  }
  return canvas_.get();
}

void SoftwareOutputDeviceWinDirect::EndPaintDelegated(const gfx::Rect& damage_rect) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!canvas_) return;
  HDC dc = GetDC(hwnd());
  if (!dc) return;
  const SkImageInfo info = canvas_->imageInfo();
  const bool is_opaque = info.alphaType() == kOpaque_SkAlphaType || info.isOpaque();
  // Bitmap and window share coordinates: damage at (15, 5) is read from there and written there.
  const RECT src_rect = {damage_rect.x(), damage_rect.y(), damage_rect.right(),
                         damage_rect.bottom()};
  skia::CopyHDC(skia::GetNativeDrawingContext(canvas_.get()), dc, damage_rect.x(), damage_rect.y(),
                is_opaque, src_rect, canvas_->getTotalMatrix());
  ReleaseDC(hwnd(), dc);
}

}  // namespace loom
