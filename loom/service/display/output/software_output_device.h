#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_SOFTWARE_OUTPUT_DEVICE_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_SOFTWARE_OUTPUT_DEVICE_H_

#include <memory>
#include <utility>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/gfx/ca_layer_params.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/vsync_provider.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface.h"

class SkCanvas;

namespace loom {

// The display's side of a software device; no device here calls it.
class SoftwareOutputDeviceClient {
 public:
  virtual ~SoftwareOutputDeviceClient() = default;
  virtual void SoftwareDeviceUpdatedCALayerParams(const gfx::CALayerParams& ca_layer_params) = 0;
};

// The memory a software-composited display draws its root pass into. This base keeps an
// opaque raster surface in process memory and presents nothing; subclasses decide how the
// pixels reach the screen.
class SoftwareOutputDevice {
 public:
  using SwapBuffersCallback = base::OnceCallback<void(const gfx::Size& pixel_size)>;

  // Acknowledges swaps on the current sequence.
  SoftwareOutputDevice();
  explicit SoftwareOutputDevice(base::scoped_refptr<base::SequencedTaskRunner> task_runner);
  SoftwareOutputDevice(const SoftwareOutputDevice&) = delete;
  SoftwareOutputDevice& operator=(const SoftwareOutputDevice&) = delete;
  virtual ~SoftwareOutputDevice();

  // Replaces the raster surface when the size changes; the scale factor is not used.
  virtual void Resize(const gfx::Size& viewport_pixel_size, float scale_factor);
  // The canvas to draw `damage_rect` into, or null without memory to draw into.
  virtual SkCanvas* BeginPaint(const gfx::Rect& damage_rect);
  virtual void EndPaint();
  virtual void DiscardBackbuffer();
  virtual void EnsureBackbuffer();
  virtual gfx::VSyncProvider* GetVSyncProvider();
  // Runs `callback` with the viewport size of this moment from a posted task.
  virtual void OnSwapBuffers(SwapBuffersCallback callback);
  virtual int MaxFramesPending() const;
  virtual bool SupportsOverridePlatformSize() const;

  void BindToClient(SoftwareOutputDeviceClient* client) { client_ = client; }

  const gfx::Size& viewport_pixel_size() const { return viewport_pixel_size_; }
  const gfx::Rect& damage_rect() const { return damage_rect_; }

 protected:
  base::SequencedTaskRunner* task_runner() const { return task_runner_.get(); }
  // The display once bound, else null.
  SoftwareOutputDeviceClient* client() const { return client_; }
  void set_viewport_pixel_size(const gfx::Size& size) { viewport_pixel_size_ = size; }
  void set_damage_rect(const gfx::Rect& rect) { damage_rect_ = rect; }
  void set_vsync_provider(std::unique_ptr<gfx::VSyncProvider> provider) {
    vsync_provider_ = std::move(provider);
  }

 private:
  base::scoped_refptr<base::SequencedTaskRunner> task_runner_;
  SoftwareOutputDeviceClient* client_ = nullptr;
  gfx::Size viewport_pixel_size_;
  gfx::Rect damage_rect_;
  sk_sp<SkSurface> surface_;
  std::unique_ptr<gfx::VSyncProvider> vsync_provider_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_SOFTWARE_OUTPUT_DEVICE_H_
