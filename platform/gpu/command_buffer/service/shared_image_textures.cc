#include "platform/gpu/command_buffer/service/shared_image_textures.h"

#include <utility>

#include "platform/gl/gl_external_texture.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"

namespace gpu::gles2 {

struct SharedImageTextures::Texture {
  // Declared first so that an open access ends before its representation goes.
  std::unique_ptr<SharedImageRepresentationGLTexture> representation;
  std::unique_ptr<SharedImageRepresentationGLTexture::ScopedAccess> access;
  // What binding the texture as an external texture binds, made on first use.
  std::unique_ptr<gl::ExternalTexture> external_view;
};

SharedImageTextures::SharedImageTextures(SharedImageRepresentationFactory* factory)
    : factory_(factory) {}

SharedImageTextures::~SharedImageTextures() = default;

GLuint SharedImageTextures::Create(const Mailbox& mailbox) {
  auto texture = std::make_unique<Texture>();
  if (factory_) texture->representation = factory_->ProduceGLTexture(mailbox);
  if (!texture->representation) return 0;
  // The representation makes its texture when it is first filled; a read opened and closed
  // at once makes it, with the image's pixels, so that the client has its name.
  GLuint id = 0;
  if (auto probe =
          texture->representation->BeginScopedAccess(GL_SHARED_IMAGE_ACCESS_MODE_READ_TALVENOR)) {
    id = probe->texture_id();
  }
  if (id) textures_[id] = std::move(texture);
  return id;
}

void SharedImageTextures::BeginAccess(GLuint texture, GLenum mode) {
  auto it = textures_.find(texture);
  if (it == textures_.end() || it->second->access) return;
  it->second->access = it->second->representation->BeginScopedAccess(mode);
}

void SharedImageTextures::EndAccess(GLuint texture) {
  auto it = textures_.find(texture);
  if (it != textures_.end()) it->second->access.reset();
}

GLuint SharedImageTextures::TextureToBind(GLenum target, GLuint texture) {
  auto it = target == GL_TEXTURE_EXTERNAL_OES ? textures_.find(texture) : textures_.end();
  if (it == textures_.end()) return texture;
  // A shared image's texture is 2-D, which GL does not take as an external texture: its
  // external view stands in, or nothing when none can be made.
  Texture& image = *it->second;
  if (!image.external_view) image.external_view = gl::ExternalTexture::FromTexture2D(texture);
  return image.external_view ? image.external_view->id() : 0;
}

bool SharedImageTextures::Forget(GLuint texture) { return textures_.erase(texture); }

void SharedImageTextures::Clear() { textures_.clear(); }

}  // namespace gpu::gles2
