/*
 * Shared front of software painting to a window: the public calls check the sequence, record size
 * and damage, then hand the work to the subclass's Delegated methods. The factory at the end picks
 * the subclass from the window.
 */
#include "loom/service/display_embedder/software_output_device_win.h"

#include <utility>

#include "loom/service/display_embedder/layered_window_updater.h"
#include "loom/service/display_embedder/software_output_device_win_direct.h"
#include "loom/service/display_embedder/software_output_device_win_proxy.h"
#include "platform/win/layered_window.h"
#include "platform/win/vsync_provider_win.h"

namespace loom {

SoftwareOutputDeviceWinBase::SoftwareOutputDeviceWinBase(HWND hwnd) : hwnd_(hwnd) {
  set_vsync_provider(std::make_unique<gl::VSyncProviderWin>(hwnd));
}

SoftwareOutputDeviceWinBase::~SoftwareOutputDeviceWinBase() = default;

void SoftwareOutputDeviceWinBase::Resize(const gfx::Size& viewport_pixel_size, float scale_factor) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // An unchanged size stops here, so a new scale_factor alone never reaches ResizeDelegated.
  if (viewport_pixel_size == this->viewport_pixel_size()) return;
  set_viewport_pixel_size(viewport_pixel_size);
  ResizeDelegated();
}

SkCanvas* SoftwareOutputDeviceWinBase::BeginPaint(const gfx::Rect& damage_rect) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  set_damage_rect(damage_rect);
  return BeginPaintDelegated();
}

void SoftwareOutputDeviceWinBase::EndPaint() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Damage may overhang the viewport: 20x20 at (90,90) in a 100x100 viewport becomes 10x10.
  const gfx::Rect intersected =
      gfx::IntersectRects(damage_rect(), gfx::Rect(viewport_pixel_size()));
  // With nothing visible to present, EndPaintDelegated is skipped even though BeginPaintDelegated
  // ran, so subclasses can't count on the two pairing.
  if (intersected.IsEmpty()) return;
  EndPaintDelegated(intersected);
}

std::unique_ptr<SoftwareOutputDevice> CreateSoftwareOutputDeviceWin(
    HWND hwnd, OutputDeviceBacking* backing, LayeredWindowDisplayClient* display_client) {
  // display_client is dereferenced only on this branch; backing serves only the direct device.
  if (NeedsToUseLayerWindow(hwnd)) {
    return std::make_unique<SoftwareOutputDeviceWinProxy>(
        hwnd, display_client->CreateLayeredWindowUpdater());
  }
  return std::make_unique<SoftwareOutputDeviceWinDirect>(hwnd, backing);
}

}  // namespace loom
