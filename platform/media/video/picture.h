/*
 * Describes decoder output as two records linked by number: picture buffers carry an id and the
 * textures to fill, and pictures name the buffer that holds a result and the bitstream buffer it
 * came from. A picture has no pointer to its picture buffer, so whoever receives it must look the
 * id up and keep the buffer for as long as it is needed. Shared images are the exception, as they
 * travel with the picture and are kept alive by it.
 */
#ifndef PLATFORM_MEDIA_VIDEO_PICTURE_H_
#define PLATFORM_MEDIA_VIDEO_PICTURE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/mailbox_holder.h"
#include "platform/media/base/video_types.h"

namespace media {

// A set of textures a hardware decoder decodes into, one per plane.
class LOOM_PLATFORM_EXPORT PictureBuffer {
 public:
  using TextureIds = std::vector<uint32_t>;

  // For buffers whose planes share one size; the other constructor takes a size for each plane.
  PictureBuffer(int32_t id, const gfx::Size& size, const TextureIds& client_texture_ids,
                const TextureIds& service_texture_ids, uint32_t texture_target,
                VideoPixelFormat pixel_format);
  // `texture_sizes` is indexed by plane. It may be shorter than the id lists, in which case the
  // remaining planes report `size`.
  PictureBuffer(int32_t id, const gfx::Size& size, const std::vector<gfx::Size>& texture_sizes,
                const TextureIds& client_texture_ids, const TextureIds& service_texture_ids,
                uint32_t texture_target, VideoPixelFormat pixel_format);
  PictureBuffer(const PictureBuffer&);
  PictureBuffer& operator=(const PictureBuffer&);
  ~PictureBuffer();

  int32_t id() const { return id_; }
  const gfx::Size& size() const { return size_; }
  // The size of `plane`'s texture: the buffer's size when no plane sizes were given.
  gfx::Size texture_size(size_t plane) const;
  // Both id lists are returned by reference into this object, so copy them if they must outlive
  // it.
  const TextureIds& client_texture_ids() const { return client_texture_ids_; }
  const TextureIds& service_texture_ids() const { return service_texture_ids_; }
  uint32_t texture_target() const { return texture_target_; }
  VideoPixelFormat pixel_format() const { return pixel_format_; }

 private:
  // There is no default constructor, so the members without initialisers are set from the
  // constructor's arguments.
  int32_t id_;
  gfx::Size size_;
  // Empty when no plane sizes were given; read it through texture_size, which handles the missing
  // entries.
  std::vector<gfx::Size> texture_sizes_;
  TextureIds client_texture_ids_;
  TextureIds service_texture_ids_;
  uint32_t texture_target_;
  VideoPixelFormat pixel_format_;
};

// A decoded picture: which picture buffer holds it, which bitstream buffer it came from, and
// how to show it.
class LOOM_PLATFORM_EXPORT Picture {
 public:
  // Sets the number of shared image slots, so valid planes are 0 to 3. The getter and the setter
  // both CHECK this.
  static constexpr size_t kMaxPlanes = 4;

  // A shared image a decoder made for one plane of a picture; destroyed (through the callback
  // given) when the last holder lets go.
  class ScopedSharedImage : public base::RefCountedThreadSafe<ScopedSharedImage> {
   public:
    // The closure runs at most once, from the destructor, and may be null when there is nothing to
    // clean up.
    ScopedSharedImage(const gpu::Mailbox& mailbox, uint32_t texture_target,
                      base::OnceClosure destruction_closure);
    // A copy would have a lifetime of its own, apart from the reference count; holders share one
    // object through scoped_refptr instead.
    ScopedSharedImage(const ScopedSharedImage&) = delete;
    ScopedSharedImage& operator=(const ScopedSharedImage&) = delete;

    const gpu::MailboxHolder& GetMailboxHolder() const { return mailbox_holder_; }

   private:
    // With a private destructor, the reference counting base needs this friendship to delete the
    // object. It also keeps outside code from deleting it directly or putting it on the stack.
    friend class base::RefCountedThreadSafe<ScopedSharedImage>;
    ~ScopedSharedImage();

    gpu::MailboxHolder mailbox_holder_;
    base::OnceClosure destruction_closure_;
  };

  // Takes what describes one decode result. The other flags start false and the image slots null
  // until their setters are called.
  Picture(int32_t picture_buffer_id, int32_t bitstream_buffer_id, const gfx::Rect& visible_rect,
          const gfx::ColorSpace& color_space, bool allow_overlay);
  Picture(const Picture&);
  Picture& operator=(const Picture&);
  ~Picture();

  int32_t picture_buffer_id() const { return picture_buffer_id_; }
  int32_t bitstream_buffer_id() const { return bitstream_buffer_id_; }
  // Changes the source buffer's id alone, so a picture can be renumbered without being rebuilt.
  void set_bitstream_buffer_id(int32_t id) { bitstream_buffer_id_ = id; }
  const gfx::Rect& visible_rect() const { return visible_rect_; }
  const gfx::ColorSpace& color_space() const { return color_space_; }
  bool allow_overlay() const { return allow_overlay_; }
  bool read_lock_fences_enabled() const { return read_lock_fences_enabled_; }
  void set_read_lock_fences_enabled(bool enabled) { read_lock_fences_enabled_ = enabled; }
  bool size_changed() const { return size_changed_; }
  void set_size_changed(bool changed) { size_changed_ = changed; }
  // The picture sits in a surface texture rather than an ordinary one.
  bool texture_owner() const { return texture_owner_; }
  void set_texture_owner(bool texture_owner) { texture_owner_ = texture_owner; }
  bool wants_promotion_hint() const { return wants_promotion_hint_; }
  void set_wants_promotion_hint(bool wants) { wants_promotion_hint_ = wants; }

  // Null when the plane has no image. The reference is to the slot itself, so copy the
  // scoped_refptr to keep the image after the slot is replaced or the picture is gone.
  const base::scoped_refptr<ScopedSharedImage>& scoped_shared_image(size_t plane) const;
  void set_scoped_shared_image(base::scoped_refptr<ScopedSharedImage> image, size_t plane);

 private:
  int32_t picture_buffer_id_;
  int32_t bitstream_buffer_id_;
  gfx::Rect visible_rect_;
  gfx::ColorSpace color_space_;
  bool allow_overlay_;
  bool read_lock_fences_enabled_ = false;
  bool size_changed_ = false;
  bool texture_owner_ = false;
  bool wants_promotion_hint_ = false;
  // Each copy of the picture adds a reference to the images set here, so an image lasts until the
  // last copy is gone or has its slot replaced.
  std::array<base::scoped_refptr<ScopedSharedImage>, kMaxPlanes> scoped_shared_images_;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_VIDEO_PICTURE_H_
