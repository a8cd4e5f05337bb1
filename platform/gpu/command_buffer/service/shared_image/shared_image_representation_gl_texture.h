#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_GL_TEXTURE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_GL_TEXTURE_H_

#include <cstdint>
#include <memory>

#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"

namespace gpu {

// Gives the image to a GL context as a 2-D RGBA8 texture of that context: filled from the
// image's memory when an access opens and, for a read-write access, copied back into it when
// the access ends. Used with one GL context current, the same for the whole life of the
// representation (its texture is deleted in it).
class SharedImageRepresentationGLTexture : public SharedImageRepresentation {
 public:
  // Access modes, as the command-buffer enums give them.
  static constexpr uint32_t kReadAccessMode = 0x8AF6;
  static constexpr uint32_t kReadWriteAccessMode = 0x8AF7;

  class ScopedAccess {
   public:
    ScopedAccess(SharedImageRepresentationGLTexture* representation, bool write);
    ScopedAccess(const ScopedAccess&) = delete;
    ScopedAccess& operator=(const ScopedAccess&) = delete;
    ~ScopedAccess();

    uint32_t texture_id() const { return representation_->texture_id_; }

   private:
    SharedImageRepresentationGLTexture* const representation_;
    const bool write_;
  };

  using SharedImageRepresentation::SharedImageRepresentation;
  ~SharedImageRepresentationGLTexture() override;

  // Null when no GL context is current, the mode is unknown, or the access rules refuse it.
  std::unique_ptr<ScopedAccess> BeginScopedAccess(uint32_t mode);

 private:
  // Fills the texture with the image's pixels, making it first.
  void Upload();
  // Copies the texture's pixels back into the image.
  void ReadBack();

  uint32_t texture_id_ = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_GL_TEXTURE_H_
