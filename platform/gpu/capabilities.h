#ifndef PLATFORM_GPU_CAPABILITIES_H_
#define PLATFORM_GPU_CAPABILITIES_H_

#include <cstdint>

#include "platform/gfx/surface_origin.h"

namespace gpu {

// What a GPU context and its surface can do, as the context reports it at creation.
struct Capabilities {
  int max_samples = 0;
  int max_vertex_attribs = 0;
  int max_texture_size = 0;
  int num_stencil_bits = 0;
  int num_surface_buffers = 2;

  bool discard_framebuffer = false;
  bool sync_query = false;
  bool blend_equation_advanced = false;
  bool blend_equation_advanced_coherent = false;
  bool occlusion_query = false;
  bool timer_queries = false;
  bool swap_buffers_with_bounds = false;
  bool post_sub_buffer = false;
  bool commit_overlay_planes = false;
  bool empty_swap_allowed = false;

  bool texture_format_bgra8888 = false;
  bool texture_usage = false;
  bool texture_storage = false;
  // Non-power-of-two textures with mipmaps.
  bool texture_npot = false;
  bool texture_storage_bgra8888 = false;
  // The context takes an RGBX internal format for texture storage.
  bool rgbx_internal_format = false;
  bool avoid_stencil_buffers = false;
  // Images kept as 2-D textures can be sampled through external (EGL image) views.
  bool egl_image_external = false;
  // The GL draws on the CPU (llvmpipe and the like): its shaders cost CPU time, and work that
  // the CPU does better without them may skip them.
  bool software_rasterizer = false;

  gfx::SurfaceOrigin surface_origin = gfx::SurfaceOrigin::kBottomLeft;
  bool dc_layers = false;
  bool gpu_vsync = false;
  bool surfaceless = false;
  bool gpu_fence = false;
  bool use_gpu_fences_for_overlay_planes = false;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_CAPABILITIES_H_
