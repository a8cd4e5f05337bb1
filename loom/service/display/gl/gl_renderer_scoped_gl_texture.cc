/*
 * Owns one GL texture name at a time. Construction generates the name, binds it and sets its
 * filters and wraps. Moving hands the name over and zeroes the source, so an id of 0 marks an
 * owner with nothing to delete. Destruction and move assignment both release through Free.
 */
#include "loom/service/display/gl/gl_renderer_scoped_gl_texture.h"

#include <utility>

#include "platform/frame/context/context_provider.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

ScopedGLTexture::ScopedGLTexture(ContextProvider* context_provider, uint32_t target)
    : context_provider_(context_provider) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->GenTextures(1, &id_);
  gl->BindTexture(target, id_);
  gl->TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

ScopedGLTexture::ScopedGLTexture(ScopedGLTexture&& other) noexcept
    : context_provider_(other.context_provider_), id_(std::exchange(other.id_, 0)) {}

ScopedGLTexture& ScopedGLTexture::operator=(ScopedGLTexture&& other) noexcept {
  if (this == &other) return *this;
  // The texture held so far has to go while context_provider_ still names the context that made
  // it, so this comes before the overwrite.
  Free();
  context_provider_ = other.context_provider_;
  id_ = std::exchange(other.id_, 0);
  return *this;
}

ScopedGLTexture::~ScopedGLTexture() { Free(); }

void ScopedGLTexture::Free() {
  if (!id_) return;
  context_provider_->ContextGL()->DeleteTextures(1, &id_);
  id_ = 0;
}

}  // namespace loom
