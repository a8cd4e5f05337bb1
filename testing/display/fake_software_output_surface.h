/*
 * Pairs an owned software device with swap records, so that display code can paint for real while
 * presentation is merely observed. Reshape sizes the device, painting then goes to it, and
 * SwapBuffers counts the frame and keeps its latency info without telling a client. Reshape has to
 * come before ReadPixels for there to be pixels to read.
 */
#ifndef TESTING_DISPLAY_FAKE_SOFTWARE_OUTPUT_SURFACE_H_
#define TESTING_DISPLAY_FAKE_SOFTWARE_OUTPUT_SURFACE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/output/software_output_device.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {

// A software output over a real device: reshapes resize the device, swaps are only counted.
class FakeSoftwareOutputSurface : public OutputSurface {
 public:
  // Takes ownership of the device and hands it to the base class, which serves it back through
  // software_device(). Reshape and ReadPixels dereference it, so it must not be null.
  explicit FakeSoftwareOutputSurface(std::unique_ptr<SoftwareOutputDevice> device);
  ~FakeSoftwareOutputSurface() override;

  int swap_count() const { return swap_count_; }
  // Covers the latest swap alone; a reference kept across the next swap sees that swap's values.
  const std::vector<ui::LatencyInfo>& last_swap_latency_info() const { return last_latency_info_; }
  // The device's pixels; empty before the first reshape.
  SkBitmap ReadPixels() const;

  // OutputSurface:
  void BindToClient(OutputSurfaceClient* client) override {}
  void EnsureBackbuffer() override {}
  void DiscardBackbuffer() override {}
  void BindFramebuffer() override {}
  bool IsDisplayedAsOverlayPlane() const override { return false; }
  uint32_t GetOverlayTextureId() const override { return 0; }
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override;
  bool HasExternalStencilTest() const override { return false; }
  void ApplyExternalStencil() override {}
  uint32_t GetFramebufferCopyTextureFormat() override { return 0; }
  void SwapBuffers(OutputSurfaceFrame frame) override;
  uint32_t UpdateGpuFence() override { return 0; }
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) override {}
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override {}
  gfx::OverlayTransform GetDisplayTransform() override { return gfx::OVERLAY_TRANSFORM_NONE; }

 private:
  int swap_count_ = 0;
  std::vector<ui::LatencyInfo> last_latency_info_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_SOFTWARE_OUTPUT_SURFACE_H_
