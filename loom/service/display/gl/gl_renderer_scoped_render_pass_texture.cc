/*
 * Allocates the texture behind a render pass and keeps track of whether its mipmaps match its
 * contents. The constructor relies on ScopedGLTexture leaving the new name bound, then picks
 * immutable or plain storage by the context's capabilities. After drawing, the caller marks the
 * mipmaps stale, and the next BindForSampling rebuilds them.
 */
#include "loom/service/display/gl/gl_renderer_scoped_render_pass_texture.h"

#include <algorithm>
#include <cmath>

#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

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
    : texture_(context_provider, GL_TEXTURE_2D),
      size_(size),
      format_(format),
      mipmap_(mipmap),
      color_space_(color_space) {
  gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
  const gpu::Capabilities& caps = context_provider->ContextCapabilities();
  // The hint tells the driver how to allocate, so it has to be set before the storage is.
  if (caps.texture_usage) {
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_USAGE_ANGLE, GL_FRAMEBUFFER_ATTACHMENT_ANGLE);
  }
  if (caps.texture_storage) {
    GLint levels = 1;
    // Immutable storage cannot gain levels later, so a full chain is reserved now: for 256x100,
    // floor(log2(256)) = 8 levels above the base, 9 in all.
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

ScopedRenderPassTexture::ScopedRenderPassTexture(ScopedRenderPassTexture&& other) noexcept =
    default;

ScopedRenderPassTexture& ScopedRenderPassTexture::operator=(
    ScopedRenderPassTexture&& other) noexcept = default;

ScopedRenderPassTexture::~ScopedRenderPassTexture() = default;

// The state starts at kNoMipmaps even when mipmap_ is set, so until set_mipmap_state changes it
// this only binds.
void ScopedRenderPassTexture::BindForSampling() {
  gpu::gles2::GLES2Interface* gl = texture_.context_provider()->ContextGL();
  gl->BindTexture(GL_TEXTURE_2D, texture_.id());
  if (mipmap_state_ == kMipmapsStale) {
    gl->GenerateMipmap(GL_TEXTURE_2D);
    mipmap_state_ = kMipmapsValid;
  }
  // A second test rather than an else, so that mipmaps generated just above also get the trilinear
  // filter.
  if (mipmap_state_ == kMipmapsValid) {
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  }
}

}  // namespace loom
