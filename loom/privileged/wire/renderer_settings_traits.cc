/*
 * Copies renderer and debug settings from their wire views into the native structs and turns
 * overlay strategies into text. The Read functions are the receiving half of the traits, whose
 * getters in the header supply the sending half. Both assign field by field into a struct the
 * caller owns and report success unconditionally. The stream operator goes through the string
 * function, so the two give the same text.
 */
#include "loom/privileged/wire/renderer_settings_traits.h"

namespace loom::wire {

std::string OverlayStrategyToString(OverlayStrategy strategy) {
  // The switch has no default, so a compiler that checks enum switches can point out a newly added
  // strategy. A value that matches no case leaves the switch and reaches the numeric text below,
  // as 4 does.
  switch (strategy) {
    case OverlayStrategy::kFullscreen:
      return "kFullscreen";
    case OverlayStrategy::kSingleOnTop:
      return "kSingleOnTop";
    case OverlayStrategy::kUnderlay:
      return "kUnderlay";
    case OverlayStrategy::kUnderlayKelp:
      return "kUnderlayKelp";
  }
  return "Unknown OverlayStrategy value: " + std::to_string(static_cast<int32_t>(strategy));
}

std::ostream& operator<<(std::ostream& stream, OverlayStrategy strategy) {
  return stream << OverlayStrategyToString(strategy);
}

}  // namespace loom::wire

namespace weft {

// Overwrites the twelve fields one by one. A field added to the struct needs a line here as well
// as a getter, or the output silently keeps its earlier value.
bool StructTraits<loom::wire::RendererSettingsDataView, loom::RendererSettings>::Read(
    loom::wire::RendererSettingsDataView data, loom::RendererSettings* output) {
  output->apply_simple_frame_rate_throttling = data.apply_simple_frame_rate_throttling();
  output->allow_antialiasing = data.allow_antialiasing();
  output->force_antialiasing = data.force_antialiasing();
  output->force_blending_with_shaders = data.force_blending_with_shaders();
  output->highp_threshold_min = data.highp_threshold_min();
  output->partial_swap_enabled = data.partial_swap_enabled();
  output->release_overlay_resources_after_gpu_query =
      data.release_overlay_resources_after_gpu_query();
  output->should_clear_root_render_pass = data.should_clear_root_render_pass();
  output->slow_down_compositing_scale_factor = data.slow_down_compositing_scale_factor();
  output->use_skia_renderer = data.use_skia_renderer();
  output->auto_resize_output_surface = data.auto_resize_output_surface();
  output->requires_alpha_channel = data.requires_alpha_channel();
  return true;
}

// The five flags come from separate bits, so no combination conflicts with another and there is
// nothing to check before returning true.
bool StructTraits<loom::wire::DebugRendererSettingsDataView, loom::DebugRendererSettings>::Read(
    loom::wire::DebugRendererSettingsDataView data, loom::DebugRendererSettings* output) {
  output->tint_composited_content = data.tint_composited_content();
  output->tint_composited_content_modulate = data.tint_composited_content_modulate();
  output->show_overdraw_feedback = data.show_overdraw_feedback();
  output->show_dc_layer_debug_borders = data.show_dc_layer_debug_borders();
  output->show_aggregated_damage = data.show_aggregated_damage();
  return true;
}

}  // namespace weft
