#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_GL_TEXTURE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_GL_TEXTURE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gl/gl_context.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"

namespace gpu {

// Gives the image to a GL context as a 2-D texture of that context, in the memory's own BGRA
// order where the context takes it (RGBA8 elsewhere): filled from the image's memory when an
// access opens and the memory changed since the last fill and, for a read-write access, copied
// back into it when the access ends. Accessed with one GL context current, the same for the
// whole life of the representation; its texture is read back and deleted in that context
// whatever context is current then.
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
  // Makes the texture and its storage, once.
  void MakeTexture();
  // Fills the texture with the image's pixels unless it holds them already.
  void Upload();
  // Copies the texture's pixels back into the image; false when the texture cannot be read.
  [[nodiscard]] bool ReadBack();
  void EndWrite();

  // The context current when the texture was made, which `texture_id_` names it in.
  base::scoped_refptr<gl::GLContext> context_;
  uint32_t texture_id_ = 0;
  // GL_BGRA_EXT or GL_RGBA: the texture's format, which uploads use too.
  uint32_t texture_format_ = 0;
  // The backing's content version the texture holds; 0 for none.
  uint64_t uploaded_version_ = 0;
  // Reused for conversions between the memory's order and GL_RGBA.
  std::vector<uint8_t> rgba_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_GL_TEXTURE_H_
