/*
 * Checks what the aggregator makes of a small tree of surfaces: pass ids, damage, resources,
 * latency records, copy requests and the answers it gives between aggregations. The tests submit
 * frames for a root and a child surface, aggregate, and compare the passes that come out, the last
 * of which is the display's root pass. State carries over from one aggregation to the next, so
 * several tests aggregate once to set a baseline and then look at the second result. The looping
 * tests reuse one fixture for all their cases and submit new frames at the start of each.
 */
#include "loom/service/display/aggregation/surface_aggregator.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display/aggregation/display_damage_tracker.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "loom/service/surfaces/pending_copy_output_request.h"
#include "platform/base/bind.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"

namespace loom::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr gfx::Size kTreeRootSize(100, 80);
constexpr gfx::Size kTreeChildSize(40, 30);

// Keeps the order of the frame's list, so an expectation on the result checks the drawing order as
// well as the ids.
std::vector<uint64_t> PassIds(const AggregatedFrame& frame) {
  std::vector<uint64_t> ids;
  for (const auto& pass : frame.render_passes) ids.push_back(pass->id.GetUnsafeValue());
  return ids;
}

// The callback ignores its result, because the tests only look at which pass a request ends up on.
std::unique_ptr<CopyOutputRequest> MakeCopyRequest() {
  return std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce([](std::unique_ptr<CopyOutputResult>) {}));
}

// The tree: the root surface (100 x 80) draws its own pass 2 (50 x 40, one texture) at the
// origin, in front of a child surface (40 x 30, one solid quad) placed at (50, 40).
class SurfaceAggregatorTest : public SurfaceAggregatorTestBase {
 protected:
  // The surfaces have no active frame until a test submits one, so a test can also look at the
  // state before that.
  SurfaceAggregatorTest()
      : root_id_(MakeId(kRootSink)), child_id_(MakeId(kChildSink)) {
    root_ = CreateSurface(root_client_, root_id_, kTreeRootSize);
    child_ = CreateSurface(child_client_, child_id_, kTreeChildSize);
  }

  // Pass 2 is added before pass 1, which draws it and is the frame's root. The child's place (50,
  // 40, 40, 30) meets the 50 x 40 pass only at a corner, so damage in one does not touch the other
  // unless a filter widens it.
  CompositorFrame RootFrame(float blur = 0.f, bool embed_child = true) {
    CompositorFrame frame = MakeFrame();
    // Resource 7 backs the texture quad below; without it the frame is invalid, which one test
    // brings about by clearing the list.
    frame.resource_list.push_back(Resource(7));
    CompositorRenderPass* pass = AddPass(frame, 2, gfx::Rect(50, 40), gfx::Rect(50, 40));
    if (blur > 0) pass->filters.Append(cc::FilterOperation::CreateBlurFilter(blur));
    AddState(pass, gfx::Rect(50, 40));
    AddTextureQuad(pass, gfx::Rect(50, 40), 7);
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kTreeRootSize), gfx::Rect(kTreeRootSize));
    AddState(root, gfx::Rect(50, 40));
    AddPassQuad(root, gfx::Rect(50, 40), 2);
    if (embed_child) {
      AddState(root, gfx::Rect(kTreeChildSize), gfx::Transform::MakeTranslation(50, 40));
      // Drawn through a pass of its own, which these tests look at.
      AddSurfaceQuad(root, gfx::Rect(kTreeChildSize), child_id_)->allow_merge = false;
    }
    return frame;
  }

  // The only pass has id 1, the same number as the root surface's root pass. The two can share an
  // aggregated frame only because ids are remapped per surface.
  static CompositorFrame ChildFrame(const gfx::Rect& damage = gfx::Rect(kTreeChildSize)) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* pass = AddPass(frame, 1, gfx::Rect(kTreeChildSize), damage);
    AddState(pass, gfx::Rect(kTreeChildSize));
    AddSolidQuad(pass, gfx::Rect(kTreeChildSize));
    return frame;
  }

  const SurfaceId root_id_;
  const SurfaceId child_id_;
  Surface* root_ = nullptr;
  Surface* child_ = nullptr;
};

// The root surface is resolved first: its pass 2 becomes 1 and its pass 1 becomes 2, then the
// child's pass 1 becomes 3. The output order is 1, 3, 2, as both drawn passes must come before the
// root pass that draws them.
TEST_F(SurfaceAggregatorTest, AggregatesTheTreeWithRemappedIds) {
  Submit(child_, ChildFrame());
  Submit(root_, RootFrame());

  AggregatedFrame frame = Aggregate(root_id_);

  // Ids are handed out as the surfaces are resolved: the root's passes, then the child's.
  ASSERT_THAT(PassIds(frame), ElementsAre(1u, 3u, 2u));
  const AggregatedRenderPass& own_pass = *frame.render_passes[0];
  EXPECT_EQ(own_pass.output_rect, gfx::Rect(50, 40));
  EXPECT_EQ(own_pass.damage_rect, gfx::Rect(50, 40));
  ASSERT_EQ(own_pass.quad_list.size(), 1u);
  // The client's number 7 is replaced by one from the display's provider, because two clients may
  // use the same number. The provider can still tell which surface the new id came from.
  const ResourceId drawn_resource = own_pass.quad_list.front()->resources.ids[0];
  EXPECT_NE(drawn_resource, ResourceId::FromUnsafeValue(7));
  EXPECT_EQ(provider_.GetSurfaceId(drawn_resource), root_id_);

  const AggregatedRenderPass& child_pass = *frame.render_passes[1];
  EXPECT_EQ(child_pass.output_rect, gfx::Rect(kTreeChildSize));
  EXPECT_EQ(child_pass.damage_rect, gfx::Rect(kTreeChildSize));
  // The child's own pass starts at its own origin, so its place in the root shows up only in this
  // transform and in that of the quad that draws it.
  EXPECT_EQ(child_pass.transform_to_root_target, gfx::Transform::MakeTranslation(50, 40));
  ASSERT_EQ(child_pass.quad_list.size(), 1u);
  EXPECT_EQ(child_pass.quad_list.front()->material, DrawQuad::Material::kSolidColor);

  const AggregatedRenderPass& root_pass = *frame.render_passes[2];
  EXPECT_EQ(root_pass.output_rect, gfx::Rect(kTreeRootSize));
  EXPECT_EQ(root_pass.damage_rect, gfx::Rect(kTreeRootSize));
  ASSERT_EQ(root_pass.quad_list.size(), 2u);
  // Quads keep the client's order, front to back, and refer to the drawn passes by their remapped
  // ids: 1 for the root's own pass and 3 for the child's.
  const auto* own_quad = AggregatedRenderPassDrawQuad::MaterialCast(root_pass.quad_list.ElementAt(0));
  EXPECT_EQ(own_quad->render_pass_id.GetUnsafeValue(), 1u);
  EXPECT_EQ(own_quad->rect, gfx::Rect(50, 40));
  const auto* child_quad =
      AggregatedRenderPassDrawQuad::MaterialCast(root_pass.quad_list.ElementAt(1));
  EXPECT_EQ(child_quad->render_pass_id.GetUnsafeValue(), 3u);
  EXPECT_EQ(child_quad->rect, gfx::Rect(kTreeChildSize));
  EXPECT_EQ(child_quad->shared_quad_state->quad_to_target_transform,
            gfx::Transform::MakeTranslation(50, 40));

  // The ids hold while the frames stay.
  EXPECT_THAT(PassIds(Aggregate(root_id_)), ElementsAre(1u, 3u, 2u));
}

// Damage is measured against the previous aggregation. A child's damage is moved to its place in
// the root: (5, 5, 10, 10) becomes (55, 45, 10, 10). When a frame index was skipped, the changes
// of the missing frame are unknown, so the child's whole area (50, 40, 40, 30) counts as damaged.
TEST_F(SurfaceAggregatorTest, DamageOfTheFrame) {
  struct Case {
    const char* name;
    float blur;
    bool child_changes;
    gfx::Rect child_damage;
    uint64_t skipped_indices;
    gfx::Rect expected_root_damage;
  };
  // In the first blur case the widened pass ends at (56, 46) and the damage starts at (55, 45), so
  // they overlap. The result joins both, up to (65, 55), and is cut to the root's area, which
  // gives (0, 0, 65, 55). In the second case the damage starts at (85, 65), out of the blur's
  // reach, and stays as it is.
  const std::vector<Case> cases = {
      {"nothing changes", 0.f, false, {}, 0, gfx::Rect()},
      {"the child's next frame", 0.f, true, gfx::Rect(5, 5, 10, 10), 0,
       gfx::Rect(55, 45, 10, 10)},
      {"the child skips a frame", 0.f, true, gfx::Rect(5, 5, 10, 10), 1,
       gfx::Rect(50, 40, 40, 30)},
      // The blurred pass at (0, 0, 50, 40) reaches 6 pixels further: (-6, -6, 62, 52).
      {"a blur that reaches the damage", 2.f, true, gfx::Rect(5, 5, 10, 10), 0,
       gfx::Rect(0, 0, 65, 55)},
      {"a blur far from the damage", 2.f, true, gfx::Rect(35, 25, 5, 5), 0,
       gfx::Rect(85, 65, 5, 5)},
  };
  // Both surfaces get new frames and are aggregated once, so each case starts from a baseline with
  // its own blur and no damage left from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Submit(child_, ChildFrame());
    Submit(root_, RootFrame(c.blur));
    (void)Aggregate(root_id_);
    if (c.child_changes) Submit(child_, ChildFrame(c.child_damage), c.skipped_indices);

    AggregatedFrame frame = Aggregate(root_id_);

    // The passes are all still there even when nothing is damaged; only the damage rect shrinks.
    ASSERT_EQ(frame.render_passes.size(), 3u);
    EXPECT_EQ(frame.render_passes.back()->damage_rect, c.expected_root_damage);
  }
}

TEST_F(SurfaceAggregatorTest, InvalidRootGivesAnEmptyFrameUntilAValidOneComes) {
  CompositorFrame invalid = RootFrame(0.f, /*embed_child=*/false);
  // The texture quad still names resource 7, so the frame now draws something it does not declare.
  invalid.resource_list.clear();
  Submit(root_, std::move(invalid));
  AggregatedFrame frame = Aggregate(root_id_);
  EXPECT_THAT(frame.render_passes, IsEmpty());

  // The next valid frame gets ids 1 and 2, just as a first frame does, so the rejected one leaves
  // no trace in the numbering.
  Submit(root_, RootFrame(0.f, /*embed_child=*/false));
  EXPECT_THAT(PassIds(Aggregate(root_id_)), ElementsAre(1u, 2u));
}

// The child declares resource 4 but draws resource 5, which makes its whole frame invalid, the
// solid quad included. The root is still drawn, with one quad left in its root pass: the surface
// quad is dropped rather than left pointing to a pass that does not exist.
TEST_F(SurfaceAggregatorTest, AnInvalidChildGivesBackItsResourcesAndDrawsNothing) {
  CompositorFrame child_frame = ChildFrame();
  child_frame.resource_list.push_back(Resource(4));
  AddTextureQuad(child_frame.render_pass_list[0].get(), gfx::Rect(5, 5), 5);
  Submit(child_, std::move(child_frame));
  Submit(root_, RootFrame());

  AggregatedFrame frame = Aggregate(root_id_);

  EXPECT_THAT(PassIds(frame), ElementsAre(1u, 2u));
  EXPECT_EQ(frame.render_passes.back()->quad_list.size(), 1u);
  // The declared resource goes back to the client although no quad used it; otherwise the client
  // would wait for it.
  ASSERT_EQ(child_client_.unreffed_resources().size(), 1u);
  EXPECT_EQ(child_client_.unreffed_resources()[0].id, ResourceId::FromUnsafeValue(4));
}

TEST_F(SurfaceAggregatorTest, ASurfaceNoLongerDrawnGivesItsResourcesBack) {
  CompositorFrame child_frame = ChildFrame();
  child_frame.resource_list.push_back(Resource(4));
  AddTextureQuad(child_frame.render_pass_list[0].get(), gfx::Rect(5, 5), 4);
  Submit(child_, std::move(child_frame));
  Submit(root_, RootFrame());
  (void)Aggregate(root_id_);
  // While the child is drawn, the display holds its resource, so nothing may be returned yet.
  EXPECT_THAT(child_client_.unreffed_resources(), IsEmpty());

  // Only the root changes. The child keeps its active frame, so the release comes from its absence
  // in the new tree and not from a frame of its own.
  Submit(root_, RootFrame(0.f, /*embed_child=*/false));
  (void)Aggregate(root_id_);

  ASSERT_EQ(child_client_.unreffed_resources().size(), 1u);
  EXPECT_EQ(child_client_.unreffed_resources()[0].id, ResourceId::FromUnsafeValue(4));
  EXPECT_THAT(aggregator_.previous_contained_surfaces(), Not(Contains(testing::Key(child_id_))));
}

// Three surfaces with 30 records each give 90. The third one lies at the origin, wholly behind the
// root's own 50 x 40 pass, and its records are gathered all the same.
TEST_F(SurfaceAggregatorTest, GathersTheLatencyRecordsOfEveryDrawnSurface) {
  const SurfaceId other_id = MakeId(kOtherSink);
  Surface* other = CreateSurface(other_client_, other_id, kTreeChildSize);
  auto with_records = [](CompositorFrame frame) {
    frame.metadata.latency_info.resize(30);
    return frame;
  };
  Submit(child_, with_records(ChildFrame()));
  Submit(other, with_records(ChildFrame()));
  CompositorFrame root_frame = with_records(RootFrame());
  AddState(root_frame.render_pass_list.back().get(), gfx::Rect(kTreeChildSize));
  AddSurfaceQuad(root_frame.render_pass_list.back().get(), gfx::Rect(kTreeChildSize), other_id);
  Submit(root_, std::move(root_frame));

  AggregatedFrame frame = Aggregate(root_id_);

  EXPECT_EQ(frame.latency_infos.size(), 90u);
  // The records are moved out of the surface, not copied, so a later aggregation cannot report
  // them again.
  std::vector<ui::LatencyInfo> left;
  other->TakeActiveLatencyInfo(&left);
  EXPECT_THAT(left, IsEmpty());
}

TEST_F(SurfaceAggregatorTest, RecordsStatistics) {
  // The tester sees only samples recorded after it is built, so it must come before the first
  // aggregation.
  base::HistogramTester histograms;
  Submit(child_, ChildFrame());
  Submit(root_, RootFrame());
  (void)Aggregate(root_id_);
  (void)Aggregate(root_id_);

  // The arguments are the sample and then its count: both aggregations walk and copy two surfaces,
  // the root and the child, so the value 2 is recorded twice.
  histograms.ExpectUniqueSample("Compositing.SurfaceAggregator.PrewalkedSurfaceCount", 2, 2);
  histograms.ExpectUniqueSample("Compositing.SurfaceAggregator.CopiedSurfaceCount", 2, 2);
  // Resources are declared only when a frame is new.
  histograms.ExpectBucketCount("Compositing.SurfaceAggregator.DeclareResourceCount", 1, 1);
  // The first aggregation declares the root's one texture and records 1. The second sees the same
  // frames and records 0.
  histograms.ExpectBucketCount("Compositing.SurfaceAggregator.DeclareResourceCount", 0, 1);
  // For the durations only the number of samples is checked, one for each aggregation.
  histograms.ExpectTotalCount("Compositing.SurfaceAggregator.PrewalkUs", 2);
  histograms.ExpectTotalCount("Compositing.SurfaceAggregator.CopyUs", 2);
  histograms.ExpectTotalCount("Compositing.SurfaceAggregator.DeclareResourcesUs", 2);
}

// Turning the display by 90 degrees swaps 100 x 80 to 80 x 100. Normally the root pass itself
// takes on the turn. A copy must show the content unturned, so the root pass then keeps its size
// and an extra pass of 80 x 100 is added last to draw it turned.
TEST_F(SurfaceAggregatorTest, DisplayTransformIsBakedUnlessTheRootPassIsCopied) {
  struct Case {
    const char* name;
    bool copy_request;
    std::vector<gfx::Rect> expected_output_rects;
  };
  const std::vector<Case> cases = {
      {"baked", false, {gfx::Rect(50, 40), gfx::Rect(80, 100)}},
      {"kept for the copy", true,
       {gfx::Rect(50, 40), gfx::Rect(kTreeRootSize), gfx::Rect(80, 100)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Submit(root_, RootFrame(0.f, /*embed_child=*/false));
    if (c.copy_request) root_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest());

    AggregatedFrame frame = Aggregate(root_id_, gfx::OVERLAY_TRANSFORM_ROTATE_90);

    std::vector<gfx::Rect> output_rects;
    for (const auto& pass : frame.render_passes) output_rects.push_back(pass->output_rect);
    EXPECT_EQ(output_rects, c.expected_output_rects);
    const AggregatedRenderPass& root_pass = *frame.render_passes.back();
    // One quad in both cases, for different reasons: baked, it draws the root's own pass; with a
    // copy, it draws the whole unturned root pass.
    EXPECT_EQ(root_pass.quad_list.size(), 1u);
    if (c.copy_request) {
      EXPECT_EQ(frame.render_passes[1]->copy_requests.size(), 1u);
      // The turn is now found in the kept pass's transform: not the identity, yet still aligned to
      // the axes, as a quarter turn is.
      EXPECT_TRUE(frame.render_passes[1]->transform_to_root_target.Preserves2dAxisAlignment());
      EXPECT_FALSE(frame.render_passes[1]->transform_to_root_target.IsIdentity());
      EXPECT_EQ(AggregatedRenderPassDrawQuad::MaterialCast(root_pass.quad_list.front())
                    ->render_pass_id,
                frame.render_passes[1]->id);
    }
  }
}

// The root names the child as referenced but has no quad for it. Without a request the child adds
// no pass. With one, its pass comes out first, under id 3, so that the root pass stays last.
TEST_F(SurfaceAggregatorTest, AnUndrawnSurfaceIsCopiedOnlyForItsCopyRequests) {
  for (bool copy_request : {false, true}) {
    SCOPED_TRACE(copy_request);
    Submit(child_, ChildFrame());
    CompositorFrame root_frame = RootFrame(0.f, /*embed_child=*/false);
    root_frame.metadata.referenced_surfaces.push_back(SurfaceRange(child_id_));
    Submit(root_, std::move(root_frame));
    if (copy_request) child_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest());
    // Drops the calls made while submitting, so that the check below sees only those made by the
    // aggregation.
    child_client_.ClearCalls();

    AggregatedFrame frame = Aggregate(root_id_);

    if (copy_request) {
      ASSERT_THAT(PassIds(frame), ElementsAre(3u, 1u, 2u));
      EXPECT_EQ(frame.render_passes[0]->copy_requests.size(), 1u);
      EXPECT_TRUE(frame.has_copy_requests);
    } else {
      EXPECT_THAT(PassIds(frame), ElementsAre(1u, 2u));
    }
    // Only a surface that nothing draws and nothing copies is not told it will be drawn.
    if (!copy_request) {
      EXPECT_THAT(child_client_.calls(), Not(Contains(std::string("OnSurfaceWillDraw"))));
    }
  }
}

// A third surface that nothing draws references the drawn ones, which have copy requests: the
// walk over what is only referenced reaches them too.
TEST_F(SurfaceAggregatorTest, ASurfaceReachedByDrawingAndByReferenceIsCopiedOnceWhereItIsDrawn) {
  const SurfaceId other_id = MakeId(kOtherSink);
  Surface* other = CreateSurface(other_client_, other_id, kTreeChildSize);
  CompositorFrame other_frame = ChildFrame();
  // The root and this surface reference each other, so the walk over references meets a cycle and
  // has to stop at surfaces it has already handled.
  other_frame.metadata.referenced_surfaces = {SurfaceRange(root_id_), SurfaceRange(child_id_)};
  Submit(other, std::move(other_frame));
  Submit(child_, ChildFrame());
  child_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest());
  CompositorFrame root_frame = RootFrame();
  root_frame.metadata.referenced_surfaces = {SurfaceRange(child_id_), SurfaceRange(other_id)};
  Submit(root_, std::move(root_frame));
  root_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest());

  AggregatedFrame frame = Aggregate(root_id_);

  // The root's two passes and the child's, each once; the root's last.
  std::vector<uint64_t> ids = PassIds(frame);
  ASSERT_EQ(ids.size(), 3u);
  // Sorted first because std::unique finds only neighbouring duplicates. The order of the passes
  // before the root's is left open.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  const AggregatedRenderPass& root_pass = *frame.render_passes.back();
  EXPECT_EQ(root_pass.output_rect, gfx::Rect(kTreeRootSize));
  EXPECT_EQ(root_pass.copy_requests.size(), 1u);
  // The child's pass as it is drawn: moved to its place, with its copy request.
  const auto child_pass =
      std::find_if(frame.render_passes.begin(), frame.render_passes.end(),
                   [](const auto& pass) { return pass->output_rect == gfx::Rect(kTreeChildSize); });
  ASSERT_NE(child_pass, frame.render_passes.end());
  // A pass copied only because it is referenced would have no place in the root. The offset (50,
  // 40) shows that the drawn version was kept, and the request must be on that same pass.
  EXPECT_EQ((*child_pass)->transform_to_root_target, gfx::Transform::MakeTranslation(50, 40));
  EXPECT_EQ((*child_pass)->copy_requests.size(), 1u);
}

// Passes that nothing draws from their frame's root pass cost a display frame nothing: they are
// left out, however many quads they hold, unless a copy (of a pass id or of a captured subtree)
// draws them or a pass that draws them; then they are in the frame that answers the copy only.
TEST_F(SurfaceAggregatorTest, APassNothingDrawsIsLeftOutUnlessACopyDrawsIt) {
  constexpr SkColor kUndrawnColor = SK_ColorBLUE;
  constexpr int kUndrawnQuads = 50;
  // Distinct from the ids 1 and 2 that the surfaces' own passes use, as all of them share one
  // frame here.
  constexpr uint64_t kOuter = 10;
  constexpr uint64_t kInner = 11;
  constexpr SubtreeCaptureId kCaptured(4);
  enum class Copy { kNone, kOuter, kInner, kCapturedOuter };
  struct Case {
    bool in_child;
    Copy copy;
    // Undrawn passes, and their quads, in the frame that answers the copy.
    size_t copied_passes;
    int copied_quads;
  } const cases[] = {
      {false, Copy::kNone, 0, 0},
      {true, Copy::kNone, 0, 0},
      {false, Copy::kOuter, 2, 1 + kUndrawnQuads},
      {true, Copy::kOuter, 2, 1 + kUndrawnQuads},
      {false, Copy::kInner, 1, kUndrawnQuads},
      {true, Copy::kInner, 1, kUndrawnQuads},
      {false, Copy::kCapturedOuter, 2, 1 + kUndrawnQuads},
      {true, Copy::kCapturedOuter, 2, 1 + kUndrawnQuads},
  };
  // Ids are remapped on the way out, so the undrawn passes are known by their content instead:
  // inner's quads by their colour, and outer's single pass quad by the 7 x 7 size of the pass that
  // holds it.
  const auto undrawn_quads = [&](const AggregatedFrame& frame) {
    int count = 0;
    for (const auto& pass : frame.render_passes) {
      for (const DrawQuad* quad : pass->quad_list) {
        count += quad->material == DrawQuad::Material::kSolidColor &&
                 SolidColorDrawQuad::MaterialCast(quad)->color == kUndrawnColor;
        count += quad->material == DrawQuad::Material::kAggregatedRenderPass &&
                 pass->output_rect == gfx::Rect(7, 7);
      }
    }
    return count;
  };
  // Inner holds the quads; outer draws inner; nothing draws outer.
  const auto add_undrawn_passes = [&](CompositorFrame& frame) {
    // Inner is added first because outer draws it. The sizes 6 x 6 and 7 x 7 match no other pass
    // in the tree.
    CompositorRenderPass* inner = AddPass(frame, kInner, gfx::Rect(6, 6), gfx::Rect(6, 6));
    AddState(inner, gfx::Rect(6, 6));
    for (int i = 0; i < kUndrawnQuads; ++i) AddSolidQuad(inner, gfx::Rect(6, 6), kUndrawnColor);
    CompositorRenderPass* outer = AddPass(frame, kOuter, gfx::Rect(7, 7), gfx::Rect(7, 7));
    outer->subtree_capture_id = kCaptured;
    AddState(outer, gfx::Rect(7, 7));
    AddPassQuad(outer, gfx::Rect(6, 6), kInner);
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.in_child << " " << static_cast<int>(test.copy));
    CompositorFrame child_frame = ChildFrame();
    CompositorFrame root_frame = RootFrame();
    CompositorFrame undrawn = MakeFrame();
    add_undrawn_passes(undrawn);
    CompositorRenderPassList& holder = (test.in_child ? child_frame : root_frame).render_pass_list;
    // Put in front of the frame's own passes, so that its root pass stays last. This has to happen
    // before the frames are moved into Submit, since `holder` refers to one of them.
    holder.insert(holder.begin(), std::make_move_iterator(undrawn.render_pass_list.begin()),
                  std::make_move_iterator(undrawn.render_pass_list.end()));
    Submit(child_, std::move(child_frame));
    Submit(root_, std::move(root_frame));
    Surface* holder_surface = test.in_child ? child_ : root_;
    // A request by pass id goes to the surface once its frame is active and holds that pass. A
    // request by capture id is left with the client and is matched to the pass marked with
    // kCaptured.
    if (test.copy == Copy::kOuter || test.copy == Copy::kInner) {
      ASSERT_TRUE(holder_surface->RequestCopyOfOutputOnActiveFrameRenderPassId(
          MakeCopyRequest(),
          CompositorRenderPassId::FromUnsafeValue(test.copy == Copy::kOuter ? kOuter : kInner)));
    } else if (test.copy == Copy::kCapturedOuter) {
      (test.in_child ? child_client_ : root_client_)
          .AddCopyOutputRequest(PendingCopyOutputRequest(
              holder_surface->surface_id().local_surface_id(), kCaptured, MakeCopyRequest()));
    }

    const AggregatedFrame copied = Aggregate(root_id_);
    EXPECT_EQ(undrawn_quads(copied), test.copied_quads);
    EXPECT_EQ(copied.has_copy_requests, test.copy != Copy::kNone);
    // What the tree draws is all there: the root's two passes and the child's.
    EXPECT_EQ(copied.render_passes.size(), 3u + test.copied_passes);
    // Answered: the passes cost nothing again.
    EXPECT_EQ(undrawn_quads(Aggregate(root_id_)), 0);
  }
}

// At first the answer is null for two reasons: the child's surface has no frame, and the other id
// has no surface. Once a frame is active the data is resolved on demand, with no aggregation
// needed.
TEST_F(SurfaceAggregatorTest, LatestFrameDataOutsideAnAggregation) {
  EXPECT_EQ(aggregator_.GetLatestFrameData(child_id_), nullptr);
  EXPECT_EQ(aggregator_.GetLatestFrameData(MakeId(kOtherSink)), nullptr);
  Submit(child_, ChildFrame());

  const ResolvedFrameData* data = aggregator_.GetLatestFrameData(child_id_);

  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->is_valid());
  EXPECT_EQ(data->frame_index(), child_->GetActiveFrameIndex());
}

// The answer rests on the last aggregation, so it is false before the first one even for a surface
// that will be drawn. The range runs from parent 1 to parent 2 of the child's sink: 2 is inside it
// although no such surface exists, while 3 is past its end.
TEST_F(SurfaceAggregatorTest, AnswersWhetherASurfacesDamageReachesTheDisplay) {
  const SurfaceId next_child_id = MakeId(kChildSink, /*parent=*/2);
  const SurfaceId other_id = MakeId(kOtherSink);
  EXPECT_FALSE(aggregator_.NotifySurfaceDamageAndCheckForDisplayDamage(child_id_));

  Submit(child_, ChildFrame());
  CompositorFrame root_frame = RootFrame();
  root_frame.metadata.referenced_surfaces.push_back(SurfaceRange(child_id_, next_child_id));
  Submit(root_, std::move(root_frame));
  (void)Aggregate(root_id_);

  EXPECT_TRUE(aggregator_.NotifySurfaceDamageAndCheckForDisplayDamage(child_id_));
  // Not drawn yet, but within a range that the drawn frame names.
  EXPECT_TRUE(aggregator_.NotifySurfaceDamageAndCheckForDisplayDamage(next_child_id));
  EXPECT_FALSE(aggregator_.NotifySurfaceDamageAndCheckForDisplayDamage(MakeId(kChildSink, 3)));
  EXPECT_FALSE(aggregator_.NotifySurfaceDamageAndCheckForDisplayDamage(other_id));
}

TEST_F(SurfaceAggregatorTest, ADrawnSurfaceWhoseNewFrameUsesNoResourcesGivesTheOldOnesBack) {
  CompositorFrame child_frame = ChildFrame();
  child_frame.resource_list.push_back(Resource(4));
  AddTextureQuad(child_frame.render_pass_list[0].get(), gfx::Rect(5, 5), 4);
  Submit(child_, std::move(child_frame));
  Submit(root_, RootFrame());
  (void)Aggregate(root_id_);
  // The surface lets go of the old frame; the display still holds its resource.
  Submit(child_, ChildFrame());
  // From here on no aggregation runs, so the resource can only come back through the damage
  // notification itself.
  child_client_.ClearCalls();

  EXPECT_TRUE(aggregator_.NotifySurfaceDamageAndCheckForDisplayDamage(child_id_));

  ASSERT_EQ(child_client_.unreffed_resources().size(), 1u);
  EXPECT_EQ(child_client_.unreffed_resources()[0].id, ResourceId::FromUnsafeValue(4));
}

// The tracker is built with the same manager and aggregator, and as a local it is destroyed before
// them. It reports damage for the child, which the last aggregation drew, and none for an id
// outside the tree.
TEST_F(SurfaceAggregatorTest, TheDamageTrackerHearsOfDamageToDrawnSurfaces) {
  DisplayDamageTracker tracker(&manager_, &aggregator_);
  tracker.SetNewRootSurface(root_id_);
  Submit(child_, ChildFrame());
  Submit(root_, RootFrame());
  (void)Aggregate(root_id_);

  EXPECT_TRUE(tracker.OnSurfaceDamaged(child_id_, BeginFrameAck::CreateManualAckWithDamage()));
  EXPECT_FALSE(
      tracker.OnSurfaceDamaged(MakeId(kOtherSink), BeginFrameAck::CreateManualAckWithDamage()));
}

}  // namespace
}  // namespace loom::test
