/*
 * Builds a fixed frame of four passes and tells which pixels near its one rotated quad are too
 * uncertain to compare. The helpers append a quad together with a shared state of its own, and the
 * builder lays out the passes so that the ones shown by the root come before it. Within a pass,
 * quads are listed from front to back. The rotated quad's constants serve both the builder and the
 * edge test, so the two stay in step when the quad is moved or turned.
 */
#include "testing/display/golden_frame.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

// The rotated quad: a square of this side centred here, turned by this angle.
constexpr float kRotatedCentreX = 48;
constexpr float kRotatedCentreY = 16;
constexpr float kRotatedSide = 16;
constexpr float kRotatedDegrees = 30;

// `rect` is both the layer's rect and its visible part. Contents count as opaque only at full
// opacity, so callers must pass opaque colours or textures.
SharedQuadState* AddSceneState(AggregatedRenderPass* pass, const gfx::Rect& rect, float opacity,
                               const gfx::Transform& transform = gfx::Transform(),
                               std::optional<gfx::Rect> clip = std::nullopt) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), clip, opacity >= 1.0f, opacity,
                SkBlendMode::kSrcOver, 0);
  return state;
}

void AddSolid(AggregatedRenderPass* pass, const gfx::Rect& rect, SkColor color, float opacity,
              const gfx::Transform& transform = gfx::Transform(),
              std::optional<gfx::Rect> clip = std::nullopt) {
  // Blending follows the opacity alone; a translucent `color` at opacity 1 would be drawn without
  // it.
  auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  quad->SetAll(AddSceneState(pass, rect, opacity, transform, clip), rect, rect,
               /*needs_blending=*/opacity < 1.0f, color, false);
}

// Shows pass `pass_id` of `rect`'s size, moved by `transform`.
void AddPassQuad(AggregatedRenderPass* pass, const gfx::Rect& rect, uint64_t pass_id,
                 const gfx::Transform& transform) {
  auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  quad->SetAll(AddSceneState(pass, rect, 1.0f, transform), rect, rect, true,
               AggregatedRenderPassId::FromUnsafeValue(pass_id), kInvalidResourceId, gfx::RectF(),
               gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect), false, 1.0f,
               true);
}

}  // namespace

void BuildGoldenFrame(AggregatedRenderPassList* passes, ResourceId texture) {
  constexpr SkColor kGrey = 0xFF808080;
  constexpr SkColor kRed = SK_ColorRED;
  constexpr SkColor kYellow = SkColorSetARGB(255, 255, 255, 0);
  constexpr SkColor kGreen = SK_ColorGREEN;
  // The passes are appended as 1, 3, 4 and then 2: a pass must precede the one that shows it, and
  // the ids need not rise.
  constexpr SkColor kCyan = SkColorSetARGB(255, 0, 255, 255);
  // A child pass holding the texture, shown at (36, 36) with opacity 0.75.
  AggregatedRenderPass* child = AddRenderPass(passes, 1, gfx::Rect(16, 16), gfx::Rect(16, 16));
  const float vertex_opacity[4] = {1, 1, 1, 1};
  auto* texture_quad = child->CreateAndAppendDrawQuad<TextureDrawQuad>();
  texture_quad->SetNew(AddSceneState(child, gfx::Rect(16, 16), 1.0f), gfx::Rect(16, 16),
                       gfx::Rect(16, 16), false, texture, true, gfx::PointF(), gfx::PointF(1, 1),
                       SK_ColorTRANSPARENT, vertex_opacity, false, false, false,
                       gfx::ProtectedVideoType::kClear);

  // A red pass shown inverted, and an empty pass that inverts what lies behind it.
  AggregatedRenderPass* filtered = AddRenderPass(passes, 3, gfx::Rect(8, 8), gfx::Rect(8, 8));
  AddSolid(filtered, gfx::Rect(8, 8), kRed, 1.0f);
  filtered->filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));
  AggregatedRenderPass* backdrop = AddRenderPass(passes, 4, gfx::Rect(24, 8), gfx::Rect(24, 8));
  backdrop->backdrop_filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));

  AggregatedRenderPass* root =
      AddRenderPass(passes, 2, gfx::Rect(kGoldenFrameSize, kGoldenFrameSize),
                    gfx::Rect(kGoldenFrameSize, kGoldenFrameSize));
  // The last call acts on a point first: the quad's centre (8, 8) goes to (0, 0), stays there
  // through the turn, and ends at (48, 16). Without the last translation the quad would turn about
  // its corner.
  gfx::Transform rotation;
  rotation.Translate(kRotatedCentreX, kRotatedCentreY);
  rotation.Rotate(kRotatedDegrees);
  rotation.Translate(-kRotatedSide / 2, -kRotatedSide / 2);
  AddSolid(root, gfx::Rect(16, 16), kGreen, 1.0f, rotation);
  // The clip leaves only x 10 to 20 and y 40 to 50 of the quad. Unclipped it would reach x 28 and
  // cover part of the rounded quad, which lies behind it from x 22.
  AddSolid(root, gfx::Rect(4, 36, 24, 24), kYellow, 0.5f, gfx::Transform(),
           gfx::Rect(10, 40, 10, 10));
  gfx::Transform child_offset;
  child_offset.Translate(36, 36);
  // Written out because AddPassQuad fixes the opacity at 1. At 0.75 over the grey, the texture's
  // red half comes to about (223, 32, 32).
  auto* pass_quad = root->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  pass_quad->SetAll(AddSceneState(root, gfx::Rect(16, 16), 0.75f, child_offset), gfx::Rect(16, 16),
                    gfx::Rect(16, 16), true, AggregatedRenderPassId::FromUnsafeValue(1),
                    kInvalidResourceId, gfx::RectF(), gfx::Size(), gfx::Vector2dF(1, 1),
                    gfx::PointF(), gfx::RectF(0, 0, 16, 16), false, 1.0f, true);
  AddSolid(root, gfx::Rect(8, 8, 24, 24), kRed, 0.5f);
  // The inverted red shows as cyan at x 54 to 62, y 32 to 40.
  AddPassQuad(root, gfx::Rect(8, 8), 3, gfx::Transform::MakeTranslation(54, 32));
  AddPassQuad(root, gfx::Rect(24, 8), 4, gfx::Transform::MakeTranslation(36, 54));
  const gfx::Rect rounded_rect(22, 36, 12, 24);
  SharedQuadState* rounded = AddSceneState(root, rounded_rect, 1.0f);
  // The mask goes in after the state is filled, since AddSceneState sets an empty one. A radius of
  // 6 is half the width of 12, so both ends are half circles.
  rounded->mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(rounded_rect), 6));
  auto* rounded_quad = root->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  rounded_quad->SetNew(rounded, rounded_rect, rounded_rect, kCyan, false);
  // Last in the list and so behind everything else; the translucent quads and the backdrop filter
  // get their background from it.
  AddSolid(root, gfx::Rect(kGoldenFrameSize, kGoldenFrameSize), kGrey, 1.0f);
}

bool IsOnGoldenFrameRotatedEdge(int x, int y) {
  const float radians = kRotatedDegrees * 3.14159265f / 180.0f;
  const float dx = x + 0.5f - kRotatedCentreX;
  const float dy = y + 0.5f - kRotatedCentreY;
  const float u = std::abs(dx * std::cos(radians) + dy * std::sin(radians));
  const float v = std::abs(-dx * std::sin(radians) + dy * std::cos(radians));
  return std::abs(std::max(u, v) - kRotatedSide / 2) < 1.0f;
}

}  // namespace loom
