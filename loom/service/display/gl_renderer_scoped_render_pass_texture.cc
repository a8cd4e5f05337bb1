/*
 * Creates 2D textures that render passes are drawn into and later sampled from, optionally with
 * mipmaps. The constructor allocates storage but no contents, and BindForSampling() builds the
 * smaller levels only when mipmap_state_ says they are stale. Ownership rests on gl_id_: a
 * moved-from or default object holds zero, and Free() then returns before touching the provider.
 */
#include "loom/service/display/gl_renderer_scoped_render_pass_texture.h"

#include <algorithm>
#include <cmath>

#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

// Serves the TexImage2D path, where sized formats are not used. Formats without a case of their
// own fall back to 8-bit RGBA.
RenderPassUnsizedFormat GetRenderPassUnsizedFormat(ResourceFormat format) {
  switch (format) {
    case BGRA_8888:
      return {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE};
    case RGBA_F16:
      return {GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES};
    default:
      return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
  }
}

ScopedRenderPassTexture::ScopedRenderPassTexture() = default;

ScopedRenderPassTexture::ScopedRenderPassTexture(ContextProvider* context_provider,
                                                 const gfx::Size& size, ResourceFormat format,
                                                 const gfx::ColorSpace& color_space, bool mipmap)
    : context_provider_(context_provider),
      size_(size),
      mipmap_(mipmap),
      color_space_(color_space) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  const gpu::Capabilities& caps = context_provider_->ContextCapabilities();
  gl->GenTextures(1, &gl_id_);
  gl->BindTexture(GL_TEXTURE_2D, gl_id_);
  // GL's default minification filter expects mipmaps, so a texture with a single level would be
  // incomplete without this.
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The usage hint has to be set before the storage is allocated to have an effect on it.
  if (caps.texture_usage) {
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_USAGE_ANGLE, GL_FRAMEBUFFER_ATTACHMENT_ANGLE);
  }
  if (caps.texture_storage) {
    GLint levels = 1;
    // TexStorage2DEXT fixes the level count for good, so the whole chain is reserved here. A 1000
    // x 600 texture has floor(log2(1000)) = 9, giving 10 levels, from 1000 x 600 down to 1 x 1.
    if (caps.texture_npot && mipmap_) {
      levels += static_cast<GLint>(std::floor(std::log2(std::max(size_.width(), size_.height()))));
    }
    gl->TexStorage2DEXT(GL_TEXTURE_2D, levels,
                        TextureStorageFormat(format, caps.rgbx_internal_format), size_.width(),
                        size_.height());
  } else {
    const RenderPassUnsizedFormat unsized = GetRenderPassUnsizedFormat(format);
    gl->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(unsized.internal_format), size_.width(),
                   size_.height(), 0, unsized.data_format, unsized.data_type, nullptr);
  }
}

ScopedRenderPassTexture::ScopedRenderPassTexture(ScopedRenderPassTexture&& other)
    : context_provider_(other.context_provider_),
      gl_id_(other.gl_id_),
      size_(other.size_),
      mipmap_(other.mipmap_),
      color_space_(other.color_space_),
      mipmap_state_(other.mipmap_state_) {
  other.gl_id_ = 0;
}

ScopedRenderPassTexture& ScopedRenderPassTexture::operator=(ScopedRenderPassTexture&& other) {
  if (this == &other) return *this;
  Free();
  context_provider_ = other.context_provider_;
  gl_id_ = other.gl_id_;
  size_ = other.size_;
  mipmap_ = other.mipmap_;
  color_space_ = other.color_space_;
  // The state travels with the id because the levels and the filter belong to the GL texture.
  mipmap_state_ = other.mipmap_state_;
  other.gl_id_ = 0;
  return *this;
}

ScopedRenderPassTexture::~ScopedRenderPassTexture() { Free(); }

void ScopedRenderPassTexture::BindForSampling() {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  gl->BindTexture(GL_TEXTURE_2D, gl_id_);
  // Stale levels are rebuilt once and then count as valid, so the next check also switches to
  // trilinear filtering. In other states the filter is left as it was.
  if (mipmap_state_ == kMipmapsStale) {
    gl->GenerateMipmap(GL_TEXTURE_2D);
    mipmap_state_ = kMipmapsValid;
  }
  if (mipmap_state_ == kMipmapsValid) {
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  }
}

void ScopedRenderPassTexture::Free() {
  if (!gl_id_) return;
  context_provider_->ContextGL()->DeleteTextures(1, &gl_id_);
  gl_id_ = 0;
}

}  // namespace loom
