/*
 * Checks that quads copied through a plain DrawQuad come out as complete copies of their real
 * kind. One test inserts copies in the middle of a list, one appends a copy of each kind with
 * another state and other resources, and one watches a reference count while copies are made and
 * destroyed.
 */
#include "platform/frame/quads/quad_list.h"

#include <gtest/gtest.h>

#include "platform/cc/paint/display_item_list.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"

namespace loom {
namespace {

TEST(QuadListTest, InsertCopyBeforeDrawQuadCopiesTheKind) {
  SharedQuadState state;
  QuadList list;
  list.AllocateAndConstruct<SolidColorDrawQuad>()->SetNew(
      &state, gfx::Rect(0, 0, 1, 1), gfx::Rect(0, 0, 1, 1), SK_ColorBLACK, false);
  // The texture quad sits between two solid ones, so the checks on front and back can show that
  // its neighbours kept their places.
  auto* texture = list.AllocateAndConstruct<TextureDrawQuad>();
  const float opacity[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  texture->SetNew(&state, gfx::Rect(0, 0, 8, 8), gfx::Rect(1, 1, 6, 6), true,
                  ResourceId::FromUnsafeValue(3), true, {}, {1, 1}, SK_ColorTRANSPARENT, opacity,
                  true, false, false, gfx::ProtectedVideoType::kClear);
  // Not an argument of SetNew, so it reaches the copies only if the whole object is copied.
  texture->damage_rect = gfx::Rect(2, 2, 1, 1);
  list.AllocateAndConstruct<SolidColorDrawQuad>();

  auto original = list.InsertCopyBeforeDrawQuad(list.IteratorAt(1), 2);

  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(original.index(), 3u);
  // The original has moved from index 1 to 3 in the list, yet its address is unchanged.
  EXPECT_EQ(*original, texture);
  for (size_t i = 1; i <= 2; ++i) {
    const DrawQuad* copy = list.ElementAt(i);
    ASSERT_EQ(copy->material, DrawQuad::Material::kTextureContent);
    EXPECT_NE(copy, texture);
    const auto* copied = TextureDrawQuad::MaterialCast(copy);
    EXPECT_EQ(copied->visible_rect, texture->visible_rect);
    EXPECT_EQ(copied->resource_id(), texture->resource_id());
    // This field belongs to TextureDrawQuad, so a copy of the base part alone would lose it.
    EXPECT_EQ(copied->vertex_opacity[3], 0.4f);
    EXPECT_EQ(copied->damage_rect, texture->damage_rect);
    EXPECT_EQ(copied->shared_quad_state, &state);
  }
  EXPECT_EQ(list.front()->material, DrawQuad::Material::kSolidColor);
  EXPECT_EQ(list.back()->material, DrawQuad::Material::kSolidColor);
}

TEST(QuadListTest, AppendCopyOfEveryKindTakesTheStateAndResourcesGiven) {
  SharedQuadState source_state;
  SharedQuadState copy_state;
  DrawQuad::Resources resources;
  resources.count = 2;
  resources.ids[0] = ResourceId::FromUnsafeValue(7);
  resources.ids[1] = ResourceId::FromUnsafeValue(8);
  QuadList source;
  QuadList copies;
  for (int value = 1; value <= static_cast<int>(DrawQuad::Material::kMaxValue); ++value) {
    const auto material = static_cast<DrawQuad::Material>(value);
    VisitDrawQuadKind(material, [&]<typename Kind>() {
      // Built without SetNew, so the material that AppendCopyOf reads comes from the constructor.
      // The rect differs for each kind, which would expose a copy of the wrong quad.
      Kind* quad = source.AllocateAndConstruct<Kind>();
      quad->rect = gfx::Rect(value, value, 4, 4);
      quad->shared_quad_state = &source_state;
    });
    const DrawQuad* copy = copies.AppendCopyOf(*source.back(), &copy_state, resources);
    EXPECT_EQ(copy->material, material);
    EXPECT_EQ(copy->rect, gfx::Rect(value, value, 4, 4));
    EXPECT_EQ(copy->shared_quad_state, &copy_state);
    EXPECT_EQ(copy->resources, resources);
    EXPECT_EQ(source.back()->resources.count, 0u) << "the source keeps its own resources";
  }
}

// A copy holds its own reference to what the quad draws, and gives it up when destroyed.
TEST(QuadListTest, ACopyHoldsWhatItsKindDrawsUntilDestroyed) {
  auto display_list = sk_make_sp<cc::DisplayItemList>();
  {
    // The inner scope destroys the list before the last check.
    QuadList list;
    list.AllocateAndConstruct<PictureDrawQuad>()->display_item_list = display_list;
    // A null state will do here, since AppendCopyOf only stores the pointer. The display list now
    // has three references: the local one, the original quad's and the copy's.
    list.AppendCopyOf(*list.back(), nullptr, DrawQuad::Resources());
    list.AllocateAndConstruct<SolidColorDrawQuad>();
    EXPECT_FALSE(display_list->unique());
    // Erasing the original drops the count from three to two; the copy still holds its own.
    list.EraseAndInvalidateAllPointers(list.begin());
    EXPECT_FALSE(display_list->unique());
  }
  // Destroying the list must have released the copy's reference, leaving only the local one.
  EXPECT_TRUE(display_list->unique());
}

}  // namespace
}  // namespace loom
