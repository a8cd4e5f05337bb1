#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_TEXTURES_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_TEXTURES_H_

#include <memory>
#include <unordered_map>

#include "platform/gl/gl_bindings.h"
#include "platform/gpu/mailbox.h"

namespace gpu {
class SharedImageRepresentationFactory;
}  // namespace gpu

namespace gpu::gles2 {

// The shared images a GL stream that runs its commands as they are issued has opened: each is
// a texture of the stream's context, filled from the image's memory and written back to it
// while an access is open. Lives on the stream's sequence, with its context current there.
class SharedImageTextures {
 public:
  // Images come from `factory` (may be null: then none can be opened), which outlives this.
  explicit SharedImageTextures(SharedImageRepresentationFactory* factory);
  SharedImageTextures(const SharedImageTextures&) = delete;
  SharedImageTextures& operator=(const SharedImageTextures&) = delete;
  ~SharedImageTextures();

  // The texture id handed to the client for the shared image `mailbox`, which is the
  // representation's own texture; 0 when it cannot be opened.
  GLuint Create(const Mailbox& mailbox);
  // Like GL with a texture that is not a shared image, or one already open: nothing happens.
  void BeginAccess(GLuint texture, GLenum mode);
  void EndAccess(GLuint texture);
  // What binding `texture` to `target` binds.
  GLuint TextureToBind(GLenum target, GLuint texture);
  // Forgets `texture`; true when it was a shared image's, whose representation deletes it.
  bool Forget(GLuint texture);
  // Closes every image; with the images' context current.
  void Clear();

 private:
  struct Texture;

  SharedImageRepresentationFactory* const factory_;
  // By the texture id handed to the client.
  std::unordered_map<GLuint, std::unique_ptr<Texture>> textures_;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_TEXTURES_H_
