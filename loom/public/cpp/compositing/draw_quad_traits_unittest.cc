#include "loom/public/cpp/compositing/draw_quad_traits.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/render_pass.weft.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::WireWriter;
using weft::test::WriteStruct;

size_t PutInts(WireWriter& w, size_t size, std::vector<int32_t> values) {
  const size_t at = w.Alloc(size);
  w.StructHeader(at, static_cast<uint32_t>(size));
  for (size_t i = 0; i < values.size(); ++i)
    w.U32(at + 8 + 4 * i, static_cast<uint32_t>(values[i]));
  return at;
}

size_t PutFloats(WireWriter& w, size_t size, std::vector<float> values) {
  const size_t at = w.Alloc(size);
  w.StructHeader(at, static_cast<uint32_t>(size));
  for (size_t i = 0; i < values.size(); ++i) w.F32(at + 8 + 4 * i, values[i]);
  return at;
}

// DrawQuad {56}: rect at 8, visible rect at 16, needs_blending bit 0 of 24, sqs at 32, the
// union at 40 (size 16, tag, state pointer at 48).
size_t PutDrawQuadHead(WireWriter& w, uint32_t tag) {
  const size_t quad = w.Alloc(56);
  w.StructHeader(quad, 56);
  w.Pointer(quad + 8, PutInts(w, 24, {0, 0, 20, 10}));
  w.Pointer(quad + 16, PutInts(w, 24, {1, 1, 5, 5}));
  w.U8(quad + 24, 1);
  w.U32(quad + 40, 16);
  w.U32(quad + 44, tag);
  return quad;
}

template <typename Kind>
Kind MakeQuad() {
  Kind quad;
  quad.rect = gfx::Rect(0, 0, 20, 10);
  quad.visible_rect = gfx::Rect(1, 1, 5, 5);
  quad.needs_blending = true;
  return quad;
}

// A solid-colour quad carrying a shared quad state with the identity transform, no clip and
// no rounded corners.
TEST(DrawQuadTraitsTest, SolidColorQuadWithStateLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 2);
  // SharedQuadState {72}: transform 8, layer rects 16 and 24, mask filter 32, clip 40,
  // flags 48, opacity 52, blend mode 56, sorting context 60, de-jelly 64.
  const size_t sqs = w.Alloc(72);
  w.StructHeader(sqs, 72);
  w.Pointer(quad + 32, sqs);
  const size_t transform = w.Alloc(16);
  w.StructHeader(transform, 16);
  w.Pointer(sqs + 8, transform);
  w.Pointer(sqs + 16, PutInts(w, 24, {0, 0, 50, 40}));
  w.Pointer(sqs + 24, PutInts(w, 24, {1, 2, 30, 20}));
  // MaskFilterInfo {16} -> RRectF {56}: type 8, rect 16, four radii 24 to 48.
  const size_t mask = w.Alloc(16);
  w.StructHeader(mask, 16);
  w.Pointer(sqs + 32, mask);
  const size_t rrect = w.Alloc(56);
  w.StructHeader(rrect, 56);
  w.Pointer(mask + 8, rrect);
  w.Pointer(rrect + 16, PutFloats(w, 24, {0, 0, 0, 0}));
  for (size_t corner = 0; corner < 4; ++corner)
    w.Pointer(rrect + 24 + 8 * corner, PutFloats(w, 16, {0, 0}));
  w.U8(sqs + 48, 0b10);
  w.F32(sqs + 52, 0.5f);
  w.U32(sqs + 56, 24);  // multiply
  w.U32(sqs + 60, 7);
  w.F32(sqs + 64, 2.5f);
  // SolidColorQuadState {16}: colour 8, force_anti_aliasing_off bit 0 of 12.
  const size_t state = PutInts(w, 16, {static_cast<int32_t>(0x80FF0000)});
  w.U8(state + 12, 1);
  w.Pointer(quad + 48, state);

  SharedQuadState sqs_in;
  sqs_in.quad_layer_rect = gfx::Rect(0, 0, 50, 40);
  sqs_in.visible_quad_layer_rect = gfx::Rect(1, 2, 30, 20);
  sqs_in.are_contents_opaque = false;
  sqs_in.opacity = 0.5f;
  sqs_in.blend_mode = SkBlendMode::kMultiply;
  sqs_in.sorting_context_id = 7;
  sqs_in.is_fast_rounded_corner = true;
  sqs_in.de_jelly_delta_y = 2.5f;
  SolidColorDrawQuad solid = MakeQuad<SolidColorDrawQuad>();
  solid.color = 0x80FF0000;
  solid.force_anti_aliasing_off = true;
  weft::Message written = WriteStruct<wire::DrawQuadDataView>(QuadWithState{solid, &sqs_in});
  EXPECT_EQ(PayloadBytes(written), w.payload());

  weft::Message received = w.ToMessage(1, 0);
  SolidColorDrawQuad read;
  ASSERT_TRUE(ValidateAndRead<wire::DrawQuadDataView>(received, static_cast<DrawQuad*>(&read)));
  EXPECT_EQ(read.rect, solid.rect);
  EXPECT_EQ(read.visible_rect, solid.visible_rect);
  EXPECT_TRUE(read.needs_blending);
  EXPECT_EQ(read.color, solid.color);
  EXPECT_TRUE(read.force_anti_aliasing_off);
  weft::Message again = w.ToMessage(1, 0);
  SharedQuadState sqs_read;
  wire::DrawQuadDataView view(
      reinterpret_cast<wire::internal::DrawQuad_Data*>(again.mutable_payload()), &again);
  ASSERT_TRUE(view.ReadSqs(&sqs_read));
  EXPECT_EQ(sqs_read, sqs_in);
}

// A texture quad without a state of its own: every field at its offset.
TEST(DrawQuadTraitsTest, TextureQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 5);
  // TextureQuadState {72}: resource 8, size 16, flags 24, background 28, uv 32 and 40,
  // vertex opacity 48, protected video 56, overlay priority 60, damage rect 64.
  const size_t state = w.Alloc(72);
  w.StructHeader(state, 72);
  w.Pointer(quad + 48, state);
  w.Pointer(state + 8, PutInts(w, 16, {12}));
  w.Pointer(state + 16, PutInts(w, 16, {16, 8}));
  w.U8(state + 24, 0b11011);
  w.U32(state + 28, 0xFF00FF00);
  w.Pointer(state + 32, PutFloats(w, 16, {0.25f, 0}));
  w.Pointer(state + 40, PutFloats(w, 16, {1, 0.75f}));
  const size_t opacity = w.Alloc(8 + 16);
  w.ArrayHeader(opacity, 24, 4);
  const float opacities[] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (size_t i = 0; i < 4; ++i) w.F32(opacity + 8 + 4 * i, opacities[i]);
  w.Pointer(state + 48, opacity);
  w.U32(state + 56, 2);
  w.U32(state + 60, 0);
  w.Pointer(state + 64, PutInts(w, 24, {1, 1, 2, 2}));

  TextureDrawQuad texture = MakeQuad<TextureDrawQuad>();
  texture.resources.ids[0] = ResourceId::FromUnsafeValue(12);
  texture.resources.count = 1;
  texture.resource_size_in_pixels = gfx::Size(16, 8);
  texture.premultiplied_alpha = true;
  texture.y_flipped = true;
  texture.secure_output_only = true;
  texture.is_video_frame = true;
  texture.background_color = 0xFF00FF00;
  texture.uv_top_left = gfx::PointF(0.25f, 0);
  texture.uv_bottom_right = gfx::PointF(1, 0.75f);
  for (size_t i = 0; i < 4; ++i) texture.vertex_opacity[i] = opacities[i];
  texture.protected_video_type = gfx::ProtectedVideoType::kHardwareProtected;
  // No wire form: travels as kLow.
  texture.overlay_priority_hint = gfx::OverlayPriorityHint::kNone;
  texture.damage_rect = gfx::Rect(1, 1, 2, 2);
  weft::Message written = WriteStruct<wire::DrawQuadDataView>(QuadWithState{texture, nullptr});
  EXPECT_EQ(PayloadBytes(written), w.payload());

  weft::Message received = w.ToMessage(1, 0);
  TextureDrawQuad read;
  ASSERT_TRUE(ValidateAndRead<wire::DrawQuadDataView>(received, static_cast<DrawQuad*>(&read)));
  EXPECT_EQ(read.resources, texture.resources);
  EXPECT_EQ(read.resource_size_in_pixels, texture.resource_size_in_pixels);
  EXPECT_EQ(read.uv_bottom_right, texture.uv_bottom_right);
  EXPECT_EQ(read.vertex_opacity[3], 0.4f);
  EXPECT_TRUE(read.y_flipped && read.secure_output_only && read.is_video_frame);
  EXPECT_FALSE(read.nearest_neighbor);
  EXPECT_EQ(read.protected_video_type, gfx::ProtectedVideoType::kHardwareProtected);
  EXPECT_EQ(read.overlay_priority_hint, gfx::OverlayPriorityHint::kLow);
  EXPECT_EQ(read.damage_rect, texture.damage_rect);
}

}  // namespace
}  // namespace loom
