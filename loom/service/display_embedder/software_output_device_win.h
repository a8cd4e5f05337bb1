#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_DEVICE_WIN_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_DEVICE_WIN_H_

#include <memory>

#include "loom/service/display/output/software_output_device.h"
#include "platform/base/sequence_checker.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/win/windef.h"

class SkCanvas;

namespace loom {

class LayeredWindowDisplayClient;
class OutputDeviceBacking;

// A software device that presents into a window: subclasses say where the pixels live and how
// the damaged part reaches the window.
class SoftwareOutputDeviceWinBase : public SoftwareOutputDevice {
 public:
  explicit SoftwareOutputDeviceWinBase(HWND hwnd);
  ~SoftwareOutputDeviceWinBase() override;

  // SoftwareOutputDevice:
  void Resize(const gfx::Size& viewport_pixel_size, float scale_factor) override;
  SkCanvas* BeginPaint(const gfx::Rect& damage_rect) override;
  void EndPaint() override;

  virtual void ResizeDelegated() = 0;
  virtual SkCanvas* BeginPaintDelegated() = 0;
  // `damage_rect` lies inside the viewport and is not empty.
  virtual void EndPaintDelegated(const gfx::Rect& damage_rect) = 0;

 protected:
  HWND hwnd() const { return hwnd_; }

  // The sequence that made the device, which its swaps are acknowledged on.
  SEQUENCE_CHECKER(sequence_checker_);

 private:
  const HWND hwnd_;
};

// A proxy device when `hwnd` must be a layered window (asking `display_client` for the
// updater), otherwise a direct device over `backing`.
std::unique_ptr<SoftwareOutputDevice> CreateSoftwareOutputDeviceWin(
    HWND hwnd, OutputDeviceBacking* backing, LayeredWindowDisplayClient* display_client);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_DEVICE_WIN_H_
