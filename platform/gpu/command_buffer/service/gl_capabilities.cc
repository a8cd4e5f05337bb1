/*
 * Fills a Capabilities record from GL's integer limits, the context's extension and version data,
 * the surface's own answers and the GL_RENDERER string. The raw GL queries go to whatever context
 * is current on the calling thread, while the extension checks go to the context passed in, so the
 * two must be the same one, current on the surface passed in. The renderer string is matched
 * against known names of CPU rasterisers.
 */
#include "platform/gpu/command_buffer/service/gl_capabilities.h"

#include <string_view>

#include "platform/gl/gl_bindings.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_external_texture.h"
#include "platform/gl/gl_fence.h"
#include "platform/gl/gl_surface.h"

namespace gpu {
namespace {

// Starts from 0 because GL leaves the output untouched when it refuses a query, so a refused limit
// reads as 0.
int GetInteger(GLenum pname) {
  GLint value = 0;
  glGetIntegerv(pname, &value);
  return value;
}

}  // namespace

bool IsSoftwareRasterizerName(const char* renderer) {
  if (!renderer) return false;
  const std::string_view name(renderer);
  // Mesa's llvmpipe and softpipe, and its classic swrast.
  for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    // Matched anywhere in the string, since drivers put more text around the name: "Mesa X11
    // Software Rasterizer" matches on its last two words.
    if (name.find(cpu) != std::string_view::npos) return true;
  }
  return false;
}

Capabilities CollectGLCapabilities(const gl::GLContext& context, gl::GLSurface& surface) {
  Capabilities caps;
  caps.max_samples = GetInteger(GL_MAX_SAMPLES);
  caps.max_vertex_attribs = GetInteger(GL_MAX_VERTEX_ATTRIBS);
  caps.max_texture_size = GetInteger(GL_MAX_TEXTURE_SIZE);
  caps.num_surface_buffers = surface.GetBufferCount();
  // Stencil bits belong to the surface's default framebuffer, which has to be bound to be asked; a
  // surfaceless context has none, so there the field keeps the value Capabilities gives it.
  if (!surface.IsSurfaceless()) {
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &caps.num_stencil_bits);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }

  caps.discard_framebuffer = context.HasExtension("GL_EXT_discard_framebuffer");
  // Commands-completed queries are fences, which every context here has.
  caps.sync_query = true;
  caps.blend_equation_advanced = context.HasExtension("GL_KHR_blend_equation_advanced");
  caps.blend_equation_advanced_coherent =
      context.HasExtension("GL_KHR_blend_equation_advanced_coherent");
  // GLES has any-samples-passed only; a samples-passed count needs desktop GL.
  caps.occlusion_query = context.HasExtension("GL_ARB_occlusion_query");
  caps.timer_queries = context.HasExtension("GL_EXT_disjoint_timer_query");

  caps.swap_buffers_with_bounds = false;
  caps.post_sub_buffer = surface.SupportsPostSubBuffer();
  caps.commit_overlay_planes = surface.SupportsCommitOverlayPlanes();
  caps.empty_swap_allowed = false;

  caps.texture_format_bgra8888 = context.HasExtension("GL_EXT_texture_format_BGRA8888");
  caps.texture_usage = context.HasExtension("GL_ANGLE_texture_usage");
  const gl::GLVersionInfo* version = context.GetVersionInfo();
  // GLES 3.0 has texture storage and full non-power-of-two textures in its core, so such a driver
  // need not list the extensions. Without version info the extensions alone decide.
  const bool es3 = version && version->IsAtLeastGLES(3, 0);
  caps.texture_storage = es3 || context.HasExtension("GL_EXT_texture_storage");
  caps.texture_npot = es3 || context.HasExtension("GL_OES_texture_npot");
  // BGRA8 storage needs the storage extension's BGRA form; core GLES 3 storage has none.
  caps.texture_storage_bgra8888 =
      context.HasExtension("GL_EXT_texture_storage") && caps.texture_format_bgra8888;
  caps.rgbx_internal_format = false;
  caps.avoid_stencil_buffers = false;
  caps.egl_image_external = !gl::ExternalTexture::MissingExtension();
  caps.software_rasterizer =
      IsSoftwareRasterizerName(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  caps.surface_origin = surface.GetOrigin();
  caps.dc_layers = surface.SupportsDCLayers();
  caps.gpu_vsync = surface.SupportsGpuVSync();
  caps.surfaceless = surface.IsSurfaceless();
  caps.gpu_fence = gl::GLFence::IsGpuFenceSupported();
  caps.use_gpu_fences_for_overlay_planes = false;
  return caps;
}

}  // namespace gpu
