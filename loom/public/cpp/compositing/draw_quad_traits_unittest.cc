/*
 * Checks the wire layout of the ten kinds of draw quad, tags 0 to 9, in both directions. Each test
 * builds the expected payload by hand with WireWriter, fills a C++ quad with the same values and
 * compares the serialised bytes with the hand-built ones. It then validates and reads the
 * hand-built bytes into a fresh quad, and checks that quad field by field or by writing it again.
 * Whole payloads are compared, so the order of Alloc calls counts as much as the offsets: a struct
 * comes first, then whatever its pointers lead to, depth first in slot order.
 */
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

// Puts a struct of `size` bytes, header included, into the payload and returns its offset, which
// the caller passes to Pointer. `size` may be larger than the values fill: {3, 4} in 24 bytes
// takes offsets 8 and 12 and leaves 16 for a pointer set later. The caller must keep 8 + 4 * count
// within `size`.
size_t PutInts(WireWriter& w, size_t size, std::vector<int32_t> values) {
  const size_t at = w.Alloc(size);
  w.StructHeader(at, static_cast<uint32_t>(size));
  // The 8 skipped bytes are the struct header, so the first value lands at 8, the second at 12 and
  // the fourth at 20.
  for (size_t i = 0; i < values.size(); ++i)
    w.U32(at + 8 + 4 * i, static_cast<uint32_t>(values[i]));
  return at;
}

// The float twin of PutInts, with the same rules. A point or scale takes 16 bytes for two floats,
// a rectangle 24 bytes for four.
size_t PutFloats(WireWriter& w, size_t size, std::vector<float> values) {
  const size_t at = w.Alloc(size);
  w.StructHeader(at, static_cast<uint32_t>(size));
  for (size_t i = 0; i < values.size(); ++i) w.F32(at + 8 + 4 * i, values[i]);
  return at;
}

// DrawQuad {56}: rect at 8, visible rect at 16, needs_blending bit 0 of 24, sqs at 32, the
// union at 40 (size 16, tag, state pointer at 48).
size_t PutDrawQuadHead(WireWriter& w, uint32_t tag) {
  // The quad is allocated before its rects so that it opens the payload. The pointer slots at 32
  // and 48 are left for the test: 48 gets the state that `tag` selects, and 32 is filled only when
  // the quad carries a shared state.
  const size_t quad = w.Alloc(56);
  w.StructHeader(quad, 56);
  // Rectangles are stored as x, y, width, height, the argument order of gfx::Rect.
  w.Pointer(quad + 8, PutInts(w, 24, {0, 0, 20, 10}));
  w.Pointer(quad + 16, PutInts(w, 24, {1, 1, 5, 5}));
  w.U8(quad + 24, 1);
  w.U32(quad + 40, 16);
  w.U32(quad + 44, tag);
  return quad;
}

// Sets the common DrawQuad fields to the values PutDrawQuadHead writes. The two must change
// together, or the byte comparison fails in the tests that use them.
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
  // The shared state is allocated after the two rects and before the solid-colour state because
  // its slot, 32, lies between theirs: 8 and 16 before it, 48 after it.
  w.StructHeader(sqs, 72);
  w.Pointer(quad + 32, sqs);
  const size_t transform = w.Alloc(16);
  // Only the header is written. That is the expected wire form of the identity transform, which
  // `sqs_in` has by default, so no matrix follows.
  w.StructHeader(transform, 16);
  w.Pointer(sqs + 8, transform);
  w.Pointer(sqs + 16, PutInts(w, 24, {0, 0, 50, 40}));
  w.Pointer(sqs + 24, PutInts(w, 24, {1, 2, 30, 20}));
  // MaskFilterInfo {16} -> RRectF {56}: type 8, rect 16, four radii 24 to 48.
  const size_t mask = w.Alloc(16);
  // The mask filter is expected in the payload even though `sqs_in` sets no rounded corners: it
  // holds a rectangle of zeros and four zero radii. The absent clip differs, as its slot at 40 is
  // simply left unwritten.
  w.StructHeader(mask, 16);
  w.Pointer(sqs + 32, mask);
  const size_t rrect = w.Alloc(56);
  w.StructHeader(rrect, 56);
  w.Pointer(mask + 8, rrect);
  w.Pointer(rrect + 16, PutFloats(w, 24, {0, 0, 0, 0}));
  // The corner pointers go to 24, 32, 40 and 48, each to a radius struct of its own.
  for (size_t corner = 0; corner < 4; ++corner)
    w.Pointer(rrect + 24 + 8 * corner, PutFloats(w, 16, {0, 0}));
  // Bit 1 is is_fast_rounded_corner, the only flag that `sqs_in` sets to true. are_contents_opaque
  // is false and adds no bit.
  w.U8(sqs + 48, 0b10);
  w.F32(sqs + 52, 0.5f);
  w.U32(sqs + 56, 24);  // multiply
  w.U32(sqs + 60, 7);
  w.F32(sqs + 64, 2.5f);
  // SolidColorQuadState {16}: colour 8, force_anti_aliasing_off bit 0 of 12.
  const size_t state = PutInts(w, 16, {static_cast<int32_t>(0x80FF0000)});
  w.U8(state + 12, 1);
  w.Pointer(quad + 48, state);

  // The same state in C++ form. Transform, clip and mask filter keep their defaults, which must
  // encode to the bytes built above.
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
  // QuadWithState pairs the quad with a pointer to its shared state, so one write covers both and
  // `sqs_in` has to be alive during it.
  weft::Message written = WriteStruct<wire::DrawQuadDataView>(QuadWithState{solid, &sqs_in});
  EXPECT_EQ(PayloadBytes(written), w.payload());

  weft::Message received = w.ToMessage(1, 0);
  SolidColorDrawQuad read;
  // The cast selects the traits for the DrawQuad base class. The object behind the pointer is of
  // the kind that tag 2 stands for.
  ASSERT_TRUE(ValidateAndRead<wire::DrawQuadDataView>(received, static_cast<DrawQuad*>(&read)));
  EXPECT_EQ(read.rect, solid.rect);
  EXPECT_EQ(read.visible_rect, solid.visible_rect);
  EXPECT_TRUE(read.needs_blending);
  EXPECT_EQ(read.color, solid.color);
  EXPECT_TRUE(read.force_anti_aliasing_off);
  // The shared state is checked separately, through a view laid over a second message made from
  // the same bytes.
  weft::Message again = w.ToMessage(1, 0);
  SharedQuadState sqs_read;
  // The cast relies on the DrawQuad lying at the start of the payload, which holds because
  // PutDrawQuadHead allocates it first.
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
  // Bits 0, 1, 3 and 4 stand for the four flags set to true on `texture` below. The clear bit 2 is
  // nearest_neighbor, which is expected to be false after the read.
  w.U8(state + 24, 0b11011);
  w.U32(state + 28, 0xFF00FF00);
  w.Pointer(state + 32, PutFloats(w, 16, {0.25f, 0}));
  w.Pointer(state + 40, PutFloats(w, 16, {1, 0.75f}));
  // An array has an 8-byte header followed by its elements, here four floats of 4 bytes, which
  // makes 24. The array header records both that byte size and the element count.
  const size_t opacity = w.Alloc(8 + 16);
  w.ArrayHeader(opacity, 24, 4);
  const float opacities[] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (size_t i = 0; i < 4; ++i) w.F32(opacity + 8 + 4 * i, opacities[i]);
  w.Pointer(state + 48, opacity);
  // 2 is the wire value of kHardwareProtected; the YUV test covers kSoftwareProtected, which is 1.
  w.U32(state + 56, 2);
  // 0 is the wire value of kLow, which is what the kNone hint set below has to turn into.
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
  // With a null state the pointer at 32 stays unset, as PutDrawQuadHead left it.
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
  // The one field that does not survive the trip: kNone goes in and kLow comes out, so it cannot
  // be compared with `texture`.
  EXPECT_EQ(read.overlay_priority_hint, gfx::OverlayPriorityHint::kLow);
  EXPECT_EQ(read.damage_rect, texture.damage_rect);
}

// Writes `quad` without a shared quad state, compares with `expected`, reads `expected` into
// `read` and writes that again: every field crosses both ways.
void ExpectLayoutBothWays(const DrawQuad& quad, const WireWriter& expected, DrawQuad* read) {
  // `read` must point to a newly made quad of the same kind as `quad`, so that a value found in it
  // afterwards can only come from the message or from a default.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::DrawQuadDataView>(QuadWithState{quad, nullptr})),
            expected.payload());
  weft::Message received = expected.ToMessage(1, 0);
  ASSERT_TRUE(ValidateAndRead<wire::DrawQuadDataView>(received, read));
  // A field lost in reading would fall back to its default and alter these bytes. This shows only
  // where the test value differs from the default, so new fields need a distinctive value in both
  // the payload and the quad.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::DrawQuadDataView>(QuadWithState{*read, nullptr})),
            expected.payload());
  EXPECT_EQ(read->resources, quad.resources);
}

// Used for ids with a single 64-bit value, which fills the 8 bytes after the header.
size_t PutId64(WireWriter& w, uint64_t value) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U64(at + 8, value);
  return at;
}

// DebugBorderQuadState {16}: colour 8, width 12.
TEST(DrawQuadTraitsTest, DebugBorderQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 0);
  // 0xFF112233 is too large for int32_t and braces forbid narrowing, hence the cast. PutInts casts
  // back to uint32_t, so the bits arrive unchanged.
  w.Pointer(quad + 48, PutInts(w, 16, {static_cast<int32_t>(0xFF112233), 3}));
  DebugBorderDrawQuad debug = MakeQuad<DebugBorderDrawQuad>();
  debug.color = 0xFF112233;
  debug.width = 3;
  DebugBorderDrawQuad read;
  ExpectLayoutBothWays(debug, w, &read);
}

// RenderPassQuadState {72}: pass id 8, mask id 16, mask uv 24, mask size 32, filters scale 40,
// filters origin 48, tex coords 56, flags 64, backdrop quality 68.
TEST(DrawQuadTraitsTest, RenderPassQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 1);
  const size_t state = w.Alloc(72);
  w.StructHeader(state, 72);
  w.Pointer(quad + 48, state);
  w.Pointer(state + 8, PutId64(w, 7));
  // The mask id has no member of its own in the quad: it is entry 0 of `resources`, which is why
  // the count is set to 1 below.
  w.Pointer(state + 16, PutInts(w, 16, {9}));
  w.Pointer(state + 24, PutFloats(w, 24, {0.5f, 0.5f, 1, 2}));
  w.Pointer(state + 32, PutInts(w, 16, {4, 5}));
  w.Pointer(state + 40, PutFloats(w, 16, {2, 3}));
  w.Pointer(state + 48, PutFloats(w, 16, {1, 1}));
  w.Pointer(state + 56, PutFloats(w, 24, {0, 0, 8, 8}));
  w.U8(state + 64, 0b01);  // anti-aliasing off, no damage under
  w.F32(state + 68, 0.25f);
  CompositorRenderPassDrawQuad pass_quad = MakeQuad<CompositorRenderPassDrawQuad>();
  pass_quad.render_pass_id = CompositorRenderPassId::FromUnsafeValue(7);
  pass_quad.resources.ids[0] = ResourceId::FromUnsafeValue(9);
  pass_quad.resources.count = 1;
  pass_quad.mask_uv_rect = gfx::RectF(0.5f, 0.5f, 1, 2);
  pass_quad.mask_texture_size = gfx::Size(4, 5);
  pass_quad.filters_scale = gfx::Vector2dF(2, 3);
  pass_quad.filters_origin = gfx::PointF(1, 1);
  pass_quad.tex_coord_rect = gfx::RectF(0, 0, 8, 8);
  pass_quad.force_anti_aliasing_off = true;
  pass_quad.intersects_damage_under = false;
  pass_quad.backdrop_filter_quality = 0.25f;
  CompositorRenderPassDrawQuad read;
  ExpectLayoutBothWays(pass_quad, w, &read);
  // The pass id is not part of `resources`, so the helper covers it only through the bytes; this
  // compares it directly.
  EXPECT_EQ(read.render_pass_id, pass_quad.render_pass_id);
}

// StreamVideoQuadState {40}: resource 8, size 16, uv corners 24 and 32.
TEST(DrawQuadTraitsTest, StreamVideoQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 3);
  // The header and four pointers make 8 + 4 * 8 = 40 bytes; this state has no plain fields.
  const size_t state = w.Alloc(40);
  w.StructHeader(state, 40);
  w.Pointer(quad + 48, state);
  w.Pointer(state + 8, PutInts(w, 16, {11}));
  w.Pointer(state + 16, PutInts(w, 16, {64, 32}));
  w.Pointer(state + 24, PutFloats(w, 16, {0, 0.5f}));
  w.Pointer(state + 32, PutFloats(w, 16, {1, 1}));
  StreamVideoDrawQuad stream = MakeQuad<StreamVideoDrawQuad>();
  stream.resources.ids[0] = ResourceId::FromUnsafeValue(11);
  stream.resources.count = 1;
  stream.resource_size_in_pixels = gfx::Size(64, 32);
  stream.uv_top_left = gfx::PointF(0, 0.5f);
  stream.uv_bottom_right = gfx::PointF(1, 1);
  StreamVideoDrawQuad read;
  ExpectLayoutBothWays(stream, w, &read);
}

// SurfaceQuadState {24}: range 8, background 16, flags 20. SurfaceRange {24}: start 8, end 16;
// SurfaceId {24}: frame sink 8, local id 16; LocalSurfaceId {24}: parent 8, child 12, token 16.
TEST(DrawQuadTraitsTest, SurfaceQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 4);
  const size_t state = w.Alloc(24);
  w.StructHeader(state, 24);
  w.Pointer(quad + 48, state);
  // The start slot at 8 is left unset because the SurfaceRange below is built from a single id,
  // which becomes its end.
  const size_t range = w.Alloc(24);
  w.StructHeader(range, 24);
  w.Pointer(state + 8, range);
  const size_t end = w.Alloc(24);
  w.StructHeader(end, 24);
  w.Pointer(range + 16, end);
  w.Pointer(end + 8, PutInts(w, 16, {1, 2}));
  // 3 and 4 fill offsets 8 and 12. The 24 bytes leave room at 16 for the token pointer, set once
  // the token has been allocated behind this struct.
  const size_t local = PutInts(w, 24, {3, 4});
  w.Pointer(end + 16, local);
  const size_t token = w.Alloc(24);
  w.StructHeader(token, 24);
  // The two halves of the token go in the order in which Deserialize takes them, 0x55 and then
  // 0x66.
  w.U64(token + 8, 0x55);
  w.U64(token + 16, 0x66);
  w.Pointer(local + 16, token);
  // Plain fields can be written at any point, since their place was fixed when `state` was
  // allocated; only Alloc calls shape the layout.
  w.U32(state + 16, 0xFF0000FF);
  w.U8(state + 20, 0b010);  // reflection, no merge
  SurfaceDrawQuad surface = MakeQuad<SurfaceDrawQuad>();
  surface.surface_range = SurfaceRange(SurfaceId(
      FrameSinkId(1, 2), LocalSurfaceId(3, 4, *base::UnguessableToken::Deserialize(0x55, 0x66))));
  surface.default_background_color = 0xFF0000FF;
  surface.is_reflection = true;
  surface.allow_merge = false;
  SurfaceDrawQuad read;
  ExpectLayoutBothWays(surface, w, &read);
  EXPECT_EQ(read.surface_range, surface.surface_range);
}

// TileQuadState {40}: tex coords 8, texture size 16, flags 24, resource 32.
TEST(DrawQuadTraitsTest, TileQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 6);
  const size_t state = w.Alloc(40);
  // The flag byte at 24 takes up a whole 8-byte slot, because the resource pointer after it has to
  // start at a multiple of 8, at 32.
  w.StructHeader(state, 40);
  w.Pointer(quad + 48, state);
  w.Pointer(state + 8, PutFloats(w, 24, {0, 0, 256, 128}));
  w.Pointer(state + 16, PutInts(w, 16, {256, 128}));
  w.U8(state + 24, 0b101);  // premultiplied, anti-aliasing off
  w.Pointer(state + 32, PutInts(w, 16, {13}));
  TileDrawQuad tile = MakeQuad<TileDrawQuad>();
  tile.tex_coord_rect = gfx::RectF(0, 0, 256, 128);
  tile.texture_size = gfx::Size(256, 128);
  tile.is_premultiplied = true;
  tile.force_anti_aliasing_off = true;
  tile.resources.ids[0] = ResourceId::FromUnsafeValue(13);
  tile.resources.count = 1;
  TileDrawQuad read;
  ExpectLayoutBothWays(tile, w, &read);
}

// VideoHoleQuadState {16}: the plane token {24} at 8. SharedElementQuadState {16}: the id {16}
// at 8.
TEST(DrawQuadTraitsTest, VideoHoleAndSharedElementQuadLayoutBothWays) {
  {
    // Each kind gets its own scope and writer, as a writer collects the bytes of one payload.
    WireWriter w;
    const size_t quad = PutDrawQuadHead(w, 8);
    const size_t state = w.Alloc(16);
    w.StructHeader(state, 16);
    w.Pointer(quad + 48, state);
    const size_t token = w.Alloc(24);
    w.StructHeader(token, 24);
    w.U64(token + 8, 7);
    w.U64(token + 16, 8);
    w.Pointer(state + 8, token);
    VideoHoleDrawQuad hole = MakeQuad<VideoHoleDrawQuad>();
    hole.overlay_plane_id = *base::UnguessableToken::Deserialize(7, 8);
    VideoHoleDrawQuad read;
    ExpectLayoutBothWays(hole, w, &read);
    EXPECT_EQ(read.overlay_plane_id, hole.overlay_plane_id);
  }
  {
    WireWriter w;
    const size_t quad = PutDrawQuadHead(w, 9);
    const size_t state = w.Alloc(16);
    w.StructHeader(state, 16);
    w.Pointer(quad + 48, state);
    // The shared element id is a member of its own and not an entry in `resources`, so the
    // helper's comparison of `resources` says nothing about it.
    w.Pointer(state + 8, PutInts(w, 16, {5}));
    SharedElementDrawQuad element = MakeQuad<SharedElementDrawQuad>();
    element.resource_id = SharedElementResourceId(5);
    SharedElementDrawQuad read;
    ExpectLayoutBothWays(element, w, &read);
    EXPECT_EQ(read.resource_id, element.resource_id);
  }
}

// YUVVideoQuadState {112}: tex coord rects 8 and 16, tex sizes 24 and 32, plane ids 40 to 64,
// offset 72, multiplier 76, bits per channel 80, protected video 84, colour space 88, HDR
// metadata 96, damage rect 104. The default colour space {40}: ids 8 to 20, float[9] at 24,
// float[7] at 32; HDR metadata {24}: colour volume {48} at 8 with four points and two floats,
// light levels 16 and 20.
TEST(DrawQuadTraitsTest, YUVVideoQuadLayoutBothWays) {
  WireWriter w;
  const size_t quad = PutDrawQuadHead(w, 7);
  const size_t state = w.Alloc(112);
  w.StructHeader(state, 112);
  w.Pointer(quad + 48, state);
  w.Pointer(state + 8, PutFloats(w, 24, {0, 0, 1, 1}));
  w.Pointer(state + 16, PutFloats(w, 24, {0, 0, 0.5f, 0.5f}));
  w.Pointer(state + 24, PutInts(w, 16, {8, 8}));
  w.Pointer(state + 32, PutInts(w, 16, {4, 4}));
  // Planes 0 to 2 carry ids 20, 21 and 22. The fourth plane is unused, yet its struct is still
  // expected, holding id 0, so the slot at 64 is not null.
  for (int plane = 0; plane < 4; ++plane)
    w.Pointer(state + 40 + 8 * plane, PutInts(w, 16, {plane == 3 ? 0 : 20 + plane}));
  w.F32(state + 72, 0.25f);
  w.F32(state + 76, 1);
  w.U32(state + 80, 10);
  w.U32(state + 84, 1);
  // `yuv` sets no colour space, so this is the default one. Its four ids and the elements of both
  // arrays are left unwritten, but the arrays themselves must be there.
  const size_t color_space = w.Alloc(40);
  w.StructHeader(color_space, 40);
  w.Pointer(state + 88, color_space);
  // Nine floats take 36 bytes, and the array header records 44, the exact size without rounding up
  // to a multiple of 8. The second array follows the same rule: 8 + 28 = 36 for seven floats.
  const size_t matrix = w.Alloc(8 + 36);
  w.ArrayHeader(matrix, 44, 9);
  w.Pointer(color_space + 24, matrix);
  const size_t params = w.Alloc(8 + 28);
  w.ArrayHeader(params, 36, 7);
  w.Pointer(color_space + 32, params);
  // HDR metadata is expected too, although `yuv` never sets it. The light levels at 16 and 20 are
  // left unwritten.
  const size_t hdr = w.Alloc(24);
  w.StructHeader(hdr, 24);
  w.Pointer(state + 96, hdr);
  // 48 bytes are the header, four point pointers at 8 to 32 and two floats at 40 and 44.
  const size_t volume = w.Alloc(48);
  w.StructHeader(volume, 48);
  w.Pointer(hdr + 8, volume);
  for (int point = 0; point < 4; ++point)
    w.Pointer(volume + 8 + 8 * point, PutFloats(w, 16, {0, 0}));
  w.Pointer(state + 104, PutInts(w, 24, {0, 0, 3, 3}));
  YUVVideoDrawQuad yuv = MakeQuad<YUVVideoDrawQuad>();
  for (uint32_t i = 0; i < 3; ++i) yuv.resources.ids[i] = ResourceId::FromUnsafeValue(20 + i);
  yuv.resources.count = 3;
  yuv.ya_tex_coord_rect = gfx::RectF(0, 0, 1, 1);
  yuv.uv_tex_coord_rect = gfx::RectF(0, 0, 0.5f, 0.5f);
  yuv.ya_tex_size = gfx::Size(8, 8);
  yuv.uv_tex_size = gfx::Size(4, 4);
  yuv.resource_offset = 0.25f;
  yuv.bits_per_channel = 10;
  yuv.protected_video_type = gfx::ProtectedVideoType::kSoftwareProtected;
  yuv.damage_rect = gfx::Rect(0, 0, 3, 3);
  YUVVideoDrawQuad read;
  ExpectLayoutBothWays(yuv, w, &read);
  EXPECT_EQ(read.bits_per_channel, 10u);
  EXPECT_EQ(read.damage_rect, yuv.damage_rect);
}

}  // namespace
}  // namespace loom
