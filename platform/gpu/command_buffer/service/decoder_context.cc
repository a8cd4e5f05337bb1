/*
 * Gives GPU-side code access to one GL context and the textures reachable from it. Client textures
 * are looked up in the share group, while abstract textures are made here and hold a weak pointer
 * back, so that they can make the context current when they are deleted. Once the context is
 * marked lost, MakeCurrent fails for good and the paths that need GL stop there.
 */
#include "platform/gpu/command_buffer/service/decoder_context.h"

#include <utility>

#include "platform/gl/gl_bindings.h"

namespace gpu {

DecoderContext::DecoderContext(base::scoped_refptr<gl::GLContext> context,
                               base::scoped_refptr<gl::GLSurface> surface,
                               base::scoped_refptr<gles2::ContextGroup> group,
                               bool is_passthrough)
    : context_(std::move(context)),
      surface_(std::move(surface)),
      group_(std::move(group)),
      is_passthrough_(is_passthrough) {}

DecoderContext::~DecoderContext() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Comes first so that abstract textures outliving this object find a null context and do not
  // call into it half destroyed.
  weak_factory_.InvalidateWeakPtrs();
  // The group's last context deletes the group's textures while it can.
  if (group_ && group_->HasOneRef()) group_->texture_manager()->Destroy(MakeCurrent());
}

bool DecoderContext::MakeCurrent() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The lost flag is never cleared, whereas a failed switch below does not set it, so a later call
  // may still succeed.
  if (context_lost_ || !context_) return false;
  if (context_->IsCurrent(surface_.get())) return true;
  return context_->MakeCurrent(surface_.get());
}

void DecoderContext::MarkContextLost() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  context_lost_ = true;
}

TextureBase* DecoderContext::GetTextureBase(uint32_t client_id) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A context without a group has no client ids to look up.
  if (!group_) return nullptr;
  gles2::TextureRef* ref = group_->texture_manager()->GetTexture(client_id);
  return ref ? ref->texture() : nullptr;
}

bool DecoderContext::BindImage(uint32_t client_texture_id, uint32_t texture_target,
                               gl::GLImage* image, bool can_bind_to_sampler) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TextureBase* texture = GetTextureBase(client_texture_id);
  // Each check comes before the texture is touched, so a refused call leaves it as it was.
  if (!texture || texture->target() != texture_target || !image) return false;
  // Images are drawn from memory on this platform: a bound image is read as the level's image.
  texture->SetLevelImage(nullptr, can_bind_to_sampler ? TextureBase::ImageState::kBound
                                                      : TextureBase::ImageState::kCopied);
  return true;
}

std::unique_ptr<gles2::AbstractTexture> DecoderContext::CreateAbstractTexture(
    uint32_t target, uint32_t internal_format, int width, int height, int /*depth*/, int border,
    uint32_t format, uint32_t type) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!MakeCurrent()) return nullptr;
  GLuint service_id = 0;
  glGenTextures(1, &service_id);
  // The name stays 0 when GL could not generate one.
  if (service_id == 0) return nullptr;
  glBindTexture(target, service_id);
  // GL's default minifying filter expects mipmaps; with only level 0 defined, the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // An empty size allocates no storage, yet the texture is still returned with that size recorded.
  // With storage, the null data pointer leaves the pixels undefined.
  if (width > 0 && height > 0) {
    glTexImage2D(target, 0, static_cast<GLint>(internal_format), width, height, border, format,
                 type, nullptr);
  }
  // Leaves the target unbound, so callers cannot count on an earlier binding surviving this call.
  glBindTexture(target, 0);
  auto texture = base::MakeRefCounted<gles2::Texture>(service_id, target);
  texture->SetLevelInfo(gfx::Size(width, height));
  texture->SetLevelFormat(internal_format);
  return std::make_unique<gles2::AbstractTexture>(weak_factory_.GetWeakPtr(), std::move(texture));
}

bool DecoderContext::supports_texture_rectangle() const {
  return context_ && (context_->HasExtension("GL_ARB_texture_rectangle") ||
                      context_->HasExtension("GL_ANGLE_texture_rectangle"));
}

}  // namespace gpu
