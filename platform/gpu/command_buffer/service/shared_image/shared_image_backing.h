#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_BACKING_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_BACKING_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/common/resource_format_forward.h"
#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"
#include "platform/gpu/mailbox.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_pixmap.h"

namespace gpu {

// The storage of one shared image: its pixels in CPU memory as 32-bit pixels in platform order,
// whatever its format (the simulated GPU and the raster back end draw only those), their
// channels kept as the client wrote them, alpha applied or not; and the access rules every
// representation goes through. Thread-safe.
//
// Rules: a write access needs the image to be otherwise unused; a read access is refused while
// it is written; two reads at once need the concurrent-read usage bit.
class LOOM_PLATFORM_EXPORT SharedImageBacking
    : public base::RefCountedThreadSafe<SharedImageBacking> {
 public:
  // The largest width or height an image may have.
  static constexpr int kMaxDimension = 16384;

  // Zeroed pixels, not yet cleared; or, given `initial_pixels` of the same size, a cleared
  // copy of them. Null for an empty or too large size, or when the memory cannot be had.
  static base::scoped_refptr<SharedImageBacking> Create(
      const Mailbox& mailbox, loom::ResourceFormat format, const gfx::Size& size,
      const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
      uint32_t usage, const SkBitmap* initial_pixels = nullptr);
  // An image over one plane of a buffer: cleared, with the plane's pixels, taking them again
  // when a write access begins and storing them in the plane when it ends. Null as Create, or when the plane is unreadable.
  static base::scoped_refptr<SharedImageBacking> CreateOverBufferPlane(
      const Mailbox& mailbox, std::unique_ptr<BufferPlaneMemory> plane,
      const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
      uint32_t usage);

  SharedImageBacking(const SharedImageBacking&) = delete;
  SharedImageBacking& operator=(const SharedImageBacking&) = delete;

  const Mailbox& mailbox() const { return mailbox_; }
  loom::ResourceFormat format() const { return format_; }
  const gfx::Size& size() const { return size_; }
  const gfx::ColorSpace& color_space() const { return color_space_; }
  GrSurfaceOrigin surface_origin() const { return surface_origin_; }
  SkAlphaType alpha_type() const { return alpha_type_; }
  uint32_t usage() const { return usage_; }
  size_t GetEstimatedSize() const { return pixels_.computeByteSize(); }
  bool SupportsMultipleConcurrentReadAccess() const;

  bool IsCleared() const;
  void SetCleared();

  // The GPU context that drew it is gone: GPU representations refuse new accesses; the pixels
  // stay readable from memory.
  void OnContextLost();
  bool have_context() const;

  [[nodiscard]] bool BeginReadAccess();
  void EndReadAccess();
  // An image over a buffer plane starts each write from the plane's pixels.
  [[nodiscard]] bool BeginWriteAccess();
  // Returns the pixels' new version. An image over a buffer plane stores its pixels in the plane.
  uint64_t EndWriteAccess();

  // Changes with every write access, so that a copy of the pixels elsewhere (a GL texture) is
  // refreshed only when they changed. Stable while an access is open.
  uint64_t content_version() const;

  // Only while an access is open: the pixels to read (read or write access) or to change
  // (write access).
  const SkPixmap& pixmap() const { return pixels_.pixmap(); }
  // Only while a read access is open: the pixels as an immutable bitmap with the image's colour
  // space, sharing the backing's memory instead of copying it. A write begun while one is still
  // held moves the backing to a copy of its pixels first, so that the bitmap never changes.
  SkBitmap SnapshotPixels() const;
  // The same pixels as an image.
  sk_sp<SkImage> MakeImageSnapshot() const;
  // How often a write had to copy the pixels because a snapshot of them was still held.
  int copies_on_write_for_testing() const;

 private:
  friend class base::RefCountedThreadSafe<SharedImageBacking>;

  SharedImageBacking(const Mailbox& mailbox, loom::ResourceFormat format, const gfx::Size& size,
                     const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                     SkAlphaType alpha_type, uint32_t usage);
  ~SharedImageBacking();

  const Mailbox mailbox_;
  const loom::ResourceFormat format_;
  const gfx::Size size_;
  const gfx::ColorSpace color_space_;
  const GrSurfaceOrigin surface_origin_;
  const SkAlphaType alpha_type_;
  const uint32_t usage_;
  // Replaced only when a write begins while a snapshot of it is held elsewhere.
  SkBitmap pixels_;
  // Null unless the image is made over a buffer plane.
  std::unique_ptr<BufferPlaneMemory> buffer_plane_;

  mutable base::Lock lock_;
  int readers_ GUARDED_BY(lock_) = 0;
  bool writing_ GUARDED_BY(lock_) = false;
  uint64_t content_version_ GUARDED_BY(lock_) = 1;
  bool cleared_ GUARDED_BY(lock_) = false;
  bool have_context_ GUARDED_BY(lock_) = true;
  // The pixels' current snapshot, kept until the next write; null before the first read.
  mutable SkBitmap snapshot_ GUARDED_BY(lock_);
  int copies_on_write_ GUARDED_BY(lock_) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_BACKING_H_
