#ifndef PLATFORM_FRAME_SETTINGS_DEBUG_RENDERER_SETTINGS_H_
#define PLATFORM_FRAME_SETTINGS_DEBUG_RENDERER_SETTINGS_H_

namespace loom {

// Debug decorations the browser may switch on at any time; displays read them at each use.
struct DebugRendererSettings {
  friend bool operator==(const DebugRendererSettings&, const DebugRendererSettings&) = default;

  bool tint_composited_content = false;
  bool tint_composited_content_modulate = false;
  bool show_overdraw_feedback = false;
  bool show_dc_layer_debug_borders = false;
  bool show_aggregated_damage = false;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_SETTINGS_DEBUG_RENDERER_SETTINGS_H_
