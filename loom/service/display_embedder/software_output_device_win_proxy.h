#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_DEVICE_WIN_PROXY_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_DEVICE_WIN_PROXY_H_

#include <memory>

#include "loom/service/display_embedder/layered_window_updater.h"
#include "loom/service/display_embedder/software_output_device_win.h"
#include "platform/base/memory/weak_ptr.h"

namespace loom {

// Draws into shared memory handed to the browser, which draws it into a layered window; a swap
// is acknowledged only once the browser has drawn the frame (or its connection closed).
class SoftwareOutputDeviceWinProxy : public SoftwareOutputDeviceWinBase {
 public:
  SoftwareOutputDeviceWinProxy(HWND hwnd,
                               std::unique_ptr<LayeredWindowUpdater> layered_window_updater);
  ~SoftwareOutputDeviceWinProxy() override;

  // SoftwareOutputDevice:
  void OnSwapBuffers(SwapBuffersCallback callback) override;

  // SoftwareOutputDeviceWinBase:
  void ResizeDelegated() override;
  SkCanvas* BeginPaintDelegated() override;
  void EndPaintDelegated(const gfx::Rect& damage_rect) override;

 private:
  // The browser drew the frame, or can no longer: a held swap acknowledgement goes out.
  void DrawAck();
  void OnDisconnected();

  std::unique_ptr<LayeredWindowUpdater> layered_window_updater_;
  std::unique_ptr<SkCanvas> canvas_;
  bool waiting_on_draw_ack_ = false;
  bool disconnected_ = false;
  base::OnceClosure swap_ack_callback_;
  base::WeakPtrFactory<SoftwareOutputDeviceWinProxy> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_DEVICE_WIN_PROXY_H_
