/*
 * Builds small compositor frames for up to a handful of surfaces, aggregates them from the root
 * surface and checks the single frame that comes out. A scene is submitted bottom up or top down,
 * Aggregate(root_id_) resolves the surface quads, and the result is checked in one of two ways.
 * Flatten reduces it to the solid rectangles seen on the display, which must not depend on how
 * passes were arranged, while other checks look at the passes, quads, states and owners
 * themselves. Many tests run one scene both merged into the embedder's pass and drawn through a
 * pass of its own. The damage tests make their own aggregator and need an earlier full
 * aggregation, so that the second one sees only the damage under test.
 */
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "platform/base/bind.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/gfx/delegated_ink_metadata.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The child is small enough to be moved well inside the root: placed at (50, 40) it ends at (90,
// 70), within 100 x 80, so a test that moves it there sees no clipping by the root's edge.
constexpr gfx::Size kEmbedRootSize(100, 80);
constexpr gfx::Size kEmbedChildSize(40, 30);

// A solid colour as it lands on the display: its visible rect in root target space, clipped
// by every clip and pass on the way.
struct DrawnRect {
  gfx::Rect rect;
  SkColor color;

  // Matchers compare expected and drawn rectangles with this, so a rect off by one pixel or a
  // colour off by one bit fails the test.
  bool operator==(const DrawnRect&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DrawnRect; without it a failed match would print raw bytes in place of the rect and the hex
// colour.
void PrintTo(const DrawnRect& drawn, std::ostream* os) {
  *os << drawn.rect.ToString() << " #" << std::hex << drawn.color;
}

// Searches linearly and returns a pointer into the frame, valid only as long as the frame lives.
// Null means that no pass has the id, which callers treat as a pass quad that points nowhere.
const AggregatedRenderPass* FindPass(const AggregatedFrame& frame, AggregatedRenderPassId id) {
  for (const auto& pass : frame.render_passes) {
    if (pass->id == id) return pass.get();
  }
  return nullptr;
}

// Walks a pass front to back and recurses where a pass quad is met, carrying the transform to the
// root and the clip gathered so far. Quads hidden behind others are still listed, and opacity,
// masks and blend modes are ignored. Kinds other than solid colour and pass quads add nothing. The
// result goes through `out` because ASSERT macros need a function that returns void.
void Flatten(const AggregatedFrame& frame, const AggregatedRenderPass& pass,
             const gfx::Transform& to_root, const gfx::Rect& clip_in_root,
             std::vector<DrawnRect>& out) {
  for (const DrawQuad* quad : pass.quad_list) {
    const SharedQuadState& state = *quad->shared_quad_state;
    // The quad's own transform applies first, then the one of the pass it is in. Swapping the
    // factors would scale or rotate offsets that belong to the outer pass.
    const gfx::Transform quad_to_root = to_root * state.quad_to_target_transform;
    gfx::Rect clip = clip_in_root;
    // A state's clip is given in the target space of its pass, not in quad space, so it is mapped
    // with to_root alone. For a pass placed at (30, 20), a clip of (0, 0, 20, 20) becomes (30, 20,
    // 20, 20) whatever the quad's own scale is.
    if (state.clip_rect)
      clip.Intersect(cc::MathUtil::MapEnclosingClippedRect(to_root, *state.clip_rect));
    gfx::Rect rect = cc::MathUtil::MapEnclosingClippedRect(quad_to_root, quad->visible_rect);
    rect.Intersect(clip);
    if (quad->material == DrawQuad::Material::kSolidColor) {
      // A quad clipped away completely leaves no entry, so expected lists name only what can be
      // seen.
      if (!rect.IsEmpty()) out.push_back({rect, SolidColorDrawQuad::MaterialCast(quad)->color});
    } else if (quad->material == DrawQuad::Material::kAggregatedRenderPass) {
      const AggregatedRenderPass* drawn =
          FindPass(frame, AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      // On failure this leaves only the current call; the callers go on with the quads that
      // follow, so a missing pass may also show up as a shorter list.
      ASSERT_NE(drawn, nullptr);
      // The drawn pass keeps its own coordinates and is placed by the quad's transform, so the
      // origin of the quad's rect does not move it. The quad's clipped visible rect becomes the
      // limit for everything inside.
      Flatten(frame, *drawn, quad_to_root, rect, out);
    }
  }
}

// Starts at the last pass, which is the root, since a pass comes after those it draws. A frame
// without passes gives an empty list.
std::vector<DrawnRect> Flatten(const AggregatedFrame& frame) {
  std::vector<DrawnRect> out;
  if (frame.render_passes.empty()) return out;
  const AggregatedRenderPass& root = *frame.render_passes.back();
  Flatten(frame, root, gfx::Transform(), root.output_rect, out);
  return out;
}

// Adds the comparison's result as 0 or 1, so it counts only quads that draw another pass directly
// from this one; quads inside those passes are not followed.
size_t CountPassQuads(const AggregatedRenderPass& pass) {
  size_t count = 0;
  for (const DrawQuad* quad : pass.quad_list)
    count += quad->material == DrawQuad::Material::kAggregatedRenderPass;
  return count;
}

// Gives each test a root, a child and another surface of different clients, with no frame
// submitted yet. What a test leaves unsubmitted has nothing to show, so each test submits the
// surfaces its scene needs before it aggregates.
class SurfaceAggregatorEmbedTest : public SurfaceAggregatorTestBase {
 protected:
  SurfaceAggregatorEmbedTest()
      : root_id_(MakeId(kRootSink)), child_id_(MakeId(kChildSink)), other_id_(MakeId(kOtherSink)) {
    root_ = CreateSurface(root_client_, root_id_, kEmbedRootSize);
    child_ = CreateSurface(child_client_, child_id_, kEmbedChildSize);
    other_ = CreateSurface(other_client_, other_id_, kEmbedChildSize);
  }

  // One surface quad of a FrameEmbedding scene. Members after the id may be left out: the
  // transform is then identity, there is no clip, and merging is allowed. The clip is in the
  // target space of the embedding pass, so the transform does not move it.
  struct Embedding {
    SurfaceId id;
    gfx::Transform transform;
    std::optional<gfx::Rect> clip;
    bool allow_merge = true;
  };

  // A frame of `size` whose root pass draws the embeddings in front of a solid background.
  static CompositorFrame FrameEmbedding(const gfx::Size& size, SkColor background,
                                        const std::vector<Embedding>& embeddings) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* pass = AddPass(frame, 1, gfx::Rect(size), gfx::Rect(size));
    // Quad lists run front to back, so embeddings go in before the background and the first
    // embedding is the frontmost. Tests rely on this order when they take front() of the state or
    // quad list to reach the first embedding.
    for (const Embedding& embedding : embeddings) {
      // Each embedding gets a 40 x 30 quad under a state of its own, whatever the real size of the
      // surface it names. Separate states keep one embedding's transform and clip from reaching
      // the next.
      SharedQuadState* state = AddState(pass, gfx::Rect(kEmbedChildSize), embedding.transform);
      state->clip_rect = embedding.clip;
      AddSurfaceQuad(pass, gfx::Rect(kEmbedChildSize), embedding.id)->allow_merge =
          embedding.allow_merge;
    }
    // The background needs a new state, or it would be drawn with the transform and clip of the
    // last embedding.
    AddState(pass, gfx::Rect(size));
    AddSolidQuad(pass, gfx::Rect(size), background);
    return frame;
  }

  // The child: a 10x10 red pass of its own (id 2), drawn by its root pass.
  void SubmitChildWithAnInnerPass() {
    // The inner pass is added before the pass that draws it, because the last pass in a frame is
    // its root.
    CompositorFrame child_frame = MakeFrame();
    CompositorRenderPass* inner = AddPass(child_frame, 2, gfx::Rect(10, 10), gfx::Rect(10, 10));
    AddState(inner, gfx::Rect(10, 10));
    AddSolidQuad(inner, gfx::Rect(10, 10), SK_ColorRED);
    CompositorRenderPass* child_root =
        AddPass(child_frame, 1, gfx::Rect(kEmbedChildSize), gfx::Rect(kEmbedChildSize));
    AddState(child_root, gfx::Rect(10, 10));
    // Refers to the inner pass by its id, 2, and covers the same 10 x 10 area, so the child shows
    // only a red square in its corner and leaves the rest of its 40 x 30 empty.
    AddPassQuad(child_root, gfx::Rect(10, 10), 2);
    Submit(child_, std::move(child_frame));
  }

  const SurfaceId root_id_;
  const SurfaceId child_id_;
  const SurfaceId other_id_;
  Surface* root_ = nullptr;
  Surface* child_ = nullptr;
  Surface* other_ = nullptr;
};

// One surface drawn from two places must yield one copy of each pass with two quads that draw it,
// and the same pixels whether its root pass is merged or not.
TEST_F(SurfaceAggregatorEmbedTest, ASurfaceEmbeddedTwiceIsCopiedOnce) {
  for (bool allow_merge : {false, true}) {
    SCOPED_TRACE(allow_merge);
    // The child has a pass of its own besides its root, so even merging copies a pass.
    SubmitChildWithAnInnerPass();
    Submit(root_,
           FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                          {{child_id_, gfx::Transform::MakeTranslation(0, 0), {}, allow_merge},
                           {child_id_, gfx::Transform::MakeTranslation(50, 40), {}, allow_merge}}));

    AggregatedFrame frame = Aggregate(root_id_);

    // An insertion that fails means two passes share an id, which would leave a pass quad without
    // a single pass to point at.
    std::set<uint64_t> ids;
    for (const auto& pass : frame.render_passes) {
      EXPECT_TRUE(ids.insert(pass->id.GetUnsafeValue()).second) << pass->id.GetUnsafeValue();
    }
    // Merged, the child's root dissolves into the root pass and only the inner pass and the root
    // are left, so 2. Not merged, the child's root is a third pass, still only one for both
    // embeddings.
    EXPECT_EQ(frame.render_passes.size(), allow_merge ? 2u : 3u);
    // Both placements show the 10 x 10 red square, at the origin and moved by (50, 40). They keep
    // the embedding order and lie in front of the background.
    EXPECT_THAT(Flatten(frame), ElementsAre(DrawnRect{gfx::Rect(10, 10), SK_ColorRED},
                                            DrawnRect{gfx::Rect(50, 40, 10, 10), SK_ColorRED},
                                            DrawnRect{gfx::Rect(kEmbedRootSize), SK_ColorWHITE}));
    // A pass drawn from two places is redrawn whole.
    for (const auto& pass : frame.render_passes) EXPECT_EQ(pass->damage_rect, pass->output_rect);
  }
}

// The renderer shares its per-frame caps by client: each copied pass carries the client of the
// surface it comes from, none for the browser's own.
TEST_F(SurfaceAggregatorEmbedTest, EachCopiedPassCarriesTheClientOfItsSurface) {
  SubmitChildWithAnInnerPass();
  Submit(other_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  // Merging is switched off for both embeddings, because a merged root pass would vanish into the
  // embedder's pass and leave no pass to carry its client.
  Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                               {{child_id_, gfx::Transform(), {}, /*allow_merge=*/false},
                                {other_id_, gfx::Transform::MakeTranslation(50, 40), {}, false}}));

  AggregatedFrame frame = Aggregate(root_id_);

  std::vector<std::optional<uint32_t>> clients;
  for (const auto& pass : frame.render_passes) clients.push_back(pass->client_id);
  // Passes come in the order in which they are needed: the child's inner pass, the child's root
  // pass, the other surface's pass and then the root. The child is therefore listed twice, and the
  // root has no client.
  EXPECT_THAT(clients, ElementsAre(kChildSink.client_id(), kChildSink.client_id(),
                                   kOtherSink.client_id(), std::nullopt));
}

// The renderer charges the time of each quad it draws to the client whose content the quad is,
// merged into another's pass or not.
TEST_F(SurfaceAggregatorEmbedTest, EachQuadIsOwnedByTheClientOfItsContent) {
  // Expands the run-length list of owners into one owner per quad. A run starts at first_quad and
  // holds until the next one starts; quads before the first run belong to the pass's own client.
  // For example, runs (0, A), (1, B), (2, A) over three quads give A, B, A.
  const auto owners_of = [](const AggregatedRenderPass& pass) {
    std::vector<std::optional<uint32_t>> owners;
    size_t run = 0;
    std::optional<uint32_t> owner = pass.client_id;
    for (size_t i = 0; i < pass.quad_list.size(); ++i) {
      // Steps over every run that starts at or before quad i, so the last of several wins. `run`
      // never goes back, which relies on the runs being ordered by first_quad.
      for (; run < pass.quad_owners.size() && pass.quad_owners[run].first_quad <= i; ++run)
        owner = pass.quad_owners[run].client;
      owners.push_back(owner);
    }
    return owners;
  };
  const uint32_t child = kChildSink.client_id();
  const uint32_t other = kOtherSink.client_id();
  // The child embeds the other client and draws over and under it.
  CompositorFrame child_frame = MakeFrame();
  CompositorRenderPass* child_root =
      AddPass(child_frame, 1, gfx::Rect(kEmbedChildSize), gfx::Rect(kEmbedChildSize));
  AddState(child_root, gfx::Rect(10, 10));
  AddSolidQuad(child_root, gfx::Rect(10, 10), SK_ColorRED);
  AddState(child_root, gfx::Rect(kEmbedChildSize));
  AddSurfaceQuad(child_root, gfx::Rect(kEmbedChildSize), other_id_);
  AddState(child_root, gfx::Rect(kEmbedChildSize));
  AddSolidQuad(child_root, gfx::Rect(kEmbedChildSize), SK_ColorGREEN);
  Submit(child_, std::move(child_frame));
  Submit(other_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));

  // Only the root's frame changes between the rounds. The child's embedding of the other surface
  // allows merging in both, so the flag decides only whether the child gets a pass of its own.
  for (bool allow_merge : {true, false}) {
    SCOPED_TRACE(allow_merge);
    Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                                 {{child_id_, gfx::Transform(), {}, allow_merge}}));
    AggregatedFrame frame = Aggregate(root_id_);
    const AggregatedRenderPass& root = *frame.render_passes.back();
    if (allow_merge) {
      ASSERT_EQ(frame.render_passes.size(), 1u);
      // All three levels end in one pass, so the owner changes at each border: the child's red,
      // the other's blue, the child's green again, then the root's white with no client. The
      // return to the child after the nested content is the step most easily lost.
      EXPECT_THAT(owners_of(root), ElementsAre(child, other, child, std::nullopt));
    } else {
      ASSERT_EQ(frame.render_passes.size(), 2u);
      // The child's pass is its own; drawing it into the root is the child's too.
      EXPECT_THAT(owners_of(*frame.render_passes[0]), ElementsAre(child, other, child));
      // The root has just two quads here, the one that draws the child's pass and its own
      // background.
      EXPECT_THAT(owners_of(root), ElementsAre(child, std::nullopt));
    }
  }
}

// Root and child embed each other. The aggregation must end, draw each surface once and leave out
// the embedding that would enter the root a second time.
TEST_F(SurfaceAggregatorEmbedTest, ACycleIsDrawnOnceAndStopped) {
  for (bool allow_merge : {false, true}) {
    SCOPED_TRACE(allow_merge);
    Submit(root_,
           FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                          {{child_id_, gfx::Transform::MakeTranslation(10, 10), {}, allow_merge}}));
    // Closes the cycle. The root embedded here lies in front of the child's blue, so entering it
    // again would put a white rectangle before the blue one in the flattened list.
    Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE,
                                  {{root_id_, gfx::Transform(), {}, allow_merge}}));

    AggregatedFrame frame = Aggregate(root_id_);

    // The inner embedding of the root adds no pass in either round: one pass when the child is
    // merged, otherwise the child's and the root's.
    EXPECT_EQ(frame.render_passes.size(), allow_merge ? 1u : 2u);
    EXPECT_THAT(Flatten(frame), ElementsAre(DrawnRect{gfx::Rect(10, 10, 40, 30), SK_ColorBLUE},
                                            DrawnRect{gfx::Rect(kEmbedRootSize), SK_ColorWHITE}));
  }
}

// Covers what a surface quad shows when its surface is smaller than the quad or not there at all:
// the primary, the fallback with or without filled borders, the stretched fallback, or the quad's
// default colour.
TEST_F(SurfaceAggregatorEmbedTest, FallbacksGuttersAndDefaultColours) {
  constexpr SkColor kFallbackColor = 0xFFFF00FF;
  // Larger than the 40 x 30 surfaces by 20 each way, so an unstretched fallback leaves a strip at
  // the right and one at the bottom uncovered.
  const gfx::Rect kQuadRect(60, 50);
  struct Case {
    const char* name;
    bool primary_exists;
    bool fallback_exists;
    SkColor fallback_background;
    bool stretch;
    std::vector<DrawnRect> expected;
  };
  // Primary and fallback both draw green at the same size. The first case can still tell them
  // apart, since using the fallback there would add gutters in its background colour.
  const DrawnRect content{gfx::Rect(kEmbedChildSize), SK_ColorGREEN};
  // The expected gutters do not overlap: the right one, (40, 0, 20, 50), takes the full height of
  // the quad, and the bottom one, (0, 30, 40, 20), only the width of the content. They come before
  // the content in the quad order. Stretched, the 40 x 30 content covers the whole 60 x 50 in one
  // rectangle.
  const std::vector<Case> cases = {
      {"the primary is shown", true, true, kFallbackColor, false, {content}},
      {"a smaller fallback gets gutters",
       false,
       true,
       kFallbackColor,
       false,
       {{gfx::Rect(40, 0, 20, 50), kFallbackColor},
        {gfx::Rect(0, 30, 40, 20), kFallbackColor},
        content}},
      {"a transparent fallback colour: no gutters",
       false,
       true,
       SK_ColorTRANSPARENT,
       false,
       {content}},
      {"a stretched fallback: no gutters",
       false,
       true,
       kFallbackColor,
       true,
       {{gfx::Rect(kQuadRect), SK_ColorGREEN}}},
      {"nothing to show: the quad's default colour",
       false,
       false,
       kFallbackColor,
       false,
       {{gfx::Rect(kQuadRect), SK_ColorWHITE}}},
  };
  FakeSurfaceClient fallback_client;
  FakeSurfaceClient primary_client;
  uint32_t sequence = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has surfaces newer than those of the cases before.
    const SurfaceId fallback_id = MakeId(kOtherSink, sequence++);
    const SurfaceId primary_id = MakeId(kOtherSink, sequence++);
    // The fallback surface is created in every case, but gets a frame only if the case says it
    // exists. A surface without a frame must count as nothing to show, just like the primary,
    // which is not even created.
    Surface* fallback = CreateSurface(fallback_client, fallback_id, kEmbedChildSize);
    CompositorFrame fallback_frame = MakeFrame();
    // The gutter colour comes from the metadata of the fallback's frame, not from the surface
    // quad, whose own default colour is white.
    fallback_frame.metadata.root_background_color = c.fallback_background;
    CompositorRenderPass* pass =
        AddPass(fallback_frame, 1, gfx::Rect(kEmbedChildSize), gfx::Rect(kEmbedChildSize));
    AddState(pass, gfx::Rect(kEmbedChildSize));
    AddSolidQuad(pass, gfx::Rect(kEmbedChildSize));
    if (c.fallback_exists) Submit(fallback, std::move(fallback_frame));
    if (c.primary_exists) {
      Surface* primary = CreateSurface(primary_client, primary_id, kEmbedChildSize);
      Submit(primary, FrameEmbedding(kEmbedChildSize, SK_ColorGREEN, {}));
    }

    CompositorFrame root_frame = MakeFrame();
    CompositorRenderPass* root =
        AddPass(root_frame, 1, gfx::Rect(kEmbedRootSize), gfx::Rect(kEmbedRootSize));
    AddState(root, kQuadRect);
    auto* quad = root->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
    // Set up by hand because the quad needs a range with both a fallback and a primary id, as well
    // as the stretch flag.
    quad->SetNew(root->shared_quad_state_list.back(), kQuadRect, kQuadRect,
                 SurfaceRange(fallback_id, primary_id), SK_ColorWHITE, c.stretch);
    Submit(root_, std::move(root_frame));

    EXPECT_THAT(Flatten(Aggregate(root_id_)), ElementsAreArray(c.expected));
  }
}

// Unlike a valid id with nothing to show, which paints the quad's default colour, an invalid id
// leaves no quad behind: only the root's background may appear.
TEST_F(SurfaceAggregatorEmbedTest, AnInvalidEmbeddingDrawsNothingAtAll) {
  // Each id is broken in one part and otherwise borrows valid parts from the child: the frame sink
  // id, the first number of the local id, and the embed token. The check therefore has to look at
  // all of them.
  const SurfaceId invalid_ids[] = {
      SurfaceId(FrameSinkId(0, 0), child_id_.local_surface_id()),
      SurfaceId(kChildSink, LocalSurfaceId(0, 1, child_id_.local_surface_id().embed_token())),
      SurfaceId(kChildSink, LocalSurfaceId(1, 1, base::UnguessableToken())),
  };
  for (const SurfaceId& id : invalid_ids) {
    SCOPED_TRACE(id.ToString());
    Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorWHITE, {{id, gfx::Transform()}}));
    EXPECT_THAT(Flatten(Aggregate(root_id_)),
                ElementsAre(DrawnRect{gfx::Rect(kEmbedRootSize), SK_ColorWHITE}));
  }
}

// Root → child (clipped, moved) → other (scaled, clipped), drawn merged and not merged: the
// same pixels either way. The merged frame is kept as a golden case.
TEST_F(SurfaceAggregatorEmbedTest, ClipsAndTransformsComposeThroughThreeLevels) {
  // Front to back. Other's 40 x 30 becomes (35, 25, 20, 15) on the display, and the child's clip
  // becomes (30, 20, 20, 20), which cuts it to 15 x 15. The child spans (30, 20) to (70, 50) and
  // the root's clip ends at (60, 45), which leaves 30 x 25.
  const std::vector<DrawnRect> golden = {
      // other's 40 x 30 content scaled by 0.5 at (5, 5) inside child, which sits at (30, 20)
      // under a root clip of (0, 0, 60, 45), and child clips other to (0, 0, 20, 20).
      {gfx::Rect(35, 25, 15, 15), SK_ColorRED},
      {gfx::Rect(30, 20, 30, 25), SK_ColorBLUE},
      {gfx::Rect(kEmbedRootSize), SK_ColorWHITE},
  };
  for (bool allow_merge : {true, false}) {
    SCOPED_TRACE(allow_merge);
    gfx::Transform scale_and_move = gfx::Transform::MakeTranslation(5, 5);
    // Scale applies to the content before the translation already in the transform, so (0, 0, 40,
    // 30) maps to (5, 5, 20, 15). In the other order the offset would be halved too.
    scale_and_move.Scale(0.5, 0.5);
    Submit(other_, FrameEmbedding(kEmbedChildSize, SK_ColorRED, {}));
    Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE,
                                  {{other_id_, scale_and_move, gfx::Rect(20, 20), allow_merge}}));
    Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                                 {{child_id_, gfx::Transform::MakeTranslation(30, 20),
                                   gfx::Rect(60, 45), allow_merge}}));

    AggregatedFrame frame = Aggregate(root_id_);

    // Merging must work at both levels to end with one pass. Without it, other, child and root
    // have one pass each, and the clips have to survive on the quads that draw them.
    EXPECT_EQ(frame.render_passes.size(), allow_merge ? 1u : 3u);
    EXPECT_THAT(Flatten(frame), ElementsAreArray(golden));
  }
}

// Each row departs from the plain case, and the result is read from the number of passes: one if
// the child's root pass was merged, two if it was kept and drawn by a pass quad.
TEST_F(SurfaceAggregatorEmbedTest, WhenAnEmbeddedRootPassIsMerged) {
  struct Case {
    const char* name;
    float opacity;
    float de_jelly_delta_y;
    bool allow_merge;
    bool is_reflection;
    gfx::Transform transform;
    bool with_copy_request;
    bool merged;
    SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  };
  gfx::Transform rotation;
  rotation.Rotate(30);
  gfx::Transform scale;
  scale.Scale(2, 2);
  // The two opacities bracket the limit below which a pass is needed: 0.999 still counts as opaque
  // and 0.998 does not. A scale alone does not prevent merging, nor does a moved reflection, but a
  // reflection that is scaled does.
  const std::vector<Case> cases = {
      {"plain", 1.f, 0.f, true, false, {}, false, true},
      {"opacity 0.999", 0.999f, 0.f, true, false, {}, false, true},
      {"opacity 0.998", 0.998f, 0.f, true, false, {}, false, false},
      {"a de-jelly delta", 1.f, 1.f, true, false, {}, false, false},
      {"merging not allowed", 1.f, 0.f, false, false, {}, false, false},
      {"a copy request", 1.f, 0.f, true, false, {}, true, false},
      {"a rotation", 1.f, 0.f, true, false, rotation, false, false},
      {"a scale", 1.f, 0.f, true, false, scale, false, true},
      {"a moved reflection", 1.f, 0.f, true, true, gfx::Transform::MakeTranslation(5, 5), false,
       true},
      {"a scaled reflection", 1.f, 0.f, true, true, scale, false, false},
      {"a blend mode", 1.f, 0.f, true, false, {}, false, false, SkBlendMode::kMultiply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
    // The request must be made after the child has its frame and before the aggregation. It asks
    // for the output of the child's root pass, which exists as an output of its own only if the
    // pass is not merged.
    if (c.with_copy_request) {
      child_->RequestCopyOfOutputOnRootRenderPass(std::make_unique<CopyOutputRequest>(
          CopyOutputRequest::ResultFormat::RGBA,
          CopyOutputRequest::ResultDestination::kSystemMemory,
          base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
    }
    CompositorFrame root_frame = FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                                                {{child_id_, c.transform, {}, c.allow_merge}});
    // FrameEmbedding puts the embedding first, so front() is the state of the surface quad and not
    // of the background.
    SharedQuadState* state = root_frame.render_pass_list.back()->shared_quad_state_list.front();
    state->opacity = c.opacity;
    state->de_jelly_delta_y = c.de_jelly_delta_y;
    state->blend_mode = c.blend_mode;
    // The cast holds because the first quad is the surface quad that FrameEmbedding added.
    auto* quad =
        static_cast<SurfaceDrawQuad*>(root_frame.render_pass_list.back()->quad_list.front());
    quad->is_reflection = c.is_reflection;
    Submit(root_, std::move(root_frame));

    AggregatedFrame frame = Aggregate(root_id_);

    // Asserted and not merely expected, since the checks below take front() for the child's pass.
    // When merged, front() and back() are the same single pass.
    ASSERT_EQ(frame.render_passes.size(), c.merged ? 1u : 2u);
    EXPECT_EQ(CountPassQuads(*frame.render_passes.back()), c.merged ? 0u : 1u);
    // A request lands on the copied pass it was made for.
    EXPECT_EQ(frame.render_passes.front()->copy_requests.size(), c.with_copy_request ? 1u : 0u);
  }
}

// A rounded mask on the embedding can be passed on to merged quads only if it is marked fast and
// the child has no mask already; a state holds one mask_filter_info, so two masks cannot both be
// carried.
TEST_F(SurfaceAggregatorEmbedTest, RoundedCornersAllowMergingOnlyWhereTheyCanBeCarried) {
  struct Case {
    const char* name;
    gfx::RRectF embedder_mask;
    bool fast;
    bool child_has_mask;
    bool merged;
  };
  // A radius of 0 makes this an ordinary rectangle, which does not stand in the way of merging
  // even though a mask is set. The other mask differs only in its radius of 4.
  const gfx::RRectF plain(gfx::RectF(40, 30), 0);
  const gfx::RRectF rounded(gfx::RectF(40, 30), 4);
  const std::vector<Case> cases = {
      {"no mask", {}, false, false, true},
      {"a plain rectangle", plain, false, false, true},
      {"rounded, not fast", rounded, false, false, false},
      {"rounded and fast", rounded, true, false, true},
      {"rounded and fast over a masked child", rounded, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompositorFrame child_frame = FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {});
    if (c.child_has_mask) {
      // The child embeds nothing, so its first state is the one of its blue background.
      child_frame.render_pass_list.back()->shared_quad_state_list.front()->mask_filter_info =
          gfx::MaskFilterInfo(rounded);
    }
    Submit(child_, std::move(child_frame));
    CompositorFrame root_frame =
        FrameEmbedding(kEmbedRootSize, SK_ColorWHITE, {{child_id_, gfx::Transform()}});
    SharedQuadState* state = root_frame.render_pass_list.back()->shared_quad_state_list.front();
    state->mask_filter_info = gfx::MaskFilterInfo(c.embedder_mask);
    state->is_fast_rounded_corner = c.fast;
    Submit(root_, std::move(root_frame));

    AggregatedFrame frame = Aggregate(root_id_);

    EXPECT_EQ(frame.render_passes.size(), c.merged ? 1u : 2u);
  }
}

// A merged child's state carries the embedder's mask when there is one, else its own, moved
// with the child into the embedder's target.
TEST_F(SurfaceAggregatorEmbedTest, AMergedStateCarriesTheMaskInForce) {
  // One row of masks on both sides and the mask and flag that the merged state must end up with. A
  // default RRectF stands for no mask.
  struct Case {
    const char* name;
    gfx::RRectF embedder_mask;
    gfx::RRectF child_mask;
    bool child_fast;
    gfx::RRectF expected_mask;
    bool expected_fast;
  };
  const gfx::RRectF embedder(gfx::RectF(40, 30), 4);
  const gfx::RRectF child(gfx::RectF(2, 3, 20, 10), 2);
  // The child's mask at (2, 3) moved by the embedding's (10, 20) gives (12, 23). The embedder's
  // mask is already in the root's target space, so the last case expects it unmoved.
  const gfx::RRectF moved_child(gfx::RectF(12, 23, 20, 10), 2);
  const std::vector<Case> cases = {
      {"none", {}, {}, false, {}, false},
      {"the child's own, moved with it", {}, child, true, moved_child, true},
      {"the child's own, not fast", {}, child, false, moved_child, false},
      {"the embedder's", embedder, {}, true, embedder, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompositorFrame child_frame = FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {});
    SharedQuadState* child_state =
        child_frame.render_pass_list.back()->shared_quad_state_list.front();
    child_state->mask_filter_info = gfx::MaskFilterInfo(c.child_mask);
    child_state->is_fast_rounded_corner = c.child_fast;
    Submit(child_, std::move(child_frame));
    CompositorFrame root_frame = FrameEmbedding(
        kEmbedRootSize, SK_ColorWHITE, {{child_id_, gfx::Transform::MakeTranslation(10, 20)}});
    SharedQuadState* state = root_frame.render_pass_list.back()->shared_quad_state_list.front();
    state->mask_filter_info = gfx::MaskFilterInfo(c.embedder_mask);
    // Set in every case, so the cases that expect false show that the embedder's flag counts only
    // together with a mask of its own; otherwise the child's flag is kept.
    state->is_fast_rounded_corner = true;
    Submit(root_, std::move(root_frame));

    AggregatedFrame frame = Aggregate(root_id_);

    ASSERT_EQ(frame.render_passes.size(), 1u);
    // The embedding comes before the background, so the first state of the root pass is the one
    // merged from the child.
    const SharedQuadState& merged = *frame.render_passes[0]->shared_quad_state_list.front();
    EXPECT_EQ(merged.mask_filter_info, gfx::MaskFilterInfo(c.expected_mask));
    EXPECT_EQ(merged.is_fast_rounded_corner, c.expected_fast);
  }
}

// Limits the size of a copied pass's output, while the content and the quad that draws the pass
// keep their geometry.
TEST_F(SurfaceAggregatorEmbedTest, CopiedPassesAreCutToTheMaximumRenderTargetSize) {
  FakeSurfaceClient wide_client;
  const SurfaceId wide_id = MakeId(kOtherSink, 2);
  Surface* wide = CreateSurface(wide_client, wide_id, gfx::Size(300, 50));
  // A maximum of 0 means no limit. With 100, the 300 wide pass is cut to 100, and its height of
  // 50, already below the limit, stays.
  for (int max_size : {0, 100}) {
    SCOPED_TRACE(max_size);
    aggregator_.SetMaxRenderTargetSize(max_size);
    CompositorFrame child_frame = MakeFrame();
    // The output rect does not start at the origin, so the test also shows that cutting keeps (10,
    // 20) and takes away only from the far side.
    CompositorRenderPass* pass =
        AddPass(child_frame, 1, gfx::Rect(10, 20, 300, 50), gfx::Rect(10, 20, 300, 50));
    AddState(pass, gfx::Rect(10, 20, 300, 50));
    AddSolidQuad(pass, gfx::Rect(10, 20, 300, 50));
    Submit(wide, std::move(child_frame));
    Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorWHITE,
                                 {{wide_id, gfx::Transform(), {}, /*allow_merge=*/false}}));

    AggregatedFrame frame = Aggregate(root_id_);

    ASSERT_EQ(frame.render_passes.size(), 2u);
    EXPECT_EQ(frame.render_passes[0]->output_rect,
              max_size ? gfx::Rect(10, 20, 100, 50) : gfx::Rect(10, 20, 300, 50));
    // The quad that draws it keeps the uncut rect.
    EXPECT_EQ(frame.render_passes[1]->quad_list.front()->rect, gfx::Rect(10, 20, 300, 50));
  }
}

// A child's root pass is kept only if some quad still draws it, wherever that quad stands in the
// order. An invisible embedding must neither keep the pass alive nor remove one that another
// embedding needs.
TEST_F(SurfaceAggregatorEmbedTest, AnEmbeddedRootPassWithNothingVisibleIsDropped) {
  struct Case {
    const char* name;
    std::vector<bool> visible;  // one embedding of the child per entry, in drawing order
    size_t pass_quads;
  };
  const std::vector<Case> cases = {
      {"alone", {false}, 0},
      {"after an embedding that shows it", {true, false}, 1},
      {"before an embedding that shows it", {false, true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubmitChildWithAnInnerPass();
    CompositorFrame root_frame = MakeFrame();
    CompositorRenderPass* root =
        AddPass(root_frame, 1, gfx::Rect(kEmbedRootSize), gfx::Rect(kEmbedRootSize));
    for (bool visible : c.visible) {
      AddState(root, gfx::Rect(kEmbedChildSize));
      SurfaceDrawQuad* quad = AddSurfaceQuad(root, gfx::Rect(kEmbedChildSize), child_id_);
      // Merging would remove the child's root pass in any case and hide what is tested here.
      quad->allow_merge = false;
      // Only the visible part is emptied; the quad keeps its full rect, so an aggregator that
      // looked at the rect would still draw the pass.
      if (!visible) quad->visible_rect = gfx::Rect();
    }
    Submit(root_, std::move(root_frame));

    AggregatedFrame frame = Aggregate(root_id_);

    // The child's inner pass stays; its root pass only while a quad draws it.
    ASSERT_EQ(frame.render_passes.size(), 2u + c.pass_quads);
    EXPECT_EQ(CountPassQuads(*frame.render_passes.back()), c.pass_quads);
    // The state of a dropped embedding stays in the root pass, so there is one for each embedding,
    // visible or not.
    EXPECT_EQ(frame.render_passes.back()->shared_quad_state_list.size(), c.visible.size());
    for (const auto& pass : frame.render_passes) {
      // Follows every pass quad to its target: dropping a pass must not leave a quad that names
      // it.
      for (const DrawQuad* quad : pass->quad_list) {
        if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
        EXPECT_NE(FindPass(frame, AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id),
                  nullptr);
      }
    }
  }
}

// A quad marked secure_output_only shows its texture only if the output is secure and nothing
// copies the pass. A copy request forces black even on a secure output, since the copy would carry
// the content elsewhere.
TEST_F(SurfaceAggregatorEmbedTest, SecureContentIsBlackedOutWhereItMustNotShow) {
  struct Case {
    const char* name;
    bool output_is_secure;
    bool copy_request;
    DrawQuad::Material expected;
  };
  const std::vector<Case> cases = {
      {"insecure output", false, false, DrawQuad::Material::kSolidColor},
      {"secure output", true, false, DrawQuad::Material::kTextureContent},
      {"secure output, copied", true, true, DrawQuad::Material::kSolidColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting stays on the fixture's aggregator, so each case sets it explicitly before
    // aggregating.
    aggregator_.set_output_is_secure(c.output_is_secure);
    CompositorFrame frame = MakeFrame();
    frame.resource_list.push_back(Resource(7));
    CompositorRenderPass* root =
        AddPass(frame, 1, gfx::Rect(kEmbedRootSize), gfx::Rect(kEmbedRootSize));
    AddState(root, gfx::Rect(kEmbedChildSize));
    AddTextureQuad(root, gfx::Rect(kEmbedChildSize), 7)->secure_output_only = true;
    Submit(root_, std::move(frame));
    if (c.copy_request) {
      root_->RequestCopyOfOutputOnRootRenderPass(std::make_unique<CopyOutputRequest>(
          CopyOutputRequest::ResultFormat::RGBA,
          CopyOutputRequest::ResultDestination::kSystemMemory,
          base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
    }

    AggregatedFrame aggregated = Aggregate(root_id_);

    ASSERT_EQ(aggregated.render_passes.size(), 1u);
    const DrawQuad* quad = aggregated.render_passes[0]->quad_list.front();
    EXPECT_EQ(quad->material, c.expected);
    EXPECT_EQ(quad->rect, gfx::Rect(kEmbedChildSize));
    // Holds for the black replacement too: the solid quad still refers to the one resource of the
    // texture it stands for.
    EXPECT_EQ(quad->resources.count, 1u);
    if (c.expected == DrawQuad::Material::kSolidColor) {
      EXPECT_EQ(SolidColorDrawQuad::MaterialCast(quad)->color, SK_ColorBLACK);
    }
  }
}

// When several surfaces bring ink metadata, the one with the latest timestamp is kept and its
// point is moved to the root's space. The child's (2, 2) under a placement of (30, 20) becomes
// (32, 22).
TEST_F(SurfaceAggregatorEmbedTest, TheNewestInkMetadataWinsInRootSpace) {
  struct Case {
    const char* name;
    int root_ms;
    int child_ms;
    gfx::PointF expected_point;
  };
  // The root's ink is at (1, 1); the child's at (2, 2) in a child placed at (30, 20).
  const std::vector<Case> cases = {
      {"the child's is newer", 5, 6, gfx::PointF(32, 22)},
      {"the root's is newer", 6, 5, gfx::PointF(1, 1)},
      {"equal times: the later one", 5, 5, gfx::PointF(32, 22)},
  };
  // The point lies on the diagonal at `at`, and `ms` is the timestamp that is compared; the other
  // fields are the same for root and child and take no part in the choice.
  auto ink = [](float at, int ms) {
    return std::make_unique<gfx::DelegatedInkMetadata>(
        gfx::PointF(at, at), 3.0, 0xFF0000FFu, base::TimeTicks() + base::Milliseconds(ms),
        gfx::RectF(0, 0, 10, 10), base::TimeTicks(), false);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompositorFrame child_frame = FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {});
    child_frame.metadata.delegated_ink_metadata = ink(2, c.child_ms);
    Submit(child_, std::move(child_frame));
    CompositorFrame root_frame = FrameEmbedding(
        kEmbedRootSize, SK_ColorWHITE, {{child_id_, gfx::Transform::MakeTranslation(30, 20)}});
    root_frame.metadata.delegated_ink_metadata = ink(1, c.root_ms);
    Submit(root_, std::move(root_frame));

    AggregatedFrame frame = Aggregate(root_id_);

    ASSERT_TRUE(frame.ink_metadata);
    EXPECT_EQ(frame.ink_metadata->point(), c.expected_point);
  }
}

// The embedder puts three quads under one state, but the merged child's state comes between them
// in the output. The quad after the surface must therefore get a second copy of the embedder's
// state rather than fall under the child's.
TEST_F(SurfaceAggregatorEmbedTest, AQuadAfterASurfaceGetsAStateOfItsOwn) {
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* root =
      AddPass(frame, 1, gfx::Rect(kEmbedRootSize), gfx::Rect(kEmbedRootSize));
  AddState(root, gfx::Rect(kEmbedRootSize));
  AddSolidQuad(root, gfx::Rect(10, 10), SK_ColorRED);
  AddSurfaceQuad(root, gfx::Rect(kEmbedChildSize), child_id_);
  AddSolidQuad(root, gfx::Rect(10, 10), SK_ColorGREEN);
  Submit(root_, std::move(frame));

  AggregatedFrame aggregated = Aggregate(root_id_);

  ASSERT_EQ(aggregated.render_passes.size(), 1u);
  const AggregatedRenderPass& pass = *aggregated.render_passes[0];
  ASSERT_EQ(pass.quad_list.size(), 3u);
  EXPECT_EQ(pass.quad_list.ElementAt(0)->shared_quad_state,
            pass.shared_quad_state_list.ElementAt(0));
  // The green quad points at the last state, the fresh copy, and not back at the first. With the
  // child's in between this makes three states out of the root's single one.
  EXPECT_EQ(pass.quad_list.ElementAt(2)->shared_quad_state, pass.shared_quad_state_list.back());
  EXPECT_EQ(pass.shared_quad_state_list.size(), 3u);
}

// With aggregate_only_damaged set, quads that lie outside the damage are left out of the copied
// pass. The fixture's aggregator is not used, since the flag is given in the constructor.
TEST_F(SurfaceAggregatorEmbedTest, OnlyDamagedContentIsCopiedWhenAsked) {
  SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/true, false);
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  // Red lies at the origin, green at (50, 50) and the child at (60, 0), so a damage of 10 x 10 at
  // the origin meets red alone.
  auto root_frame = [&](const gfx::Rect& damage) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kEmbedRootSize), damage);
    AddState(root, gfx::Rect(10, 10));
    AddSolidQuad(root, gfx::Rect(10, 10), SK_ColorRED);
    AddState(root, gfx::Rect(10, 10), gfx::Transform::MakeTranslation(50, 50));
    AddSolidQuad(root, gfx::Rect(10, 10), SK_ColorGREEN);
    AddState(root, gfx::Rect(kEmbedChildSize), gfx::Transform::MakeTranslation(60, 0));
    AddSurfaceQuad(root, gfx::Rect(kEmbedChildSize), child_id_);
    return frame;
  };
  auto aggregate = [&] {
    return aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                gfx::Rect(), -1);
  };
  // The first aggregation takes in the whole root and the child's new frame. In the second the
  // child has not changed, so the only damage left is the root's.
  Submit(root_, root_frame(gfx::Rect(kEmbedRootSize)));
  EXPECT_EQ(aggregate().render_passes.back()->quad_list.size(), 3u);

  Submit(root_, root_frame(gfx::Rect(10, 10)));
  AggregatedFrame frame = aggregate();

  // The green quad and the child lie outside the damage; the green quad's state stays.
  ASSERT_EQ(frame.render_passes.size(), 1u);
  const AggregatedRenderPass& pass = *frame.render_passes[0];
  ASSERT_EQ(pass.quad_list.size(), 1u);
  EXPECT_EQ(SolidColorDrawQuad::MaterialCast(pass.quad_list.front())->color, SK_ColorRED);
  // Red's and green's states are there although green has no quad; the child adds none, as nothing
  // of it was merged.
  EXPECT_EQ(pass.shared_quad_state_list.size(), 2u);
}

// Lists the solid colours that stand directly in one pass, in quad order, without following pass
// quads and without any clipping. Unlike Flatten it therefore also sees quads that have no area on
// the display.
std::vector<SkColor> SolidColors(const AggregatedRenderPass& pass) {
  std::vector<SkColor> colors;
  for (const DrawQuad* quad : pass.quad_list) {
    if (quad->material == DrawQuad::Material::kSolidColor)
      colors.push_back(SolidColorDrawQuad::MaterialCast(quad)->color);
  }
  return colors;
}

// A quad is left out only if the damage can be shown to miss it. Where the damage cannot be
// brought into quad space, the quad is copied even if the frame has no damage.
TEST_F(SurfaceAggregatorEmbedTest, WithoutDamageOnlyWhatDamageCannotBeMappedOntoIsCopied) {
  SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/true, false);
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  // A transform without inverse: the root's damage cannot be brought into its quads' space.
  const gfx::Transform flattened = gfx::Transform::MakeScale(0, 1);
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kEmbedRootSize), gfx::Rect(kEmbedRootSize));
  AddState(root, gfx::Rect(10, 10));
  AddSolidQuad(root, gfx::Rect(10, 10), SK_ColorRED);
  AddState(root, gfx::Rect(10, 10), flattened);
  AddSolidQuad(root, gfx::Rect(10, 10), SK_ColorGREEN);
  AddState(root, gfx::Rect(kEmbedChildSize), flattened);
  AddSurfaceQuad(root, gfx::Rect(kEmbedChildSize), child_id_);
  Submit(root_, std::move(frame));
  auto aggregate = [&] {
    return aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                gfx::Rect(), -1);
  };
  // On the first aggregation everything is damaged, so all three colours are there, including the
  // child's, merged under the flattening transform.
  EXPECT_THAT(SolidColors(*aggregate().render_passes.back()),
              ElementsAre(SK_ColorRED, SK_ColorGREEN, SK_ColorBLUE));

  // Nothing changed: the frame has no damage at all.
  AggregatedFrame undamaged = aggregate();
  ASSERT_EQ(undamaged.render_passes.size(), 1u);
  EXPECT_TRUE(undamaged.render_passes[0]->damage_rect.IsEmpty());
  // Red has an invertible transform, misses the empty damage and is dropped. Green and the child's
  // blue stay, because for them the miss cannot be proved.
  EXPECT_THAT(SolidColors(*undamaged.render_passes[0]), ElementsAre(SK_ColorGREEN, SK_ColorBLUE));
}

TEST_F(SurfaceAggregatorEmbedTest, WithoutDamageASurfaceUnderAnUnmappablePlacementIsCopied) {
  // The grandchild is placed by a translation in the child; what places the child decides
  // whether the root's damage, none, can be brought into the grandchild's space.
  struct Case {
    // Covers each placement twice, once with the child merged and once through its own pass, since
    // the transform reaches the grandchild by a different route in each.
    const char* name;
    gfx::Transform child_transform;
    // Merged, the child's placement is the grandchild's target transform; drawn through a pass
    // of its own, it is that pass's transform to the root target.
    bool allow_merge;
    // Set where the placement has no inverse. The child's own green shares that placement, so it
    // is expected to be copied along with the grandchild's blue.
    bool grandchild_copied_undamaged;
  };
  const Case cases[] = {
      {"translated, merged", gfx::Transform::MakeTranslation(5, 5), true, false},
      {"translated, own pass", gfx::Transform::MakeTranslation(5, 5), false, false},
      {"flattened, merged", gfx::Transform::MakeScale(0, 1), true, true},
      {"flattened, own pass", gfx::Transform::MakeScale(0, 1), false, true},
  };
  Submit(other_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorGREEN,
                                {{other_id_, gfx::Transform::MakeTranslation(5, 5)}}));
  // Joins the colours of all passes in frame order. A child's pass precedes the root's, and a
  // merged child precedes the root's background, so both arrangements give the same list.
  auto colors = [](const AggregatedFrame& frame) {
    std::vector<SkColor> all;
    for (const auto& pass : frame.render_passes) {
      const std::vector<SkColor> drawn = SolidColors(*pass);
      all.insert(all.end(), drawn.begin(), drawn.end());
    }
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new aggregator for each case starts without any memory of earlier frames, so its first
    // aggregation copies the whole scene and the second is the undamaged one.
    SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/true, false);
    Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorBLACK,
                                 {{child_id_, c.child_transform, std::nullopt, c.allow_merge}}));
    auto aggregate = [&] {
      return aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                  gfx::Rect(), -1);
    };
    EXPECT_THAT(colors(aggregate()), ElementsAre(SK_ColorBLUE, SK_ColorGREEN, SK_ColorBLACK));

    // Nothing changed: the root's own quads are placed where its damage maps.
    const std::vector<SkColor> undamaged = colors(aggregate());
    if (c.grandchild_copied_undamaged) {
      // The root's black is missing even here: it is placed by an identity transform, so the empty
      // damage can be seen to miss it.
      EXPECT_THAT(undamaged, ElementsAre(SK_ColorBLUE, SK_ColorGREEN));
    } else {
      EXPECT_THAT(undamaged, ::testing::IsEmpty());
    }
  }
}

// Pins the borders of the overlap test, where right and bottom edges are exclusive, and repeats it
// with a moved state to show that damage and quads are compared in the same space.
TEST_F(SurfaceAggregatorEmbedTest, AQuadIsCopiedOnlyWhereItOverlapsTheDamage) {
  // Around damage at (20, 20), 10 x 10: a quad that only touches it, or is empty, is left out.
  struct Case {
    gfx::Rect rect;
    SkColor color;
    bool copied;
  };
  // The first four touch the damage from (20, 20) to (30, 30) at one edge each: the first, for
  // example, ends at x = 20, where the damage begins. The fifth lies inside but has no width. The
  // sixth and seventh overlap it by the single pixels (20, 20) and (29, 29), and the last contains
  // it.
  const Case kQuads[] = {
      {gfx::Rect(10, 20, 10, 10), 0xFF000001, false},
      {gfx::Rect(30, 20, 5, 5), 0xFF000002, false},
      {gfx::Rect(20, 10, 10, 10), 0xFF000003, false},
      {gfx::Rect(20, 30, 10, 10), 0xFF000004, false},
      {gfx::Rect(25, 25, 0, 5), 0xFF000005, false},
      {gfx::Rect(19, 19, 2, 2), 0xFF000006, true},
      {gfx::Rect(29, 29, 5, 5), 0xFF000007, true},
      {gfx::Rect(0, 0, 90, 70), 0xFF000008, true},
  };
  // Collected in the order of the table, which is also the quad order, so the check covers order
  // as well as choice.
  std::vector<SkColor> copied;
  for (const Case& c : kQuads) {
    if (c.copied) copied.push_back(c.color);
  }
  // The quads' state moves them; the damage is brought into their space.
  for (const gfx::Vector2d offset : {gfx::Vector2d(), gfx::Vector2d(-7, 3)}) {
    SCOPED_TRACE(offset.ToString());
    SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/true, false);
    auto submit = [&](const gfx::Rect& damage) {
      CompositorFrame frame = MakeFrame();
      CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kEmbedRootSize), damage);
      AddState(root, gfx::Rect(kEmbedRootSize),
               gfx::Transform::MakeTranslation(offset.x(), offset.y()));
      // Taking the offset away cancels the state's translation, so quads land at the same place on
      // the display in both rounds. With (-7, 3), the quad at (19, 19) is stored at (26, 16), and
      // the damage seen from quad space starts at (27, 17).
      for (const Case& c : kQuads) AddSolidQuad(root, c.rect - offset, c.color);
      Submit(root_, std::move(frame));
      return aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                  gfx::Rect(), -1);
    };
    // The result is not used. This full aggregation goes first so that the next one is limited to
    // the small damage.
    submit(gfx::Rect(kEmbedRootSize));
    EXPECT_THAT(SolidColors(*submit(gfx::Rect(20, 20, 10, 10)).render_passes.back()),
                ElementsAreArray(copied));
  }
}

// Checks that splitting a pass into runs keeps every quad under the right state, in order, for
// damages that hit different runs, and that runs with nothing to copy still leave their state
// behind.
TEST_F(SurfaceAggregatorEmbedTest, EachRunOfQuadsIsCopiedUnderItsOwnStateAndDamage) {
  // Runs of quads under one state, split by state changes and a child surface, with a pass quad
  // inside one; the run after the surface has the state of the one before it.
  SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/true, false);
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  constexpr SkColor kInner = 0xFF000010;
  const DrawnRect a1{gfx::Rect(0, 0, 10, 10), 0xFF000001};
  const DrawnRect a2{gfx::Rect(60, 0, 10, 10), 0xFF000002};
  const DrawnRect b1{gfx::Rect(40, 50, 10, 10), 0xFF000003};
  // A pass is drawn from its quad's state's origin.
  const DrawnRect inner{gfx::Rect(30, 40, 10, 10), kInner};
  const DrawnRect b2{gfx::Rect(30, 60, 10, 10), 0xFF000004};
  const DrawnRect child{gfx::Rect(gfx::Point(60, 10), kEmbedChildSize), SK_ColorBLUE};
  const DrawnRect b3{gfx::Rect(40, 40, 10, 10), 0xFF000005};
  const DrawnRect c1{gfx::Rect(0, 70, 10, 10), 0xFF000006};
  // All rectangles in front-to-back order and in root space. The expected result for any damage is
  // the part of this list that intersects it.
  const std::vector<DrawnRect> scene = {a1, a2, b1, inner, b2, child, b3, c1};
  auto submit = [&](const gfx::Rect& damage) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* pass = AddPass(frame, 2, gfx::Rect(10, 10), gfx::Rect(10, 10));
    // Agrees with the offset of the state that draws the pass, so that damage in root space
    // reaches the pass's quads at the place where they are shown.
    pass->transform_to_root_target = gfx::Transform::MakeTranslation(30, 40);
    AddState(pass, gfx::Rect(10, 10));
    AddSolidQuad(pass, gfx::Rect(10, 10), kInner);
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kEmbedRootSize), damage);
    AddState(root, gfx::Rect(kEmbedRootSize));
    AddSolidQuad(root, a1.rect, a1.color);
    AddSolidQuad(root, a2.rect, a2.color);
    const gfx::Vector2d b_offset(30, 40);
    // The pointer is kept because the quad after the surface uses this same state again, when it
    // is no longer the last one in the list.
    SharedQuadState* b = AddState(root, gfx::Rect(kEmbedRootSize),
                                  gfx::Transform::MakeTranslation(b_offset.x(), b_offset.y()));
    AddSolidQuad(root, b1.rect - b_offset, b1.color);
    AddPassQuad(root, inner.rect - b_offset, 2);
    AddSolidQuad(root, b2.rect - b_offset, b2.color);
    AddState(root, gfx::Rect(kEmbedChildSize), gfx::Transform::MakeTranslation(60, 10));
    AddSurfaceQuad(root, gfx::Rect(kEmbedChildSize), child_id_);
    auto* after_surface = root->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
    // Set by hand with state b, since the last state in the list is by now the surface's. Without
    // this the quad would be drawn at the child's placement.
    after_surface->SetNew(b, b3.rect - b_offset, b3.rect - b_offset, b3.color, false);
    AddState(root, gfx::Rect(kEmbedRootSize), gfx::Transform::MakeTranslation(0, 70));
    AddSolidQuad(root, c1.rect - gfx::Vector2d(0, 70), c1.color);
    Submit(root_, std::move(frame));
    return aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                gfx::Rect(), -1);
  };
  // In turn these meet everything; a1 alone; the two runs of b with the pass between them; c1
  // alone; the child alone, with a rect that reaches beyond the root's edge; the corner where b1,
  // inner and b3 meet; and nothing.
  const gfx::Rect kDamages[] = {
      gfx::Rect(kEmbedRootSize),
      gfx::Rect(0, 0, 10, 10),
      gfx::Rect(35, 45, 20, 20),
      gfx::Rect(0, 70, 10, 10),
      gfx::Rect(85, 5, 40, 40),
      gfx::Rect(39, 49, 2, 2),
      gfx::Rect(),
  };
  for (const gfx::Rect& damage : kDamages) {
    SCOPED_TRACE(damage.ToString());
    // Each damage is tried after a full frame, so the result does not depend on which damage came
    // before it.
    submit(gfx::Rect(kEmbedRootSize));
    std::vector<DrawnRect> expected;
    // An empty damage intersects nothing, so the last round expects no rectangle at all, though
    // the root pass itself must still be there.
    for (const DrawnRect& drawn : scene) {
      if (drawn.rect.Intersects(damage)) expected.push_back(drawn);
    }
    const AggregatedFrame frame = submit(damage);
    EXPECT_THAT(Flatten(frame), ElementsAreArray(expected));
    // A state for each run, copied or not, and the child's where it is copied.
    ASSERT_FALSE(frame.render_passes.empty());
    // The states are a, b, b again after the surface, and c, which makes 4, and the merged child's
    // is the fifth. State b is written twice even when the child between its runs is left out.
    EXPECT_EQ(frame.render_passes.back()->shared_quad_state_list.size(),
              child.rect.Intersects(damage) ? 5u : 4u);
  }
}

// The common kinds of a run are copied into room made for the run; a texture shown as black or
// a rarer kind closes that room and is copied on its own, and the rest of the run goes on after
// it. Damage leaves quads out anywhere in the run. Every copy keeps its place, kind and fields,
// under the run's state, drawing the display's resources.
TEST_F(SurfaceAggregatorEmbedTest, ARunIsCopiedWholeAroundTheQuadsItsRoomDoesNotTake) {
  using Material = DrawQuad::Material;
  // Only the kind and the secure flag are listed, as rect and colour follow from the position in
  // the table.
  struct Quad {
    Material material;
    bool secure = false;
  };
  // Secure textures stand at 2 and 8 and debug borders at 4 and 5, so the run is interrupted in
  // the middle, twice in a row and at its very end.
  const Quad kQuads[] = {
      {Material::kSolidColor},     {Material::kTextureContent}, {Material::kTextureContent, true},
      {Material::kSolidColor},     {Material::kDebugBorder},    {Material::kDebugBorder},
      {Material::kTextureContent}, {Material::kSolidColor},     {Material::kTextureContent, true},
  };
  constexpr uint32_t kResource = 7;
  SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/true, false);
  // Quad i lies at (10 i, 0), 10 x 10.
  auto submit = [&](const gfx::Rect& damage) {
    CompositorFrame frame = MakeFrame();
    frame.resource_list.push_back(Resource(kResource));
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kEmbedRootSize), damage);
    // The run is moved down by 5, so quad i appears at (10 i, 5) in root space, while its rect
    // stays at y = 0. The damages below are in root space and start at y = 5.
    AddState(root, gfx::Rect(kEmbedRootSize), gfx::Transform::MakeTranslation(0, 5));
    for (size_t i = 0; i < std::size(kQuads); ++i) {
      const gfx::Rect rect(10 * static_cast<int>(i), 0, 10, 10);
      // Carries the index in its low bits, so a copied quad can be traced back to its source and a
      // swapped or repeated copy is noticed. Textures take it as their background colour.
      const auto color = static_cast<SkColor>(0xFF000000 + i);
      switch (kQuads[i].material) {
        case Material::kSolidColor:
          AddSolidQuad(root, rect, color);
          break;
        case Material::kTextureContent: {
          TextureDrawQuad* texture = AddTextureQuad(root, rect, kResource);
          texture->secure_output_only = kQuads[i].secure;
          texture->background_color = color;
          break;
        }
        default: {
          auto* border = root->CreateAndAppendDrawQuad<DebugBorderDrawQuad>();
          border->SetNew(root->shared_quad_state_list.back(), rect, rect, color, 2);
          break;
        }
      }
    }
    Submit(root_, std::move(frame));
    return aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                gfx::Rect(), -1);
  };
  // Whole; a texture and one shown as black, which ends the copy; the two rarer quads alone;
  // all but the first.
  const gfx::Rect kDamages[] = {gfx::Rect(kEmbedRootSize), gfx::Rect(15, 5, 10, 10),
                                gfx::Rect(41, 5, 18, 10), gfx::Rect(10, 5, 80, 1)};
  for (const gfx::Rect& damage : kDamages) {
    SCOPED_TRACE(damage.ToString());
    submit(gfx::Rect(kEmbedRootSize));
    const AggregatedFrame frame = submit(damage);
    ASSERT_EQ(frame.render_passes.size(), 1u);
    const AggregatedRenderPass& pass = *frame.render_passes[0];
    // Closing the room in the middle of the run must not start another state: all quads, however
    // they were copied, share this one.
    ASSERT_EQ(pass.shared_quad_state_list.size(), 1u);
    const SharedQuadState* state = pass.shared_quad_state_list.front();
    std::vector<size_t> expected;
    // Repeats the overlap test in root space. Damage (15, 5, 10, 10) spans x from 15 to 25 and
    // picks quads 1 and 2, (41, 5, 18, 10) picks the borders 4 and 5, and (10, 5, 80, 1) picks 1
    // to 8 through a strip one pixel high.
    for (size_t i = 0; i < std::size(kQuads); ++i) {
      if (gfx::Rect(10 * static_cast<int>(i), 5, 10, 10).Intersects(damage)) expected.push_back(i);
    }
    ASSERT_EQ(pass.quad_list.size(), expected.size());
    // `n` counts copied quads and `i` is the index in the source, so a quad left out earlier in
    // the run shifts the position but not the expected rect and colour.
    for (size_t n = 0; n < expected.size(); ++n) {
      const size_t i = expected[n];
      SCOPED_TRACE(i);
      const DrawQuad* quad = pass.quad_list.ElementAt(n);
      const auto color = static_cast<SkColor>(0xFF000000 + i);
      EXPECT_EQ(quad->rect, gfx::Rect(10 * static_cast<int>(i), 0, 10, 10));
      EXPECT_EQ(quad->shared_quad_state, state);
      // Uses the kind in the source, so it includes textures shown as black, which keep their
      // resource.
      if (kQuads[i].material == Material::kTextureContent) {
        ASSERT_EQ(quad->resources.count, 1u);
        // The copy must name the display's id for the resource and not the 7 that the client used.
        // The provider then confirms that this id belongs to the root's surface.
        EXPECT_NE(quad->resources.ids[0], ResourceId::FromUnsafeValue(kResource));
        EXPECT_EQ(provider_.GetSurfaceId(quad->resources.ids[0]), root_id_);
      } else {
        EXPECT_EQ(quad->resources.count, 0u);
      }
      if (kQuads[i].secure) {
        ASSERT_EQ(quad->material, Material::kSolidColor);
        EXPECT_EQ(SolidColorDrawQuad::MaterialCast(quad)->color, SK_ColorBLACK);
        // The black replacement does not keep the source's colour, so the comparison by kind below
        // does not apply to it.
        continue;
      }
      ASSERT_EQ(quad->material, kQuads[i].material);
      switch (quad->material) {
        case Material::kSolidColor:
          EXPECT_EQ(SolidColorDrawQuad::MaterialCast(quad)->color, color);
          break;
        case Material::kTextureContent:
          EXPECT_EQ(TextureDrawQuad::MaterialCast(quad)->background_color, color);
          break;
        default:
          EXPECT_EQ(DebugBorderDrawQuad::MaterialCast(quad)->color, color);
          break;
      }
    }
  }
}

// The root submits one frame and never another, yet shows three different things: the surface
// chosen for an embedding, and that surface's latest frame, must be looked up again in each
// aggregation.
TEST_F(SurfaceAggregatorEmbedTest, ARangeIsResolvedAfreshInEachAggregation) {
  // The root asks for a newer child surface than there is and is shown the older one.
  const SurfaceId newer_id = MakeId(kChildSink, 2);
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorBLUE, {}));
  // Names only an id, leaving the embedding untransformed. No surface with that id exists yet, so
  // the aggregator falls back to the older surface of the same sink.
  Submit(root_, FrameEmbedding(kEmbedRootSize, SK_ColorBLACK, {{newer_id}}));
  const DrawnRect background{gfx::Rect(kEmbedRootSize), SK_ColorBLACK};
  EXPECT_THAT(Flatten(Aggregate(root_id_)),
              ElementsAre(DrawnRect{gfx::Rect(kEmbedChildSize), SK_ColorBLUE}, background));

  // The older surface's new frame.
  Submit(child_, FrameEmbedding(kEmbedChildSize, SK_ColorRED, {}));
  EXPECT_THAT(Flatten(Aggregate(root_id_)),
              ElementsAre(DrawnRect{gfx::Rect(kEmbedChildSize), SK_ColorRED}, background));

  // The surface asked for arrives.
  Surface* newer = CreateSurface(child_client_, newer_id, kEmbedChildSize);
  Submit(newer, FrameEmbedding(kEmbedChildSize, SK_ColorGREEN, {}));
  // Once the newer surface has a frame it replaces the older one, although the older still has its
  // red frame and the root has not submitted again.
  EXPECT_THAT(Flatten(Aggregate(root_id_)),
              ElementsAre(DrawnRect{gfx::Rect(kEmbedChildSize), SK_ColorGREEN}, background));
}

}  // namespace
}  // namespace loom::test
