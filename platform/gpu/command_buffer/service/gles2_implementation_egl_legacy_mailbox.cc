// Legacy mailboxes: a texture that another context produced under a name. Its pixels are kept
// in memory, so consuming it makes a texture of this context and fills it once.

#include <array>
#include <cstddef>

#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/memory_image.h"

namespace gpu::gles2 {

namespace {

// The unpack state an upload reads, kept aside while the texture is filled so that the
// client's own settings (and its bound unpack buffer) neither change nor apply.
class ScopedPlainUnpack {
 public:
  ScopedPlainUnpack() {
    for (size_t i = 0; i < kParameters.size(); ++i) glGetIntegerv(kParameters[i], &saved_[i]);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer_);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (size_t i = 0; i < kParameters.size(); ++i) glPixelStorei(kParameters[i], kDefaults[i]);
  }
  ScopedPlainUnpack(const ScopedPlainUnpack&) = delete;
  ScopedPlainUnpack& operator=(const ScopedPlainUnpack&) = delete;
  ~ScopedPlainUnpack() {
    for (size_t i = 0; i < kParameters.size(); ++i) glPixelStorei(kParameters[i], saved_[i]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(buffer_));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
  }

 private:
  static constexpr std::array<GLenum, 4> kParameters = {
      GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
  static constexpr std::array<GLint, 4> kDefaults = {4, 0, 0, 0};
  std::array<GLint, 4> saved_{};
  GLint buffer_ = 0;
  GLint texture_ = 0;
};

}  // namespace

GLuint GLES2ImplementationEGL::ConsumeLegacyMailbox(const Mailbox& mailbox) {
  if (!legacy_mailboxes_) return 0;
  const base::scoped_refptr<TextureBase> texture = legacy_mailboxes_->ConsumeTexture(mailbox);
  MemoryImage* image = texture ? texture->GetLevelImage() : nullptr;
  if (!image || texture->target() != GL_TEXTURE_2D) return 0;
  ScopedPlainUnpack unpack;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (!image->CopyTexImage(GL_TEXTURE_2D)) {
    glDeleteTextures(1, &id);
    return 0;
  }
  return id;
}

}  // namespace gpu::gles2
