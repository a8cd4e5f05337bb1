/*
 * Builds and copies the records of textures to decode into and of finished pictures. A picture
 * buffer is plain data, while a picture can also hold reference-counted shared images, one slot
 * per plane. Copying a picture shares those images, and the closure of an image runs once its last
 * holder lets go.
 */
#include "platform/media/video/picture.h"

#include <utility>

#include "platform/base/check.h"

namespace media {

// The empty list of plane sizes makes texture_size answer with the buffer's size for any plane.
PictureBuffer::PictureBuffer(int32_t id, const gfx::Size& size,
                             const TextureIds& client_texture_ids,
                             const TextureIds& service_texture_ids, uint32_t texture_target,
                             VideoPixelFormat pixel_format)
    : PictureBuffer(id, size, {}, client_texture_ids, service_texture_ids, texture_target,
                    pixel_format) {}

PictureBuffer::PictureBuffer(int32_t id, const gfx::Size& size,
                             const std::vector<gfx::Size>& texture_sizes,
                             const TextureIds& client_texture_ids,
                             const TextureIds& service_texture_ids, uint32_t texture_target,
                             VideoPixelFormat pixel_format)
    : id_(id),
      size_(size),
      texture_sizes_(texture_sizes),
      client_texture_ids_(client_texture_ids),
      service_texture_ids_(service_texture_ids),
      texture_target_(texture_target),
      pixel_format_(pixel_format) {}

PictureBuffer::PictureBuffer(const PictureBuffer&) = default;
PictureBuffer& PictureBuffer::operator=(const PictureBuffer&) = default;
PictureBuffer::~PictureBuffer() = default;

// The fallback works plane by plane: with sizes 6x4 and 3x2, plane 1 gives 3x2, while plane 2 is
// past the end and gives the buffer's size.
gfx::Size PictureBuffer::texture_size(size_t plane) const {
  return plane < texture_sizes_.size() ? texture_sizes_[plane] : size_;
}

Picture::ScopedSharedImage::ScopedSharedImage(const gpu::Mailbox& mailbox, uint32_t texture_target,
                                              base::OnceClosure destruction_closure)
    : mailbox_holder_(mailbox, gpu::SyncToken(), texture_target),
      destruction_closure_(std::move(destruction_closure)) {}

// Runs on whichever thread drops the last reference, so the closure must be able to run there. A
// null closure is skipped.
Picture::ScopedSharedImage::~ScopedSharedImage() {
  if (destruction_closure_) std::move(destruction_closure_).Run();
}

Picture::Picture(int32_t picture_buffer_id, int32_t bitstream_buffer_id,
                 const gfx::Rect& visible_rect, const gfx::ColorSpace& color_space,
                 bool allow_overlay)
    : picture_buffer_id_(picture_buffer_id),
      bitstream_buffer_id_(bitstream_buffer_id),
      visible_rect_(visible_rect),
      color_space_(color_space),
      allow_overlay_(allow_overlay) {}

Picture::Picture(const Picture&) = default;
Picture& Picture::operator=(const Picture&) = default;
Picture::~Picture() = default;

const base::scoped_refptr<Picture::ScopedSharedImage>& Picture::scoped_shared_image(
    size_t plane) const {
  // Ends the process for a plane of 4 or more before the array is indexed.
  CHECK(plane < kMaxPlanes);
  return scoped_shared_images_[plane];
}

void Picture::set_scoped_shared_image(base::scoped_refptr<ScopedSharedImage> image, size_t plane) {
  CHECK(plane < kMaxPlanes);
  // Drops this picture's hold on the previous image, which can run that image's destruction
  // closure during this call. Null empties the slot.
  scoped_shared_images_[plane] = std::move(image);
}

}  // namespace media
