#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_SURFACE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_SURFACE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/size.h"
#include "ui/latency/latency_histogram_tracker.h"
#include "ui/latency/latency_info.h"

namespace loom {

class SoftwareOutputDevice;

// The output of a software-composited display: swaps go to its device, and each swap is
// acknowledged to the display, in order, when the device says the pixels are shown, followed by
// presentation feedback snapped to the next refresh.
class SoftwareOutputSurface : public OutputSurface {
 public:
  // The refresh interval assumed until the device's vsync provider reports one.
  static constexpr base::TimeDelta kDefaultRefreshInterval = base::Microseconds(16666);

  explicit SoftwareOutputSurface(std::unique_ptr<SoftwareOutputDevice> software_device);
  ~SoftwareOutputSurface() override;

  // OutputSurface:
  void BindToClient(OutputSurfaceClient* client) override;
  void EnsureBackbuffer() override;
  void DiscardBackbuffer() override;
  void BindFramebuffer() override;
  bool IsDisplayedAsOverlayPlane() const override;
  uint32_t GetOverlayTextureId() const override;
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  bool HasExternalStencilTest() const override;
  void ApplyExternalStencil() override;
  uint32_t GetFramebufferCopyTextureFormat() override;
  void SwapBuffers(OutputSurfaceFrame frame) override;
  uint32_t UpdateGpuFence() override;
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) override;
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override;
  gfx::OverlayTransform GetDisplayTransform() override;

 private:
  void SwapBuffersCallback(base::TimeTicks swap_time, const gfx::Size& pixel_size);
  void UpdateVSyncParameters(base::TimeTicks timebase, base::TimeDelta interval);

  OutputSurfaceClient* client_ = nullptr;
  UpdateVSyncParametersCallback update_vsync_parameters_callback_;
  base::TimeTicks refresh_timebase_;
  base::TimeDelta refresh_interval_ = kDefaultRefreshInterval;
  std::deque<std::vector<ui::LatencyInfo>> stored_latency_info_;
  ui::LatencyHistogramTracker latency_tracker_;
  base::WeakPtrFactory<SoftwareOutputSurface> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SOFTWARE_OUTPUT_SURFACE_H_
