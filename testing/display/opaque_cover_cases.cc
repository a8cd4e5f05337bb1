/*
 * Lists named ways of placing a red quad, each a function that adds it to a child pass or to the
 * root pass given by the caller. Some keep the quad fully opaque and vary its edges; others change
 * its opacity, alpha, corners or blend mode, or add a backdrop filter.
 */
#include "testing/display/opaque_cover_cases.h"

#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/transform.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

gfx::Transform translate(float x, float y) { return gfx::Transform::MakeTranslation(x, y); }

// A quad sees its state as const, so the cast is what lets a case alter it after the quad is
// added.
SharedQuadState* state_of(const DrawQuad* quad) {
  return const_cast<SharedQuadState*>(quad->shared_quad_state);
}

}  // namespace

std::vector<OpaqueCoverCase> OpaqueCoverCases() {
  // The cases below capture these transforms by value, because they run after this function has
  // returned.
  gfx::Transform third = translate(5, 5);
  third.Scale(1.0f / 3, 1.0f / 3);
  gfx::Transform half = translate(20.25f, 3.5f);
  half.Scale(0.5f, 0.75f);
  gfx::Transform quarter_turn = translate(150.5f, 10.25f);
  quarter_turn.Rotate(90);
  gfx::Transform slanted = translate(60.5f, 10.25f);
  slanted.Rotate(30);
  return {
      {"on whole pixels",
       [](auto*, auto* root) {
         AddSolidQuad(root, {10, 10, 100, 80}, {}, SK_ColorRED);
       }},
      {"between pixels",
       [=](auto*, auto* root) {
         AddSolidQuad(root, {0, 0, 100, 80}, {translate(10.3f, 20.6f)}, SK_ColorRED);
       }},
      {"scaled by a third",
       [=](auto*, auto* root) {
         // Right and bottom edges fall at 5 + 301 / 3 = 105.33 and 5 + 241 / 3 = 85.33.
         AddSolidQuad(root, {0, 0, 301, 241}, {third}, SK_ColorRED);
       }},
      {"scaled unevenly between pixels",
       [=](auto*, auto* root) {
         // Covers x 20.75 to 170.25 and y 4.25 to 140, so only the bottom edge meets a pixel
         // boundary.
         AddSolidQuad(root, {1, 1, 299, 181}, {half}, SK_ColorRED);
       }},
      {"turned a quarter",
       [=](auto*, auto* root) {
         // The turn sends (x, y) to (-y, x), so the quad covers x 70.5 to 150.5 and y 10.25 to
         // 110.25.
         AddSolidQuad(root, {0, 0, 100, 80}, {quarter_turn}, SK_ColorRED);
       }},
      {"turned 30 degrees",
       [=](auto*, auto* root) {
         AddSolidQuad(root, {0, 0, 120, 90}, {slanted}, SK_ColorRED);
       }},
      {"clipped",
       [](auto*, auto* root) {
         AddSolidQuad(root, {10, 10, 150, 120}, {.clip_rect = gfx::Rect(30, 25, 90, 60)},
                      SK_ColorRED);
       }},
      {"partly visible",
       [](auto*, auto* root) {
         AddSolidQuad(root, {10, 10, 150, 120}, {}, SK_ColorRED)->visible_rect = {40, 10, 120, 70};
       }},
      {"with rounded corners",
       [=](auto*, auto* root) {
         state_of(AddSolidQuad(root, {10, 10, 150, 120}, {}, SK_ColorRED))->mask_filter_info =
             gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(10, 10, 150, 120), 30));
       }},
      {"at an opacity of 0.99",
       [=](auto*, auto* root) {
         state_of(AddSolidQuad(root, {10, 10, 150, 120}, {}, SK_ColorRED))->opacity = 0.99f;
       }},
      {"of alpha 254",
       [](auto*, auto* root) {
         // The state's opacity is left alone; the translucency is in the colour's own alpha, 0xFE.
         AddSolidQuad(root, {10, 10, 150, 120}, {}, 0xFEFF0000);
       }},
      {"multiplied",
       [=](auto*, auto* root) {
         state_of(AddSolidQuad(root, {10, 10, 150, 120}, {}, SK_ColorRED))->blend_mode =
             SkBlendMode::kMultiply;
       }},
      {"in a pass the root shows",
       [=](auto* child, auto*) {
         AddSolidQuad(child, {0, 0, 90, 70}, {translate(10.5f, 7.5f)}, SK_ColorRED);
       }},
      {"over a backdrop blur",
       [](auto* child, auto* root) {
         // The child gets a filter but no quad here; the red goes into the root.
         child->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(6.0f));
         AddSolidQuad(root, {100, 0, 140, 160}, {}, SK_ColorRED);
       }},
  };
}

}  // namespace loom
