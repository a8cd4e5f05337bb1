/*
 * Backs software drawing with a raster surface that Resize creates and BeginPaint lends out as a
 * canvas, so a Resize to a non-empty size has to come first. Drawing lands directly in that
 * surface, which leaves EndPaint nothing to do here.
 */
#include "loom/service/display/output/software_output_device.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_surface_props.h"

namespace loom {

SoftwareOutputDevice::SoftwareOutputDevice()
    : SoftwareOutputDevice(base::SequencedTaskRunnerHandle::Get()) {}

SoftwareOutputDevice::SoftwareOutputDevice(
    base::scoped_refptr<base::SequencedTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)) {}

SoftwareOutputDevice::~SoftwareOutputDevice() = default;

void SoftwareOutputDevice::Resize(const gfx::Size& viewport_pixel_size, float scale_factor) {
  // An unchanged size keeps the surface and the pixels already in it.
  if (viewport_pixel_size_ == viewport_pixel_size) return;
  viewport_pixel_size_ = viewport_pixel_size;
  const SkImageInfo info = SkImageInfo::MakeN32(viewport_pixel_size.width(),
                                                viewport_pixel_size.height(), kOpaque_SkAlphaType);
  const SkSurfaceProps props = skia::LegacyDisplayGlobals::GetSkSurfaceProps();
  // This drops the old surface, so a canvas from an earlier BeginPaint must not be used after a
  // resize. MakeRaster gives null for an empty size, which BeginPaint passes on.
  surface_ = SkSurface::MakeRaster(info, &props);
}

SkCanvas* SoftwareOutputDevice::BeginPaint(const gfx::Rect& damage_rect) {
  damage_rect_ = damage_rect;
  return surface_ ? surface_->getCanvas() : nullptr;
}

void SoftwareOutputDevice::EndPaint() {}

void SoftwareOutputDevice::DiscardBackbuffer() {}

void SoftwareOutputDevice::EnsureBackbuffer() {}

gfx::VSyncProvider* SoftwareOutputDevice::GetVSyncProvider() { return vsync_provider_.get(); }

void SoftwareOutputDevice::OnSwapBuffers(SwapBuffersCallback callback) {
  // Posting keeps the callback from running inside this call.
  task_runner_->PostTask(FROM_HERE, base::BindOnce(std::move(callback), viewport_pixel_size_));
}

int SoftwareOutputDevice::MaxFramesPending() const { return 1; }

bool SoftwareOutputDevice::SupportsOverridePlatformSize() const { return false; }

}  // namespace loom
