/*
 * Connects the native renderer settings and debug settings with their wire forms, and declares the
 * text form of overlay strategies. In each traits struct the static getters, named after the wire
 * fields, supply the values to be written, and Read fills a native struct from a received view.
 * The two directions must cover the same fields, or a setting would be lost on the way.
 */
#ifndef LOOM_PRIVILEGED_WIRE_RENDERER_SETTINGS_TRAITS_H_
#define LOOM_PRIVILEGED_WIRE_RENDERER_SETTINGS_TRAITS_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "loom/privileged/wire/renderer_settings.weft-shared.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"

namespace loom::wire {

// The strategy's name, or "Unknown OverlayStrategy value: <value>"; also its trace value.
std::string OverlayStrategyToString(OverlayStrategy strategy);
// Declared in the enum's own namespace so that argument-dependent lookup finds it wherever a
// strategy is streamed.
std::ostream& operator<<(std::ostream& stream, OverlayStrategy strategy);

}  // namespace loom::wire

namespace weft {

// Every bit pattern is a setting; neither reader refuses anything.
template <>
struct StructTraits<loom::wire::RendererSettingsDataView, loom::RendererSettings> {
  using S = loom::RendererSettings;
  // Like the getters after it, this returns one field by value from a struct it only borrows;
  // nothing is converted or cached.
  static bool apply_simple_frame_rate_throttling(const S& s) {
    return s.apply_simple_frame_rate_throttling;
  }
  static bool allow_antialiasing(const S& s) { return s.allow_antialiasing; }
  static bool force_antialiasing(const S& s) { return s.force_antialiasing; }
  static bool force_blending_with_shaders(const S& s) { return s.force_blending_with_shaders; }
  // Signed and passed on without a range check, so a negative threshold such as -7 arrives as -7.
  static int32_t highp_threshold_min(const S& s) { return s.highp_threshold_min; }
  static bool partial_swap_enabled(const S& s) { return s.partial_swap_enabled; }
  static bool release_overlay_resources_after_gpu_query(const S& s) {
    return s.release_overlay_resources_after_gpu_query;
  }
  static bool should_clear_root_render_pass(const S& s) { return s.should_clear_root_render_pass; }
  // Passed on unclamped as well; 0 and negative values travel as they are.
  static int32_t slow_down_compositing_scale_factor(const S& s) {
    return s.slow_down_compositing_scale_factor;
  }
  static bool use_skia_renderer(const S& s) { return s.use_skia_renderer; }
  static bool auto_resize_output_surface(const S& s) { return s.auto_resize_output_surface; }
  static bool requires_alpha_channel(const S& s) { return s.requires_alpha_channel; }
  static bool Read(loom::wire::RendererSettingsDataView data, S* output);
};

// The five flags share one byte, in this order from the lowest bit: 1, 2, 4, 8 and 16. The upper
// three bits of that byte belong to no field.
template <>
struct StructTraits<loom::wire::DebugRendererSettingsDataView, loom::DebugRendererSettings> {
  using S = loom::DebugRendererSettings;
  static bool tint_composited_content(const S& s) { return s.tint_composited_content; }
  static bool tint_composited_content_modulate(const S& s) {
    return s.tint_composited_content_modulate;
  }
  static bool show_overdraw_feedback(const S& s) { return s.show_overdraw_feedback; }
  static bool show_dc_layer_debug_borders(const S& s) { return s.show_dc_layer_debug_borders; }
  static bool show_aggregated_damage(const S& s) { return s.show_aggregated_damage; }
  static bool Read(loom::wire::DebugRendererSettingsDataView data, S* output);
};

}  // namespace weft

#endif  // LOOM_PRIVILEGED_WIRE_RENDERER_SETTINGS_TRAITS_H_
