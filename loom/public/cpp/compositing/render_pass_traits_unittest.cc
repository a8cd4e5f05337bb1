/*
 * Tests a compositor render pass's trip over the wire: passes are built in memory, written to a
 * message, checked by the validator and read back. Small builders make the passes and the quads in
 * them, whose shared states must belong to the same pass. Some tests compare the read pass, or its
 * bytes when written again, with what was sent. Others overwrite single fields of a written
 * payload at fixed offsets and check whether the validator or the reader refuses it, so a change
 * to the wire layout means changing those offsets too.
 */
#include "loom/public/cpp/compositing/render_pass_traits.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/render_pass.weft.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/frame/quads/spare_render_passes.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::internal::ValidationError;
using weft::test::DeserializationFailureReason;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// Puts a known marker in the failure annotation, which keeps its text from one read to the next.
// If a read leaves "earlier" in place, the reader gave no reason of its own.
void ClearFailureReason() { SetDeserializationFailureReason("earlier"); }

// The state goes on the pass's own list, so the returned pointer is good only while that pass
// keeps it. Callers pass different values of `sorting_context_id` to tell otherwise equal states
// apart after a read.
SharedQuadState* AddState(CompositorRenderPass& pass, int sorting_context_id) {
  SharedQuadState* state = pass.CreateAndAppendSharedQuadState();
  state->quad_layer_rect = gfx::Rect(0, 0, 50, 40);
  state->visible_quad_layer_rect = gfx::Rect(1, 2, 30, 20);
  state->clip_rect = gfx::Rect(0, 0, 10, 10);
  state->opacity = 0.5f;
  state->blend_mode = SkBlendMode::kMultiply;
  state->sorting_context_id = sorting_context_id;
  state->is_fast_rounded_corner = true;
  state->de_jelly_delta_y = 2.5f;
  return state;
}

// The quad stores the state's address, not a copy. The writer compares those addresses, so quads
// added one after another with the same `state` form one run. The visible rect ends at (6, 6),
// inside the 20x10 rect, because the reader refuses one that reaches outside.
template <typename Kind>
Kind* AddQuad(CompositorRenderPass& pass, const SharedQuadState* state) {
  Kind* quad = pass.quad_list.AllocateAndConstruct<Kind>();
  quad->rect = gfx::Rect(0, 0, 20, 10);
  quad->visible_rect = gfx::Rect(1, 1, 5, 5);
  quad->needs_blending = true;
  quad->shared_quad_state = state;
  return quad;
}

// One quad of every kind with fields away from their defaults.
void AddEveryKind(CompositorRenderPass& pass, const SharedQuadState* state) {
  // The order of the quads here is the order of `materials` in EveryQuadKindRoundTrips, and their
  // number is the size checked there. A new kind has to be added in both places, at the same
  // position.
  auto* debug = AddQuad<DebugBorderDrawQuad>(pass, state);
  debug->color = 0xFF112233;
  debug->width = 3;
  auto* render_pass = AddQuad<CompositorRenderPassDrawQuad>(pass, state);
  render_pass->render_pass_id = CompositorRenderPassId::FromUnsafeValue(7);
  // The id has to be set along with the count: the count read back is worked out from the ids, so
  // a mask id of 0 would come back as a count of 0 and not 1.
  render_pass->resources.ids[0] = ResourceId::FromUnsafeValue(9);
  render_pass->resources.count = 1;
  render_pass->mask_uv_rect = gfx::RectF(0.5f, 0.5f, 1, 2);
  render_pass->mask_texture_size = gfx::Size(4, 5);
  render_pass->filters_scale = gfx::Vector2dF(2, 3);
  render_pass->filters_origin = gfx::PointF(1, 1);
  render_pass->tex_coord_rect = gfx::RectF(0, 0, 8, 8);
  render_pass->force_anti_aliasing_off = true;
  render_pass->backdrop_filter_quality = 0.25f;
  render_pass->intersects_damage_under = false;
  auto* solid = AddQuad<SolidColorDrawQuad>(pass, state);
  solid->color = 0x80FF0000;
  solid->force_anti_aliasing_off = true;
  auto* stream = AddQuad<StreamVideoDrawQuad>(pass, state);
  stream->resources.ids[0] = ResourceId::FromUnsafeValue(11);
  stream->resources.count = 1;
  stream->resource_size_in_pixels = gfx::Size(64, 32);
  stream->uv_bottom_right = gfx::PointF(1, 1);
  auto* surface = AddQuad<SurfaceDrawQuad>(pass, state);
  surface->surface_range = SurfaceRange(SurfaceId(
      FrameSinkId(1, 2), LocalSurfaceId(3, 4, base::UnguessableToken::Create())));
  surface->default_background_color = 0xFF0000FF;
  surface->is_reflection = true;
  surface->allow_merge = false;
  auto* texture = AddQuad<TextureDrawQuad>(pass, state);
  texture->resources.ids[0] = ResourceId::FromUnsafeValue(12);
  texture->resources.count = 1;
  texture->resource_size_in_pixels = gfx::Size(16, 16);
  texture->premultiplied_alpha = true;
  texture->uv_bottom_right = gfx::PointF(1, 1);
  texture->background_color = 0xFF00FF00;
  texture->vertex_opacity[0] = 0.1f;
  texture->vertex_opacity[3] = 0.9f;
  texture->y_flipped = true;
  texture->secure_output_only = true;
  texture->protected_video_type = gfx::ProtectedVideoType::kHardwareProtected;
  texture->overlay_priority_hint = gfx::OverlayPriorityHint::kRequired;
  texture->damage_rect = gfx::Rect(1, 1, 2, 2);
  auto* tile = AddQuad<TileDrawQuad>(pass, state);
  tile->resources.ids[0] = ResourceId::FromUnsafeValue(13);
  tile->resources.count = 1;
  tile->tex_coord_rect = gfx::RectF(0, 0, 256, 256);
  tile->texture_size = gfx::Size(256, 256);
  tile->is_premultiplied = true;
  tile->nearest_neighbor = true;
  auto* yuv = AddQuad<YUVVideoDrawQuad>(pass, state);
  // Ids 20 to 23. The fourth, 23, is the A plane's; since it is not 0, the read quad counts four
  // resources again.
  for (uint32_t i = 0; i < 4; ++i) yuv->resources.ids[i] = ResourceId::FromUnsafeValue(20 + i);
  yuv->resources.count = 4;
  yuv->ya_tex_coord_rect = gfx::RectF(0, 0, 1, 1);
  yuv->uv_tex_coord_rect = gfx::RectF(0, 0, 0.5f, 0.5f);
  yuv->ya_tex_size = gfx::Size(8, 8);
  yuv->uv_tex_size = gfx::Size(4, 4);
  yuv->resource_offset = 0.25f;
  yuv->bits_per_channel = 10;
  yuv->video_color_space = gfx::ColorSpace::CreateREC709();
  yuv->protected_video_type = gfx::ProtectedVideoType::kSoftwareProtected;
  yuv->damage_rect = gfx::Rect(0, 0, 3, 3);
  auto* hole = AddQuad<VideoHoleDrawQuad>(pass, state);
  hole->overlay_plane_id = base::UnguessableToken::Create();
  auto* element = AddQuad<SharedElementDrawQuad>(pass, state);
  element->resource_id = SharedElementResourceId(5);
}

// Builds a pass without quads that the reader accepts: its id is not 0, and its subtree size of
// 100x50 is exactly the output size, the largest allowed. ReadRules relies on that edge, where
// taking one pixel off the output width is enough for a refusal.
CompositorRenderPassPtr MakePass() {
  CompositorRenderPassPtr pass = CompositorRenderPass::Create();
  pass->id = CompositorRenderPassId::FromUnsafeValue(1);
  pass->output_rect = gfx::Rect(0, 0, 100, 50);
  pass->damage_rect = gfx::Rect(10, 10, 20, 20);
  pass->backdrop_filter_bounds = gfx::RRectF(gfx::RectF(0, 0, 10, 10), 2);
  pass->subtree_capture_id = SubtreeCaptureId(4);
  pass->subtree_size = gfx::Size(100, 50);
  pass->shared_element_resource_id = SharedElementResourceId(6);
  pass->has_transparent_background = false;
  pass->cache_render_pass = true;
  pass->generate_mipmap = true;
  pass->has_per_quad_damage = true;
  return pass;
}

class RenderPassTraitsTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test shares this environment with
  // another.
  base::test::TaskEnvironment task_environment_;
};

// Every field of every kind crosses: the read pass writes the same bytes again.
TEST_F(RenderPassTraitsTest, EveryQuadKindRoundTrips) {
  CompositorRenderPassPtr pass = MakePass();
  AddEveryKind(*pass, AddState(*pass, 3));
  weft::Message message = WriteStruct<wire::CompositorRenderPassDataView>(pass);
  // The bytes are copied out before the read, so the comparison below does not depend on what
  // reading does to the message.
  const std::vector<uint8_t> written = PayloadBytes(message);

  CompositorRenderPassPtr read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorRenderPassDataView>(message, &read));
  // Comparing bytes covers whatever the writer puts down without naming each field. The checks
  // after it look at the read objects themselves, such as the resource counts and the state
  // pointers, which are rebuilt and not copied from the sender.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::CompositorRenderPassDataView>(read)), written);
  ASSERT_EQ(read->quad_list.size(), 10u);
  ASSERT_EQ(read->shared_quad_state_list.size(), 1u);
  // Compared by value, since the read pass holds its own state at another address.
  EXPECT_EQ(*read->shared_quad_state_list.front(), *pass->shared_quad_state_list.front());
  const DrawQuad::Material materials[] = {
      DrawQuad::Material::kDebugBorder,        DrawQuad::Material::kCompositorRenderPass,
      DrawQuad::Material::kSolidColor,         DrawQuad::Material::kStreamVideoContent,
      DrawQuad::Material::kSurfaceContent,     DrawQuad::Material::kTextureContent,
      DrawQuad::Material::kTiledContent,       DrawQuad::Material::kYuvVideoContent,
      DrawQuad::Material::kVideoHole,          DrawQuad::Material::kSharedElement};
  size_t i = 0;
  for (const DrawQuad* quad : read->quad_list) {
    EXPECT_EQ(quad->material, materials[i]) << i;
    EXPECT_EQ(quad->resources, pass->quad_list.ElementAt(i)->resources) << i;
    // An address comparison: only the first quad carried the state, and the nine after it must
    // point at that same object.
    EXPECT_EQ(quad->shared_quad_state, read->shared_quad_state_list.front()) << i;
    ++i;
  }
  EXPECT_EQ(read->id, pass->id);
  EXPECT_EQ(read->backdrop_filter_bounds, pass->backdrop_filter_bounds);
  EXPECT_FALSE(read->has_transparent_background);
  EXPECT_TRUE(read->has_per_quad_damage);
}

// A pass a frame was done with is read into, and reads as a new one does: nothing of what it
// held shows.
TEST_F(RenderPassTraitsTest, APassGivenBackIsReadIntoAsNew) {
  // The spare differs from the message wherever something could be left behind: it has ten quads
  // against one, sorting context 7 against 3, and a blur filter against none.
  CompositorRenderPassPtr pass = MakePass();
  AddQuad<SolidColorDrawQuad>(*pass, AddState(*pass, 3));
  weft::Message message = WriteStruct<wire::CompositorRenderPassDataView>(pass);
  const std::vector<uint8_t> written = PayloadBytes(message);

  std::vector<CompositorRenderPassPtr> done;
  done.push_back(MakePass());
  AddEveryKind(*done.back(), AddState(*done.back(), 7));
  done.back()->filters.Append(cc::FilterOperation::CreateBlurFilter(2.0f));
  // Kept as a bare pointer, for comparing addresses only, because the pass itself is handed over
  // in the next step.
  const CompositorRenderPass* spare = done.back().get();
  // Must come right before the read under test. The reader asks for a spare before it creates a
  // pass, so another read in between could use this one up.
  SpareRenderPasses::Get().Give(done);

  CompositorRenderPassPtr read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorRenderPassDataView>(message, &read));
  // Shows that the spare was really taken. Without this check the ones below would also pass on a
  // newly created pass.
  EXPECT_EQ(read.get(), spare);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::CompositorRenderPassDataView>(read)), written);
  EXPECT_EQ(read->quad_list.size(), 1u);
  EXPECT_TRUE(read->filters.IsEmpty());
}

// One pattern of quads over two states, with what the message and the read pass should hold.
// `states` and `carried` have one entry per quad and must be equally long.
struct SharingCase {
  const char* what;
  std::vector<int> states;  // The state index of each quad.
  // Whether the quad has a state of its own in the message; false where it has the same state as
  // the quad just before it.
  std::vector<bool> carried;
  // The number of runs, not of different states: each state carried becomes a new one in the read
  // pass.
  size_t read_states;
};

// The writer remembers only the previous quad's state. For s1 s2 s1 the third quad differs from
// the second, so s1 is carried again and the read pass has three states where the sender used two.
TEST_F(RenderPassTraitsTest, SharedQuadStateTravelsOncePerRun) {
  const SharingCase cases[] = {
      {"s1 s1 s2", {0, 0, 1}, {true, false, true}, 2},
      {"s1 s2 s1", {0, 1, 0}, {true, true, true}, 3},
      {"s1 s1 s1", {0, 0, 0}, {true, false, false}, 1},
  };
  for (const SharingCase& c : cases) {
    CompositorRenderPassPtr pass = MakePass();
    // Both states are added in each case, even where the quads use only the first. States travel
    // only on quads, so in s1 s1 s1 the unused second one never reaches the reader, and one state
    // is read.
    const SharedQuadState* states[] = {AddState(*pass, 1), AddState(*pass, 2)};
    for (int s : c.states) AddQuad<SolidColorDrawQuad>(*pass, states[s]);
    weft::Message message = WriteStruct<wire::CompositorRenderPassDataView>(pass);
    // The payload is inspected directly because the read pass cannot show which quads carried a
    // state: the reader gives those without one the nearest earlier state.
    auto* data = reinterpret_cast<wire::internal::CompositorRenderPass_Data*>(
        message.mutable_payload());
    auto* quads = data->quad_list.Get();
    ASSERT_EQ(quads->size(), c.states.size()) << c.what;
    for (size_t i = 0; i < c.states.size(); ++i)
      EXPECT_EQ(quads->at(i).Get()->sqs.Get() != nullptr, c.carried[i]) << c.what << i;

    CompositorRenderPassPtr read;
    ASSERT_TRUE(ValidateAndRead<wire::CompositorRenderPassDataView>(message, &read)) << c.what;
    ASSERT_EQ(read->shared_quad_state_list.size(), c.read_states) << c.what;
    size_t i = 0;
    for (const DrawQuad* quad : read->quad_list) {
      // The states were made with sorting contexts 1 and 2, so index 0 must read as 1 and index 1
      // as 2.
      EXPECT_EQ(quad->shared_quad_state->sorting_context_id, c.states[i] + 1) << c.what << i;
      ++i;
    }
  }
}

// An empty quad list is valid, unlike a null one, which the validator refuses. The rule that the
// first quad must carry a state has no quad to apply to here.
TEST_F(RenderPassTraitsTest, PassWithoutQuadsReadsWithoutState) {
  CompositorRenderPassPtr pass = MakePass();
  weft::Message message = WriteStruct<wire::CompositorRenderPassDataView>(pass);
  CompositorRenderPassPtr read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorRenderPassDataView>(message, &read));
  EXPECT_TRUE(read->quad_list.empty());
  EXPECT_TRUE(read->shared_quad_state_list.empty());
}

// The object a relative pointer at `field` points to.
uint8_t* Follow(uint8_t* field) {
  // The offset counts from the field itself and not from the start of the payload: a field at 104
  // that holds 40 leads to 144. An offset of 0 means null and would give back the field's own
  // address, so the field must be set.
  uint64_t offset;
  std::memcpy(&offset, field, 8);
  return field + offset;
}

// Both writers copy bytes, so `at` need not be aligned for the value's type. Neither checks
// bounds; the caller must stay inside the payload.
void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
void Put64(uint8_t* at, uint64_t value) { std::memcpy(at, &value, 8); }
// Points the relative pointer at `field` to `target`.
void Aim(uint8_t* field, const uint8_t* target) {
  // The difference is stored unsigned, so `target` has to lie after `field`; one before it would
  // turn into a huge offset.
  Put64(field, static_cast<uint64_t>(target - field));
}

// The pass's quad_list is at 104; the array's first element at 8 of it. A quad's `sqs` is at
// 32 and its union at 40: size, tag at 44, the state pointer at 48.
uint8_t* FirstQuad(uint8_t* pass) { return Follow(Follow(pass + 104) + 8); }
// Leads to the data of the quad's own kind, behind the union. The shared quad state is a different
// object, reached through the pointer at 32 of the quad.
uint8_t* FirstState(uint8_t* pass) { return Follow(FirstQuad(pass) + 48); }

// The kinds that ReadRules needs a quad of, because a patch touches fields that only that kind
// has.
enum class Kind { kSolid, kTexture, kYuv, kRenderPass };

// The single quad is also the first of its run, so it carries its state and the patches can follow
// its `sqs`. Apart from the patch, a case's pass should be one the reader accepts, or the refusal
// would have another cause.
CompositorRenderPassPtr PassWithOne(Kind kind) {
  CompositorRenderPassPtr pass = MakePass();
  const SharedQuadState* state = AddState(*pass, 0);
  switch (kind) {
    case Kind::kSolid:
      AddQuad<SolidColorDrawQuad>(*pass, state);
      break;
    case Kind::kTexture:
      AddQuad<TextureDrawQuad>(*pass, state)->resources.count = 1;
      break;
    case Kind::kYuv:
      // Lies between the refused 7 and the accepted 24; the kYuv cases overwrite it with values at
      // the edges.
      AddQuad<YUVVideoDrawQuad>(*pass, state)->bits_per_channel = 8;
      break;
    case Kind::kRenderPass:
      // The quad must name a pass other than 0 to be readable. The pass that holds it has id 1.
      AddQuad<CompositorRenderPassDrawQuad>(*pass, state)->render_pass_id =
          CompositorRenderPassId::FromUnsafeValue(2);
      break;
  }
  return pass;
}

// A case is judged in two steps, first by the validator on the raw bytes and then by the reader.
// When `validation` is not kNone the second step is skipped, and `accepted` and `reason` are not
// looked at.
struct RefusalCase {
  const char* what;
  Kind kind;
  // Gets the start of the payload, which is the pass's own struct, and changes bytes in place
  // without changing the message's size.
  void (*patch)(uint8_t* pass);
  ValidationError validation;
  bool accepted;
  const char* reason;  // Null: the annotation is left alone.
};

// Calls the validator and the reader separately, so that each refusal is pinned to the step that
// makes it. Well-formed bytes with values the reader will not take, such as id 0, must pass the
// first step.
TEST_F(RenderPassTraitsTest, ReadRules) {
  // Offsets count from the start of each object, with a rect's width at 16. Writing 20 there in
  // the visible rect, which starts at x 1, makes it end at 21, past the rect's 20. Cases come in
  // pairs around a limit where there is one: blend mode 28 and 29, or 24 and 25 bits. The state
  // offset 0xFFFFFFF8 fits in 32 bits and fails on range, while 2^32 does not fit and fails as an
  // offset.
  const RefusalCase cases[] = {
      {"pass id 0", Kind::kSolid, [](uint8_t* p) { Put64(Follow(p + 8) + 8, 0); },
       ValidationError::kNone, false, "Invalid render pass ID"},
      {"subtree as large as the output", Kind::kSolid, [](uint8_t*) {}, ValidationError::kNone,
       true, nullptr},
      {"subtree wider than the output", Kind::kSolid,
       [](uint8_t* p) { Put32(Follow(p + 16) + 16, 99); }, ValidationError::kNone, false,
       nullptr},
      {"negative subtree width", Kind::kSolid,
       [](uint8_t* p) { Put32(Follow(p + 72) + 8, static_cast<uint32_t>(-1)); },
       ValidationError::kNone, false, nullptr},
      {"first quad without a shared quad state", Kind::kSolid,
       [](uint8_t* p) { Put64(FirstQuad(p) + 32, 0); }, ValidationError::kNone, false,
       "No shared quad state"},
      {"quad state after a gap where the clip was", Kind::kSolid,
       [](uint8_t* p) { Put64(Follow(FirstQuad(p) + 32) + 40, 0); }, ValidationError::kNone,
       true, nullptr},
      {"shared quad state misaligned", Kind::kSolid,
       [](uint8_t* p) { Aim(FirstQuad(p) + 32, Follow(FirstQuad(p) + 32) + 4); },
       ValidationError::kMisalignedData, false, nullptr},
      {"shared quad state on the visible rect", Kind::kSolid,
       [](uint8_t* p) { Aim(FirstQuad(p) + 32, Follow(FirstQuad(p) + 16)); },
       ValidationError::kDataOutOfRange, false, nullptr},
      {"shared quad state past the end", Kind::kSolid,
       [](uint8_t* p) { Put64(FirstQuad(p) + 32, 0xFFFFFFF8); }, ValidationError::kDataOutOfRange,
       false, nullptr},
      {"shared quad state at an offset of 2^32", Kind::kSolid,
       [](uint8_t* p) { Put64(FirstQuad(p) + 32, uint64_t{1} << 32); },
       ValidationError::kBadPointerOffset, false, nullptr},
      {"null quad list", Kind::kSolid, [](uint8_t* p) { Put64(p + 104, 0); },
       ValidationError::kMissingValue, false, nullptr},
      {"visible rect past the rect", Kind::kSolid,
       [](uint8_t* p) { Put32(Follow(FirstQuad(p) + 16) + 16, 20); }, ValidationError::kNone,
       false, "Rect does not contain visible rect"},
      {"union tag 10", Kind::kSolid, [](uint8_t* p) { Put32(FirstQuad(p) + 44, 10); },
       ValidationError::kUnknownUnionTag, false, nullptr},
      {"blend mode 28", Kind::kSolid, [](uint8_t* p) { Put32(Follow(FirstQuad(p) + 32) + 56, 28); },
       ValidationError::kNone, true, nullptr},
      {"blend mode 29", Kind::kSolid, [](uint8_t* p) { Put32(Follow(FirstQuad(p) + 32) + 56, 29); },
       ValidationError::kNone, false, nullptr},
      {"texture overlay priority 3", Kind::kTexture,
       [](uint8_t* p) { Put32(FirstState(p) + 60, 3); }, ValidationError::kUnknownEnumValue,
       false, nullptr},
      {"texture protected video 3", Kind::kTexture,
       [](uint8_t* p) { Put32(FirstState(p) + 56, 3); }, ValidationError::kUnknownEnumValue,
       false, nullptr},
      {"texture resource 0xFFFFF446", Kind::kTexture,
       [](uint8_t* p) { Put32(Follow(FirstState(p) + 8) + 8, 0xFFFFF446); },
       ValidationError::kNone, true, nullptr},
      {"texture resource 0xFFFFF447", Kind::kTexture,
       [](uint8_t* p) { Put32(Follow(FirstState(p) + 8) + 8, 0xFFFFF447); },
       ValidationError::kNone, false, nullptr},
      {"bits per channel 7", Kind::kYuv, [](uint8_t* p) { Put32(FirstState(p) + 80, 7); },
       ValidationError::kNone, false, "Bits per channel too small"},
      {"bits per channel 24", Kind::kYuv, [](uint8_t* p) { Put32(FirstState(p) + 80, 24); },
       ValidationError::kNone, true, nullptr},
      {"bits per channel 25", Kind::kYuv, [](uint8_t* p) { Put32(FirstState(p) + 80, 25); },
       ValidationError::kNone, false, "Bits per channel too big"},
      {"pass quad naming pass 0", Kind::kRenderPass,
       [](uint8_t* p) { Put64(Follow(FirstState(p) + 8) + 8, 0); }, ValidationError::kNone,
       false, "Draw quad invalid render pass ID"},
  };
  for (const RefusalCase& c : cases) {
    CompositorRenderPassPtr pass = PassWithOne(c.kind);
    weft::Message message = WriteStruct<wire::CompositorRenderPassDataView>(pass);
    // Patched after writing, since the damage must be in the bytes; the pass itself stays valid.
    // Each case writes a new message, so patches do not add up.
    c.patch(message.mutable_payload());
    EXPECT_EQ(ValidateStruct<wire::CompositorRenderPassDataView>(message), c.validation)
        << c.what;
    // The reader follows the pointers in the payload, so bytes whose offsets failed validation
    // must not reach it.
    if (c.validation != ValidationError::kNone) continue;
    // Reset before each read, or a reason left by an earlier case could pass for this one's.
    ClearFailureReason();
    CompositorRenderPassPtr read;
    EXPECT_EQ(weft::internal::Deserialize<wire::CompositorRenderPassDataView>(
                  reinterpret_cast<wire::internal::CompositorRenderPass_Data*>(
                      message.mutable_payload()),
                  &read, &message),
              c.accepted)
        << c.what;
    // "earlier" is expected both for accepted passes and for refusals that give no reason, such as
    // a subtree wider than the output.
    EXPECT_EQ(DeserializationFailureReason(), c.reason ? c.reason : "earlier") << c.what;
  }
}

// Resource counts follow the ids: a mask id of 0 is no resource, an A-plane id of 0 no plane.
TEST_F(RenderPassTraitsTest, ResourceCountsFollowTheIds) {
  // The sender's counts do not decide the result. The pass quad has no mask id and reads as 0
  // resources. The video quad says 4 but sets only its first id, so its A plane is missing and it
  // reads as 3, even though its second and third ids are unset too.
  CompositorRenderPassPtr pass = MakePass();
  const SharedQuadState* state = AddState(*pass, 0);
  AddQuad<CompositorRenderPassDrawQuad>(*pass, state)->render_pass_id =
      CompositorRenderPassId::FromUnsafeValue(2);
  auto* yuv = AddQuad<YUVVideoDrawQuad>(*pass, state);
  yuv->resources.ids[0] = ResourceId::FromUnsafeValue(1);
  yuv->resources.count = 4;
  weft::Message message = WriteStruct<wire::CompositorRenderPassDataView>(pass);
  CompositorRenderPassPtr read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorRenderPassDataView>(message, &read));
  EXPECT_EQ(read->quad_list.ElementAt(0)->resources.count, 0u);
  EXPECT_EQ(read->quad_list.ElementAt(1)->resources.count, 3u);
}

}  // namespace
}  // namespace loom
