/*
 * Pins down the number behind each quad kind's material, how many resources a quad reports once
 * filled, and when it has to be drawn with blending. The material test goes from kind to number
 * through a template, then from number to kind through VisitDrawQuadKind, so the two directions
 * must agree. The other tests refill one quad object with several SetNew calls, so the later
 * checks also show that a second call replaces what the first one left.
 */
#include "platform/frame/quads/draw_quad.h"

#include <gtest/gtest.h>

#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/shared_quad_state.h"

namespace loom {
namespace {

template <typename Kind>
int MaterialValueOf() {
  // A default-constructed quad must already carry its kind's material, because QuadList picks the
  // copy and destroy code from that field alone.
  EXPECT_EQ(Kind().material, Kind::kMaterial);
  return static_cast<int>(Kind::kMaterial);
}

TEST(DrawQuadTest, EachKindHasItsMaterialValue) {
  EXPECT_EQ(MaterialValueOf<DebugBorderDrawQuad>(), 1);
  EXPECT_EQ(MaterialValueOf<PictureDrawQuad>(), 2);
  EXPECT_EQ(MaterialValueOf<CompositorRenderPassDrawQuad>(), 3);
  EXPECT_EQ(MaterialValueOf<AggregatedRenderPassDrawQuad>(), 4);
  EXPECT_EQ(MaterialValueOf<SolidColorDrawQuad>(), 5);
  EXPECT_EQ(MaterialValueOf<SharedElementDrawQuad>(), 6);
  EXPECT_EQ(MaterialValueOf<StreamVideoDrawQuad>(), 7);
  EXPECT_EQ(MaterialValueOf<SurfaceDrawQuad>(), 8);
  EXPECT_EQ(MaterialValueOf<TextureDrawQuad>(), 9);
  EXPECT_EQ(MaterialValueOf<TileDrawQuad>(), 10);
  EXPECT_EQ(MaterialValueOf<YUVVideoDrawQuad>(), 11);
  EXPECT_EQ(MaterialValueOf<VideoHoleDrawQuad>(), 12);

  // Starts at 1 because 0 is kInvalid, which no kind has.
  for (int value = 1; value <= static_cast<int>(DrawQuad::Material::kMaxValue); ++value) {
    const auto material = static_cast<DrawQuad::Material>(value);
    VisitDrawQuadKind(material, [&]<typename Kind>() { EXPECT_EQ(Kind::kMaterial, material); });
  }
}

ResourceId Id(uint32_t value) { return ResourceId::FromUnsafeValue(value); }

TEST(DrawQuadTest, ResourceCounts) {
  SharedQuadState state;
  const gfx::Rect rect(0, 0, 10, 10);

  YUVVideoDrawQuad yuv;
  // An alpha plane id of 0 means there is no alpha plane, so ids 1, 2, 3, 0 count as three
  // resources, though the fourth id can still be read.
  yuv.SetNew(&state, rect, rect, false, {}, {}, {}, {}, Id(1), Id(2), Id(3), Id(0),
             gfx::ColorSpace(), 0, 1, 8);
  EXPECT_EQ(yuv.resources.count, 3u);
  EXPECT_EQ(yuv.a_plane_resource_id(), Id(0));
  yuv.SetNew(&state, rect, rect, false, {}, {}, {}, {}, Id(1), Id(2), Id(3), Id(4),
             gfx::ColorSpace(), 0, 1, 8);
  EXPECT_EQ(yuv.resources.count, 4u);
  EXPECT_EQ(yuv.v_plane_resource_id(), Id(3));
  EXPECT_EQ(yuv.a_plane_resource_id(), Id(4));

  CompositorRenderPassDrawQuad pass_quad;
  // The mask is the one resource this kind can have: id 0 gives a count of 0, id 5 a count of 1.
  pass_quad.SetNew(&state, rect, rect, CompositorRenderPassId::FromUnsafeValue(2), Id(0), {}, {},
                   {}, {}, {}, false, 1.0f);
  EXPECT_EQ(pass_quad.resources.count, 0u);
  pass_quad.SetNew(&state, rect, rect, CompositorRenderPassId::FromUnsafeValue(2), Id(5), {}, {},
                   {}, {}, {}, false, 1.0f);
  EXPECT_EQ(pass_quad.resources.count, 1u);
  EXPECT_EQ(pass_quad.mask_resource_id(), Id(5));

  TextureDrawQuad texture;
  const float opacity[4] = {1, 1, 1, 1};
  texture.SetNew(&state, rect, rect, false, Id(7), true, {}, {1, 1}, SK_ColorTRANSPARENT, opacity,
                 false, false, false, gfx::ProtectedVideoType::kClear);
  EXPECT_EQ(texture.resources.count, 1u);
  EXPECT_EQ(texture.resource_id(), Id(7));
  EXPECT_EQ(texture.overlay_priority_hint, gfx::OverlayPriorityHint::kRegular);
}

TEST(DrawQuadTest, Blending) {
  SharedQuadState state;
  const gfx::Rect rect(0, 0, 10, 10);
  SolidColorDrawQuad quad;

  // The top byte of the colour is its alpha. 0xFF is fully opaque and needs no blending, while
  // 0xFE, one step below, already does.
  quad.SetNew(&state, rect, rect, 0xFF102030, false);
  EXPECT_FALSE(quad.needs_blending);
  EXPECT_FALSE(quad.ShouldDrawWithBlending());

  quad.SetNew(&state, rect, rect, 0xFE102030, false);
  EXPECT_TRUE(quad.needs_blending);
  EXPECT_TRUE(quad.ShouldDrawWithBlending());

  // Black is opaque, so the colour no longer asks for blending. The quad reads the state through
  // its pointer, so each change below takes effect without another SetNew.
  quad.SetNew(&state, rect, rect, SK_ColorBLACK, false);
  state.opacity = 0.5f;
  EXPECT_TRUE(quad.ShouldDrawWithBlending());
  state.opacity = 1.0f;
  // Opacity is back at 1, so the blend mode alone has to bring the blending about.
  state.blend_mode = SkBlendMode::kSrc;
  EXPECT_TRUE(quad.ShouldDrawWithBlending());
  state.blend_mode = SkBlendMode::kSrcOver;
  state.mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(0, 0, 10, 10), 2.0f));
  EXPECT_TRUE(quad.ShouldDrawWithBlending());
}

}  // namespace
}  // namespace loom
