#ifndef PLATFORM_FRAME_COPY_OUTPUT_BLIT_REQUEST_H_
#define PLATFORM_FRAME_COPY_OUTPUT_BLIT_REQUEST_H_

#include <array>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_ref_cnt.h"

namespace loom {

// An image to draw over a copy before it is blitted, from `source_region` of `image` into
// `destination_region` of the copy.
class BlendBitmap {
 public:
  BlendBitmap(const gfx::Rect& source_region, const gfx::Rect& destination_region,
              sk_sp<SkImage> image);
  BlendBitmap(const BlendBitmap& other);
  BlendBitmap& operator=(const BlendBitmap& other);
  ~BlendBitmap();

  const gfx::Rect& source_region() const { return source_region_; }
  const gfx::Rect& destination_region() const { return destination_region_; }
  const sk_sp<SkImage>& image() const { return image_; }

 private:
  gfx::Rect source_region_;
  gfx::Rect destination_region_;
  sk_sp<SkImage> image_;
};

// Asks that a copy be written into the requester's own images instead of new ones: at
// `destination_region_offset` of the planes named by the mailbox holders (Y and UV for NV12),
// after the blend bitmaps are drawn over it.
class LOOM_PLATFORM_EXPORT BlitRequest {
 public:
  static constexpr size_t kMaxPlanes = 3;

  BlitRequest(const gfx::Point& destination_region_offset,
              const std::array<gpu::MailboxHolder, kMaxPlanes>& mailboxes);
  BlitRequest(const BlitRequest& other);
  BlitRequest& operator=(const BlitRequest& other);
  ~BlitRequest();

  const gfx::Point& destination_region_offset() const { return destination_region_offset_; }
  const gpu::MailboxHolder& GetMailboxHolder(size_t plane) const;
  const std::vector<BlendBitmap>& blend_bitmaps() const { return blend_bitmaps_; }

  void AppendBlendBitmap(const gfx::Rect& source_region, const gfx::Rect& destination_region,
                         sk_sp<SkImage> image);

 private:
  gfx::Point destination_region_offset_;
  std::array<gpu::MailboxHolder, kMaxPlanes> mailboxes_;
  std::vector<BlendBitmap> blend_bitmaps_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_COPY_OUTPUT_BLIT_REQUEST_H_
