/*
 * Allocates a texture with scanout storage and optionally tags it with a colour space. The wrapped
 * ScopedGLTexture creates and binds the name, and the constructor body then gives the bound
 * texture its storage. Deletion and moves are left to that member.
 */
#include "loom/service/display/gl/gl_renderer_scoped_gpu_memory_buffer_texture.h"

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

// target_ is declared before texture_, so it is already set when texture_ is constructed with it.
ScopedGpuMemoryBufferTexture::ScopedGpuMemoryBufferTexture(ContextProvider* context_provider,
                                                           const gfx::Size& size,
                                                           const gfx::ColorSpace& color_space)
    : target_(gpu::GetBufferTextureTarget(gfx::BufferUsage::SCANOUT, BufferFormat(RGBA_8888),
                                          context_provider->ContextCapabilities())),
      texture_(context_provider, target_),
      size_(size),
      color_space_(color_space) {
  gpu::gles2::GLES2Interface* gl = context_provider->ContextGL();
  const gpu::Capabilities& caps = context_provider->ContextCapabilities();
  // Acts on whatever is bound to target_, which is the texture that texture_'s constructor left
  // bound. No other bind to that target may come in between.
  gl->TexStorage2DImageTALVENOR(target_, TextureStorageFormat(RGBA_8888, caps.rgbx_internal_format),
                                kScanoutImageUsage, size_.width(), size_.height());
  if (color_space_.IsValid()) gl->SetColorSpaceMetadataTALVENOR(texture_.id(), &color_space_);
  gl->BindTexture(target_, 0);
}

// The memberwise move zeroes the source's texture id but only copies target_, so id() shows that a
// source is empty and target() does not.
ScopedGpuMemoryBufferTexture::ScopedGpuMemoryBufferTexture(
    ScopedGpuMemoryBufferTexture&& other) noexcept = default;

ScopedGpuMemoryBufferTexture& ScopedGpuMemoryBufferTexture::operator=(
    ScopedGpuMemoryBufferTexture&& other) noexcept = default;

ScopedGpuMemoryBufferTexture::~ScopedGpuMemoryBufferTexture() = default;

}  // namespace loom
