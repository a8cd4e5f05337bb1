/*
 * Opens reads on a shared image's backing and hands out its pixels as a recorded draw or a
 * MemoryImage. Both begin calls open the read first, then take any snapshot, and return a scoped
 * object whose destructor ends the read. A successful BeginReadAccess is thus paired with one
 * EndReadAccess.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"

#include <utility>

#include "platform/cc/paint/paint_image.h"
#include "platform/skia/sk_rect.h"

namespace gpu {

SharedImageRepresentation::SharedImageRepresentation(
    base::scoped_refptr<SharedImageBacking> backing, MemoryTypeTracker* tracker)
    : backing_(std::move(backing)), tracker_(tracker) {}

SharedImageRepresentation::~SharedImageRepresentation() = default;

SharedImageRepresentationRaster::ScopedReadAccess::ScopedReadAccess(
    SharedImageRepresentationRaster* representation, sk_sp<cc::PaintOpBuffer> paint_op_buffer)
    : representation_(representation), paint_op_buffer_(std::move(paint_op_buffer)) {}

SharedImageRepresentationRaster::ScopedReadAccess::~ScopedReadAccess() {
  // The representation is held by raw pointer, so it must outlive this access.
  representation_->backing()->EndReadAccess();
}

std::unique_ptr<SharedImageRepresentationRaster::ScopedReadAccess>
SharedImageRepresentationRaster::BeginScopedReadAccess() {
  if (!backing()->BeginReadAccess()) return nullptr;
  sk_sp<SkImage> image = backing()->MakeImageSnapshot();
  if (!image) {
    // No scoped object exists yet to end the read, so it is ended here; otherwise it would stay
    // open.
    backing()->EndReadAccess();
    return nullptr;
  }
  auto buffer = sk_make_sp<cc::PaintOpBuffer>();
  // Taken before the image is moved from below. A 64x32 image gives (0, 0, 64, 32) as both source
  // and destination, so it draws unscaled.
  const SkRect bounds = SkRect::MakeIWH(image->width(), image->height());
  cc::DrawImageRectOp draw;
  draw.image = cc::PaintImage(cc::PaintImage::GetNextId(), {std::move(image)});
  draw.src = bounds;
  draw.dst = bounds;
  buffer->push(std::move(draw));
  return std::make_unique<ScopedReadAccess>(this, std::move(buffer));
}

SharedImageRepresentationOverlay::ScopedReadAccess::ScopedReadAccess(
    SharedImageRepresentationOverlay* representation, base::scoped_refptr<MemoryImage> gl_image)
    : representation_(representation), gl_image_(std::move(gl_image)) {}

SharedImageRepresentationOverlay::ScopedReadAccess::~ScopedReadAccess() {
  representation_->backing()->EndReadAccess();
}

std::unique_ptr<SharedImageRepresentationOverlay::ScopedReadAccess>
SharedImageRepresentationOverlay::BeginScopedReadAccess(bool needs_gl_image) {
  if (!backing()->BeginReadAccess()) return nullptr;
  base::scoped_refptr<MemoryImage> image;
  // Without the flag no snapshot is taken, but the access still holds the read open.
  if (needs_gl_image) {
    sk_sp<SkImage> pixels = backing()->MakeImageSnapshot();
    if (!pixels) {
      backing()->EndReadAccess();
      return nullptr;
    }
    image = base::MakeRefCounted<MemoryImage>(std::move(pixels), color_space());
  }
  return std::make_unique<ScopedReadAccess>(this, std::move(image));
}

}  // namespace gpu
