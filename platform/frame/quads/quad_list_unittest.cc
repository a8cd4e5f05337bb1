#include "platform/frame/quads/quad_list.h"

#include <gtest/gtest.h>

#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"

namespace loom {
namespace {

TEST(QuadListTest, InsertCopyBeforeDrawQuadCopiesTheKind) {
  SharedQuadState state;
  QuadList list;
  list.AllocateAndConstruct<SolidColorDrawQuad>()->SetNew(
      &state, gfx::Rect(0, 0, 1, 1), gfx::Rect(0, 0, 1, 1), SK_ColorBLACK, false);
  auto* texture = list.AllocateAndConstruct<TextureDrawQuad>();
  const float opacity[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  texture->SetNew(&state, gfx::Rect(0, 0, 8, 8), gfx::Rect(1, 1, 6, 6), true,
                  ResourceId::FromUnsafeValue(3), true, {}, {1, 1}, SK_ColorTRANSPARENT, opacity,
                  true, false, false, gfx::ProtectedVideoType::kClear);
  texture->damage_rect = gfx::Rect(2, 2, 1, 1);
  list.AllocateAndConstruct<SolidColorDrawQuad>();

  auto original = list.InsertCopyBeforeDrawQuad(list.IteratorAt(1), 2);

  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(original.index(), 3u);
  EXPECT_EQ(*original, texture);
  for (size_t i = 1; i <= 2; ++i) {
    const DrawQuad* copy = list.ElementAt(i);
    ASSERT_EQ(copy->material, DrawQuad::Material::kTextureContent);
    EXPECT_NE(copy, texture);
    const auto* copied = TextureDrawQuad::MaterialCast(copy);
    EXPECT_EQ(copied->visible_rect, texture->visible_rect);
    EXPECT_EQ(copied->resource_id(), texture->resource_id());
    EXPECT_EQ(copied->vertex_opacity[3], 0.4f);
    EXPECT_EQ(copied->damage_rect, texture->damage_rect);
    EXPECT_EQ(copied->shared_quad_state, &state);
  }
  EXPECT_EQ(list.front()->material, DrawQuad::Material::kSolidColor);
  EXPECT_EQ(list.back()->material, DrawQuad::Material::kSolidColor);
}

}  // namespace
}  // namespace loom
