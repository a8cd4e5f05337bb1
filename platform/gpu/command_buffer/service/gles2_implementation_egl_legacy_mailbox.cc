// Legacy mailboxes: a texture that another context produced under a name. Its pixels are kept
// in memory, so consuming it makes a texture of this context and fills it once.

#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/scoped_plain_pixel_store.h"
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"

namespace gpu::gles2 {

GLuint GLES2ImplementationEGL::ConsumeLegacyMailbox(const Mailbox& mailbox) {
  if (!legacy_mailboxes_) return 0;
  const base::scoped_refptr<TextureBase> texture = legacy_mailboxes_->ConsumeTexture(mailbox);
  MemoryImage* image = texture ? texture->GetLevelImage() : nullptr;
  if (!image || texture->target() != GL_TEXTURE_2D) return 0;
  // The client's unpack settings (and its bound unpack buffer) neither change nor apply.
  ScopedPlainPixelStore unpack(ScopedPlainPixelStore::Direction::kUnpack);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const bool copied = image->CopyTexImage(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  if (!copied) {
    glDeleteTextures(1, &id);
    return 0;
  }
  return id;
}

}  // namespace gpu::gles2
