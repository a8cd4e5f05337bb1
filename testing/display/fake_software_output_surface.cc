/*
 * Routes reshapes to a real software device and records swaps, so a test can read back what was
 * painted into the device.
 */
#include "testing/display/fake_software_output_surface.h"

#include <utility>

#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image_info.h"

namespace loom {

FakeSoftwareOutputSurface::FakeSoftwareOutputSurface(std::unique_ptr<SoftwareOutputDevice> device)
    : OutputSurface(std::move(device)) {}

FakeSoftwareOutputSurface::~FakeSoftwareOutputSurface() = default;

void FakeSoftwareOutputSurface::Reshape(const gfx::Size& size, float device_scale_factor,
                                        const gfx::ColorSpace& color_space,
                                        gfx::BufferFormat format, bool use_stencil) {
  software_device()->Resize(size, device_scale_factor);
}

void FakeSoftwareOutputSurface::SwapBuffers(OutputSurfaceFrame frame) {
  ++swap_count_;
  // Replaced rather than appended, so it describes the latest swap.
  last_latency_info_ = std::move(frame.latency_info);
}

SkBitmap FakeSoftwareOutputSurface::ReadPixels() const {
  const gfx::Size size = software_device()->viewport_pixel_size();
  SkCanvas* canvas = software_device()->BeginPaint(gfx::Rect(size));
  SkBitmap bitmap;
  // The null check comes first because the canvas is used last; a failed allocation or read also
  // ends in an empty bitmap rather than a partly filled one.
  if (!canvas || !bitmap.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())) ||
      !canvas->readPixels(bitmap, 0, 0)) {
    return SkBitmap();
  }
  return bitmap;
}

}  // namespace loom
