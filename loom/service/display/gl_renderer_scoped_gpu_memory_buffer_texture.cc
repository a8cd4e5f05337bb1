/*
 * Allocates a GL texture over scanout storage and ties its lifetime to one C++ object.
 * Construction picks the texture target from the context's capabilities, creates the image and
 * tags it with its colour space. A nonzero gl_id_ is the mark of ownership: moves hand it over and
 * zero the source, and Free() does nothing once it is zero.
 */
#include "loom/service/display/gl_renderer_scoped_gpu_memory_buffer_texture.h"

#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/common/gpu_memory_buffer_support.h"

namespace loom {
namespace {

// The usage that asks for storage the display hardware can scan out.
constexpr GLenum kScanoutImageUsage = 0x6000;

}  // namespace

ScopedGpuMemoryBufferTexture::ScopedGpuMemoryBufferTexture() = default;

ScopedGpuMemoryBufferTexture::ScopedGpuMemoryBufferTexture(ContextProvider* context_provider,
                                                           const gfx::Size& size,
                                                           const gfx::ColorSpace& color_space)
    : context_provider_(context_provider), size_(size), color_space_(color_space) {
  gpu::gles2::GLES2Interface* gl = context_provider_->ContextGL();
  const gpu::Capabilities& caps = context_provider_->ContextCapabilities();
  gl->GenTextures(1, &gl_id_);
  // The target follows the capabilities and need not be GL_TEXTURE_2D, so later binds have to use
  // target(). The format asked about here must match the one allocated below.
  target_ = gpu::GetBufferTextureTarget(gfx::BufferUsage::SCANOUT, BufferFormat(RGBA_8888), caps);
  gl->BindTexture(target_, gl_id_);
  gl->TexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->TexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->TexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->TexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl->TexStorage2DImageTALVENOR(target_, TextureStorageFormat(RGBA_8888, caps.rgbx_internal_format),
                                kScanoutImageUsage, size_.width(), size_.height());
  // An invalid colour space is still kept in color_space_, but no metadata is sent for it.
  if (color_space_.IsValid()) gl->SetColorSpaceMetadataTALVENOR(gl_id_, &color_space_);
  gl->BindTexture(target_, 0);
}

ScopedGpuMemoryBufferTexture::ScopedGpuMemoryBufferTexture(ScopedGpuMemoryBufferTexture&& other)
    : context_provider_(other.context_provider_),
      gl_id_(other.gl_id_),
      target_(other.target_),
      size_(other.size_),
      color_space_(other.color_space_) {
  other.gl_id_ = 0;
}

ScopedGpuMemoryBufferTexture& ScopedGpuMemoryBufferTexture::operator=(
    ScopedGpuMemoryBufferTexture&& other) {
  if (this == &other) return *this;
  // Free() needs the old context_provider_ and gl_id_, so it runs before they are overwritten;
  // otherwise the old texture would leak.
  Free();
  context_provider_ = other.context_provider_;
  gl_id_ = other.gl_id_;
  target_ = other.target_;
  size_ = other.size_;
  color_space_ = other.color_space_;
  other.gl_id_ = 0;
  return *this;
}

ScopedGpuMemoryBufferTexture::~ScopedGpuMemoryBufferTexture() { Free(); }

void ScopedGpuMemoryBufferTexture::Free() {
  if (!gl_id_) return;
  context_provider_->ContextGL()->DeleteTextures(1, &gl_id_);
  gl_id_ = 0;
}

}  // namespace loom
