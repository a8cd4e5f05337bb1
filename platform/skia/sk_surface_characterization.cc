#include "platform/skia/sk_surface_characterization.h"

#include "platform/skia/gr_context_thread_safe_proxy.h"

SkSurfaceCharacterization::SkSurfaceCharacterization() = default;
SkSurfaceCharacterization::SkSurfaceCharacterization(const SkSurfaceCharacterization&) = default;
SkSurfaceCharacterization& SkSurfaceCharacterization::operator=(const SkSurfaceCharacterization&) =
    default;
SkSurfaceCharacterization::~SkSurfaceCharacterization() = default;

bool operator==(const SkSurfaceCharacterization& a, const SkSurfaceCharacterization& b) {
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
