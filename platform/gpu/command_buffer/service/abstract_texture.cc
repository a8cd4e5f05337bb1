/*
 * Ties a GL texture name to the lifetime of its owner, as far as the decoder context allows.
 */
#include "platform/gpu/command_buffer/service/abstract_texture.h"

#include <utility>

#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"

namespace gpu::gles2 {

AbstractTexture::AbstractTexture(base::WeakPtr<DecoderContext> context,
                                 base::scoped_refptr<Texture> texture)
    : context_(std::move(context)), texture_(std::move(texture)) {}

AbstractTexture::~AbstractTexture() {
  if (context_ && context_->MakeCurrent()) {
    const GLuint service_id = texture_->service_id();
    glDeleteTextures(1, &service_id);
    return;
  }
  // Without a current context the name cannot be deleted, so the texture is only told of the loss.
  texture_->MarkContextLost();
}

}  // namespace gpu::gles2
