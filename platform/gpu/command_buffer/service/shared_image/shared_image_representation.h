#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/cc/paint/paint_op_buffer.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_backing.h"
#include "platform/skia/sk_color.h"

namespace gpu {

// One user's view of a shared image. It keeps the backing alive, so an image destroyed while a
// representation is held stays valid for that holder.
class LOOM_PLATFORM_EXPORT SharedImageRepresentation {
 public:
  SharedImageRepresentation(base::scoped_refptr<SharedImageBacking> backing,
                            MemoryTypeTracker* tracker);
  SharedImageRepresentation(const SharedImageRepresentation&) = delete;
  SharedImageRepresentation& operator=(const SharedImageRepresentation&) = delete;
  virtual ~SharedImageRepresentation();

  const Mailbox& mailbox() const { return backing_->mailbox(); }
  loom::ResourceFormat format() const { return backing_->format(); }
  const gfx::Size& size() const { return backing_->size(); }
  const gfx::ColorSpace& color_space() const { return backing_->color_space(); }
  GrSurfaceOrigin surface_origin() const { return backing_->surface_origin(); }
  SkAlphaType alpha_type() const { return backing_->alpha_type(); }
  uint32_t usage() const { return backing_->usage(); }
  bool IsCleared() const { return backing_->IsCleared(); }
  void SetCleared() { backing_->SetCleared(); }
  bool SupportsMultipleConcurrentReadAccess() const {
    return backing_->SupportsMultipleConcurrentReadAccess();
  }

  SharedImageBacking* backing() const { return backing_.get(); }
  MemoryTypeTracker* tracker() const { return tracker_; }

 private:
  const base::scoped_refptr<SharedImageBacking> backing_;
  MemoryTypeTracker* const tracker_;
};

// Reads the image as paint operations for a raster canvas: one image draw of its pixels.
class LOOM_PLATFORM_EXPORT SharedImageRepresentationRaster : public SharedImageRepresentation {
 public:
  class ScopedReadAccess {
   public:
    ScopedReadAccess(SharedImageRepresentationRaster* representation,
                     sk_sp<cc::PaintOpBuffer> paint_op_buffer);
    ScopedReadAccess(const ScopedReadAccess&) = delete;
    ScopedReadAccess& operator=(const ScopedReadAccess&) = delete;
    ~ScopedReadAccess();

    const cc::PaintOpBuffer* paint_op_buffer() const { return paint_op_buffer_.get(); }
    // The colour to clear to before the operations; none, since they cover the whole image.
    const std::optional<SkColor4f>& clear_color() const { return clear_color_; }

   private:
    SharedImageRepresentationRaster* const representation_;
    const sk_sp<cc::PaintOpBuffer> paint_op_buffer_;
    const std::optional<SkColor4f> clear_color_;
  };

  using SharedImageRepresentation::SharedImageRepresentation;

  // Null when the image is being written, or read and not open to concurrent reads.
  std::unique_ptr<ScopedReadAccess> BeginScopedReadAccess();
};

// Shows the image as an overlay plane.
class LOOM_PLATFORM_EXPORT SharedImageRepresentationOverlay : public SharedImageRepresentation {
 public:
  class ScopedReadAccess {
   public:
    ScopedReadAccess(SharedImageRepresentationOverlay* representation,
                     base::scoped_refptr<MemoryImage> gl_image);
    ScopedReadAccess(const ScopedReadAccess&) = delete;
    ScopedReadAccess& operator=(const ScopedReadAccess&) = delete;
    ~ScopedReadAccess();

    // Null unless asked for.
    MemoryImage* gl_image() const { return gl_image_.get(); }

   private:
    SharedImageRepresentationOverlay* const representation_;
    const base::scoped_refptr<MemoryImage> gl_image_;
  };

  using SharedImageRepresentation::SharedImageRepresentation;

  // Null as for the raster read access.
  std::unique_ptr<ScopedReadAccess> BeginScopedReadAccess(bool needs_gl_image);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_H_
