#ifndef PLATFORM_FRAME_SETTINGS_RENDERER_SETTINGS_H_
#define PLATFORM_FRAME_SETTINGS_RENDERER_SETTINGS_H_

namespace loom {

// How a display renders, chosen by the browser when it creates a root frame sink.
struct RendererSettings {
  friend bool operator==(const RendererSettings&, const RendererSettings&) = default;

  // Carried on the wire, in wire order.
  bool apply_simple_frame_rate_throttling = false;
  bool allow_antialiasing = true;
  bool force_antialiasing = false;
  bool force_blending_with_shaders = false;
  int highp_threshold_min = 0;
  bool partial_swap_enabled = false;
  bool release_overlay_resources_after_gpu_query = false;
  bool should_clear_root_render_pass = true;
  int slow_down_compositing_scale_factor = 1;
  bool use_skia_renderer = true;
  bool auto_resize_output_surface = true;
  bool requires_alpha_channel = false;

  // Set by the embedder only.
  // Most rects the occluder region of overdraw removal may hold.
  int occluder_rect_limit = 50;
  // Rect count at which splitting a partly hidden quad is abandoned.
  int split_rect_limit = 4;
  // Device pixels a split must save to be worth it.
  int min_split_fragments = 128 * 128;
  // Render-pass textures keep the pass's exact size instead of rounding up (pixel tests).
  bool keep_exact_texture_sizes = false;
  // Passes holding a single quad are still drawn through their own texture.
  bool disable_render_pass_bypassing = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_SETTINGS_RENDERER_SETTINGS_H_
