/*
 * Implements what the quad kinds have in common: setting the shared fields, deciding on blending,
 * and tracing. AsValueInto writes the common fields first and then calls the kind's ExtendValue.
 */
#include "platform/frame/quads/draw_quad.h"

#include "platform/base/trace_event/traced_value.h"
#include "platform/frame/quads/shared_quad_state.h"

namespace loom {

// Leaves resources alone, so a kind that draws from resources fills them itself.
void DrawQuad::SetAll(const SharedQuadState* shared_quad_state, Material material,
                      const gfx::Rect& rect, const gfx::Rect& visible_rect, bool needs_blending) {
  this->shared_quad_state = shared_quad_state;
  this->material = material;
  this->rect = rect;
  this->visible_rect = visible_rect;
  this->needs_blending = needs_blending;
}

bool DrawQuad::ShouldDrawWithBlending() const {
  // The shared state is read only when needs_blending is false, and must then be set. An opaque
  // quad under opacity 0.5 blends; with opacity 1, kSrcOver and no mask it does not.
  return needs_blending || shared_quad_state->opacity < 1.0f ||
         shared_quad_state->blend_mode != SkBlendMode::kSrcOver ||
         !shared_quad_state->mask_filter_info.IsEmpty();
}

void DrawQuad::AsValueInto(base::trace_event::TracedValue* value) const {
  value->SetString("material", DrawQuadMaterialToString(material));
  value->SetString("content_space_rect", rect.ToString());
  value->SetString("visible_rect", visible_rect.ToString());
  value->SetBoolean("needs_blending", needs_blending);
  value->BeginArray("resources");
  // Iteration stops at count, so unused slots are not traced.
  for (ResourceId id : resources) value->AppendInteger(id.GetUnsafeValue());
  value->EndArray();
  ExtendValue(value);
}

const char* DrawQuadMaterialToString(DrawQuad::Material material) {
  // There is no default case, which lets compilers warn when a new material is not handled. A
  // value outside the enumerators falls through to "Unknown".
  switch (material) {
    case DrawQuad::Material::kInvalid:
      return "kInvalid";
    case DrawQuad::Material::kDebugBorder:
      return "kDebugBorder";
    case DrawQuad::Material::kPictureContent:
      return "kPictureContent";
    case DrawQuad::Material::kCompositorRenderPass:
      return "kCompositorRenderPass";
    case DrawQuad::Material::kAggregatedRenderPass:
      return "kAggregatedRenderPass";
    case DrawQuad::Material::kSolidColor:
      return "kSolidColor";
    case DrawQuad::Material::kSharedElement:
      return "kSharedElement";
    case DrawQuad::Material::kStreamVideoContent:
      return "kStreamVideoContent";
    case DrawQuad::Material::kSurfaceContent:
      return "kSurfaceContent";
    case DrawQuad::Material::kTextureContent:
      return "kTextureContent";
    case DrawQuad::Material::kTiledContent:
      return "kTiledContent";
    case DrawQuad::Material::kYuvVideoContent:
      return "kYuvVideoContent";
    case DrawQuad::Material::kVideoHole:
      return "kVideoHole";
  }
  return "Unknown";
}

}  // namespace loom
