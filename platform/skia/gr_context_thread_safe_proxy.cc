#include "platform/skia/gr_context_thread_safe_proxy.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "platform/skia/gpu/texture_store.h"

namespace {

// The GL format a colour type is stored in; 0 when it has none here.
GrGLenum GLFormatFor(SkColorType color_type) {
  switch (color_type) {
    case kRGBA_8888_SkColorType:
      return GL_RGBA8_OES;
    case kRGB_888x_SkColorType:
      return GL_RGB8_OES;
    case kBGRA_8888_SkColorType:
      return GL_BGRA8_EXT;
    case kRGB_565_SkColorType:
      return GL_RGB565;
    case kRGBA_F16_SkColorType:
      return GL_RGBA16F_EXT;
    case kAlpha_8_SkColorType:
      return GL_R8_EXT;
    case kR8G8_unorm_SkColorType:
      return GL_RG8_EXT;
    case kRGBA_1010102_SkColorType:
      return GL_RGB10_A2_EXT;
    default:
      return 0;
  }
}

bool FormatHolds(const GrBackendFormat& format, SkColorType color_type) {
  GrGLFormat gl = format.asGLFormat();
  switch (color_type) {
    case kRGBA_8888_SkColorType:
      return gl == GrGLFormat::kRGBA8;
    case kRGB_888x_SkColorType:
      return gl == GrGLFormat::kRGB8 || gl == GrGLFormat::kRGBA8 || gl == GrGLFormat::kRGBX8;
    case kBGRA_8888_SkColorType:
      return gl == GrGLFormat::kBGRA8 || gl == GrGLFormat::kRGBA8;
    default:
      return format.asGLFormatEnum() == GLFormatFor(color_type) && gl != GrGLFormat::kUnknown;
  }
}

}  // namespace

GrContextThreadSafeProxy::GrContextThreadSafeProxy(const GrContextOptions& options,
                                                   int max_render_target_size)
    : options_(options),
      max_render_target_size_(max_render_target_size),
      textures_(sk_make_sp<skia_gpu::TextureStore>()) {}

GrContextThreadSafeProxy::~GrContextThreadSafeProxy() = default;

SkSurfaceCharacterization GrContextThreadSafeProxy::createCharacterization(
    size_t cache_max_resource_bytes, const SkImageInfo& info, const GrBackendFormat& backend_format,
    int sample_count, GrSurfaceOrigin origin, const SkSurfaceProps& props, bool is_mip_mapped,
    bool will_use_gl_fbo0, bool is_textureable, GrProtected is_protected,
    bool vk_rt_supports_input_attachment, bool for_vulkan_secondary_command_buffer) {
  SkSurfaceCharacterization result;
  if (abandoned() || info.width() <= 0 || info.height() <= 0 ||
      info.width() > max_render_target_size_ || info.height() > max_render_target_size_ ||
      !backend_format.isValid() || !FormatHolds(backend_format, info.colorType()) ||
      sample_count < 1 || (will_use_gl_fbo0 && (is_textureable || is_mip_mapped)) ||
      (is_mip_mapped && !is_textureable)) {
    return result;
  }
  result.proxy_ = sk_ref_sp(this);
  result.cache_max_resource_bytes_ = cache_max_resource_bytes;
  result.image_info_ = info;
  result.backend_format_ = backend_format;
  result.origin_ = origin;
  result.sample_count_ = sample_count;
  result.mipmapped_ = is_mip_mapped;
  result.uses_gl_fbo0_ = will_use_gl_fbo0;
  result.textureable_ = is_textureable;
  result.protected_ = is_protected;
  result.vk_rt_supports_input_attachment_ = vk_rt_supports_input_attachment;
  result.for_vulkan_secondary_command_buffer_ = for_vulkan_secondary_command_buffer;
  result.props_ = props;
  return result;
}

GrBackendFormat GrContextThreadSafeProxy::defaultBackendFormat(SkColorType color_type,
                                                               GrRenderable renderable) const {
  GrGLenum format = GLFormatFor(color_type);
  if (!format) return GrBackendFormat();
  return GrBackendFormat::MakeGL(format, GL_TEXTURE_2D);
}
