/*
 * Creates, copies and compares descriptions of GPU surfaces. The context's proxy checks a
 * requested description and fills in the private fields only when it is sound; otherwise the
 * caller gets the default, invalid value. Equality then decides whether two descriptions name the
 * same context and the same kind of surface.
 */
#include "platform/skia/sk_surface_characterization.h"

#include "platform/skia/gpu/color_type_formats.h"
#include "platform/skia/gr_context_thread_safe_proxy.h"

// These are defaulted here and not in the header, which only forward-declares the proxy: copying
// or destroying the sk_sp member needs the complete type.
SkSurfaceCharacterization::SkSurfaceCharacterization() = default;
SkSurfaceCharacterization::SkSurfaceCharacterization(const SkSurfaceCharacterization&) = default;
SkSurfaceCharacterization& SkSurfaceCharacterization::operator=(const SkSurfaceCharacterization&) =
    default;
SkSurfaceCharacterization::~SkSurfaceCharacterization() = default;

bool operator==(const SkSurfaceCharacterization& a, const SkSurfaceCharacterization& b) {
  // Two invalid values are equal whatever their other fields hold, and an invalid one never equals
  // a valid one.
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  return a.proxy_ == b.proxy_ && a.cache_max_resource_bytes_ == b.cache_max_resource_bytes_ &&
         a.image_info_ == b.image_info_ && a.backend_format_ == b.backend_format_ &&
         a.origin_ == b.origin_ && a.sample_count_ == b.sample_count_ &&
         a.mipmapped_ == b.mipmapped_ && a.uses_gl_fbo0_ == b.uses_gl_fbo0_ &&
         a.textureable_ == b.textureable_ && a.protected_ == b.protected_ &&
         a.vk_rt_supports_input_attachment_ == b.vk_rt_supports_input_attachment_ &&
         a.for_vulkan_secondary_command_buffer_ == b.for_vulkan_secondary_command_buffer_ &&
         a.props_ == b.props_;
}

// Defined with the characterizations, so that the proxy stands below them.
SkSurfaceCharacterization GrContextThreadSafeProxy::createCharacterization(
    size_t cache_max_resource_bytes, const SkImageInfo& info, const GrBackendFormat& backend_format,
    int sample_count, GrSurfaceOrigin origin, const SkSurfaceProps& props, bool is_mip_mapped,
    bool will_use_gl_fbo0, bool is_textureable, GrProtected is_protected,
    bool vk_rt_supports_input_attachment, bool for_vulkan_secondary_command_buffer) {
  SkSurfaceCharacterization result;
  // An FBO 0 target can be neither textureable nor mipmapped, and mipmaps need a textureable
  // surface. Each failure returns the same untouched default, without saying which condition
  // failed.
  if (abandoned() || info.width() <= 0 || info.height() <= 0 ||
      info.width() > max_render_target_size_ || info.height() > max_render_target_size_ ||
      !backend_format.isValid() || !skia_gpu::FormatHolds(backend_format, info.colorType()) ||
      sample_count < 1 || (will_use_gl_fbo0 && (is_textureable || is_mip_mapped)) ||
      (is_mip_mapped && !is_textureable)) {
    return result;
  }
  // Setting the proxy is what makes isValid() true, so it must stay behind the checks. sk_ref_sp
  // adds a reference, since this object is already owned elsewhere.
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
