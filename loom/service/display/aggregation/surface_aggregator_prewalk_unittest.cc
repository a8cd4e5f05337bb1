/*
 * Checks the walk over the surface tree that precedes copying, through what an aggregated frame
 * reports: damage, copy requests, video and colour facts, contained frame sinks and debug logs.
 * Most tests aggregate once to set a baseline, because a surface absent from the previous
 * aggregation is damaged whole, then submit a frame with a small damage rect and compare the root
 * pass's damage. RootFrame and ChildFrame build the usual pair, a 100 x 80 root over which 40 x 30
 * children are placed by whole pixels. Where the walk leaves its result on a client quad, the test
 * keeps a pointer to that quad and clears the flag between aggregations.
 */
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/debugger/loom_debugger.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/bind.h"
#include "platform/base/json/json_reader.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/settings/surface_aggregator_features.h"
#include "testing/display/recording_debug_output.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

constexpr gfx::Size kPrewalkRootSize(100, 80);
constexpr gfx::Size kPrewalkChildSize(40, 30);

// Records calls in order and is not cleared between aggregations, so a test that compares the
// whole list must aggregate once.
class WillBeDrawnRecorder : public SurfaceObserver {
 public:
  void OnSurfaceWillBeDrawn(Surface* surface) override { ids.push_back(surface->surface_id()); }
  std::vector<SurfaceId> ids;
};

// A root surface (100 x 80) embedding child surfaces, each at its own offset, back to front in
// the order given, over a solid background.
class SurfaceAggregatorPrewalkTest : public SurfaceAggregatorTestBase {
 protected:
  struct Embedding {
    SurfaceId id;
    gfx::Vector2d offset;
  };

  // The flag is handed to the base fixture, which lets SurfaceDamageListTest reuse everything here
  // with damage lists turned on.
  explicit SurfaceAggregatorPrewalkTest(bool needs_surface_damage_rect_list = false)
      : SurfaceAggregatorTestBase(needs_surface_damage_rect_list), root_id_(MakeId(kRootSink)) {
    root_ = CreateSurface(root_client_, root_id_, kPrewalkRootSize);
    manager_.AddObserver(&will_be_drawn_);
  }
  // will_be_drawn_ is destroyed before the base fixture's manager_, so it has to be unregistered
  // first.
  ~SurfaceAggregatorPrewalkTest() override { manager_.RemoveObserver(&will_be_drawn_); }

  static CompositorFrame RootFrame(const std::vector<Embedding>& embeddings,
                                   const gfx::Rect& damage = gfx::Rect(kPrewalkRootSize)) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPrewalkRootSize), damage);
    // Quads are stored front to back while embeddings are given back to front, hence the reverse
    // walk. For {a, b} the list becomes b, a, background, and the background lies under both.
    for (auto it = embeddings.rbegin(); it != embeddings.rend(); ++it) {
      AddState(root, gfx::Rect(kPrewalkChildSize),
               gfx::Transform::MakeTranslation(it->offset.x(), it->offset.y()));
      AddSurfaceQuad(root, gfx::Rect(kPrewalkChildSize), it->id);
    }
    AddState(root, gfx::Rect(kPrewalkRootSize));
    AddSolidQuad(root, gfx::Rect(kPrewalkRootSize));
    return frame;
  }

  static CompositorFrame ChildFrame(const gfx::Rect& damage = gfx::Rect(kPrewalkChildSize)) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* pass = AddPass(frame, 1, gfx::Rect(kPrewalkChildSize), damage);
    AddState(pass, gfx::Rect(kPrewalkChildSize));
    AddSolidQuad(pass, gfx::Rect(kPrewalkChildSize));
    return frame;
  }

  // The root is the last pass. A frame without passes also gives an empty rect, so a test that
  // must tell it from an undamaged frame checks render_passes itself.
  gfx::Rect RootDamage(const AggregatedFrame& frame) {
    return frame.render_passes.empty() ? gfx::Rect() : frame.render_passes.back()->damage_rect;
  }

  const SurfaceId root_id_;
  Surface* root_ = nullptr;
  WillBeDrawnRecorder will_be_drawn_;
  // Numbers the child surfaces of tests that need a fresh one for each case.
  uint32_t next_parent_ = 1;
};

TEST_F(SurfaceAggregatorPrewalkTest, SurfaceDamageFollowsFrameIndices) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  Submit(child, ChildFrame());
  Submit(root_, RootFrame({{child_id, {50, 40}}}));
  // Neither surface was in an earlier aggregation, so both count as damaged whole.
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(kPrewalkRootSize));

  // A new surface of the sink whose frame follows the one drawn gives its frame's damage.
  const SurfaceId next_id = MakeId(kChildSink, /*parent=*/2);
  Surface* next = CreateSurface(child_client_, next_id, kPrewalkChildSize);
  // DamageRectForSurface looks up this previous surface in the last aggregation's record. When the
  // recorded index is one below the new frame's, the frame's own damage rect is used instead of
  // the whole output.
  next->SetPreviousFrameSurface(child);
  Submit(next, ChildFrame(gfx::Rect(1, 2, 3, 4)));
  Submit(root_, RootFrame({{next_id, {50, 40}}}, gfx::Rect()));
  // The damage (1, 2, 3, 4) moved by the quad's offset (50, 40); the root's own damage is empty
  // and adds nothing.
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(51, 42, 3, 4));

  // A surface new to the display is damaged whole.
  const SurfaceId other_id = MakeId(kOtherSink);
  Surface* other = CreateSurface(other_client_, other_id, kPrewalkChildSize);
  Submit(other, ChildFrame(gfx::Rect(1, 1)));
  Submit(root_, RootFrame({{next_id, {50, 40}}, {other_id, {0, 0}}}, gfx::Rect()));
  // The new surface's frame claims only 1 x 1 of damage, but there is no record of it on the
  // display, so its full 40 x 30 at the origin counts. The other child is unchanged and gives
  // nothing.
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(kPrewalkChildSize));

  // An animated surface is damaged whole every time.
  next->SetInterpolatedFrame(ChildFrame(gfx::Rect()));
  // Animation damage is tested before the frame index is compared. The second aggregation sees the
  // same index and would otherwise be empty.
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(50, 40, 40, 30));
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(50, 40, 40, 30));
}

// The aggregated frame's damage is in the rotated display's space, while the surface's client is
// told of the same damage in its own space.
TEST_F(SurfaceAggregatorPrewalkTest, RootDamageIsInDisplaySpace) {
  Submit(root_, RootFrame({}));
  (void)Aggregate(root_id_, gfx::OVERLAY_TRANSFORM_ROTATE_90);
  Submit(root_, RootFrame({}, gfx::Rect(10, 20, 30, 5)));
  // Leaves only calls from the aggregation under test, so the emptiness check below cannot pass on
  // an earlier one.
  root_client_.ClearCalls();

  AggregatedFrame frame = Aggregate(root_id_, gfx::OVERLAY_TRANSFORM_ROTATE_90);

  // A quarter turn of 100 x 80 content: x' = 80 - (y + height), y' = x.
  EXPECT_EQ(RootDamage(frame), gfx::Rect(55, 10, 5, 30));
  ASSERT_FALSE(root_client_.aggregated_damage().empty());
  // The walk maps the display damage back through the inverse of the root transform before
  // notifying, which gives the submitted rect again.
  EXPECT_EQ(root_client_.aggregated_damage().back().damage_rect, gfx::Rect(10, 20, 30, 5));
}

// The blurred pass is added first and so lies in front of the child. Quads are walked back to
// front, so the child's damage is already gathered when the walk reaches the blur quad.
TEST_F(SurfaceAggregatorPrewalkTest, BackdropBlurOverDamageDamagesTheWholeQuad) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* blurred = AddPass(frame, 2, gfx::Rect(50, 40), gfx::Rect());
  blurred->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2.f));
  AddState(blurred, gfx::Rect(50, 40));
  AddSolidQuad(blurred, gfx::Rect(50, 40));
  CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPrewalkRootSize), gfx::Rect());
  AddState(root, gfx::Rect(50, 40));
  CompositorRenderPassDrawQuad* blur_quad = AddPassQuad(root, gfx::Rect(50, 40), 2);
  AddState(root, gfx::Rect(kPrewalkChildSize), gfx::Transform::MakeTranslation(40, 30));
  AddSurfaceQuad(root, gfx::Rect(kPrewalkChildSize), child_id);
  Submit(child, ChildFrame());
  Submit(root_, std::move(frame));
  (void)Aggregate(root_id_);

  // The first aggregation, where everything was damaged, set this flag, and the walk does not
  // clear it. The quad belongs to the root's active frame, which stays in place because only the
  // child submits again.
  blur_quad->intersects_damage_under = false;
  Submit(child, ChildFrame(gfx::Rect(0, 0, 5, 5)));
  AggregatedFrame aggregated = Aggregate(root_id_);

  // The child's damage (40, 30, 5, 5) lies under the quad, which is redrawn whole.
  EXPECT_EQ(RootDamage(aggregated), gfx::Rect(0, 0, 50, 40));
  EXPECT_TRUE(blur_quad->intersects_damage_under);
}

// The surface's damage is brought into the space of each of its passes: a pass placed at
// (30, 20) holds a backdrop-blurred pass at its own origin, which only damage there reaches.
TEST_F(SurfaceAggregatorPrewalkTest, SurfaceDamageReachesAPassInItsOwnSpace) {
  const struct {
    gfx::Rect damage;
    // In the placed pass, (32, 22) becomes (2, 2), inside the 10 x 10 blur quad. (2, 2) becomes
    // (-28, -18) and misses, though it would hit if the damage were left in root space.
    bool under_blur;
  } kCases[] = {{gfx::Rect(32, 22, 2, 2), true}, {gfx::Rect(2, 2, 2, 2), false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.damage.ToString());
    CompositorRenderPassDrawQuad* blur_quad = nullptr;
    // Each call points blur_quad at the quad of the frame just built, so after a submission it
    // refers to the frame that will be walked next.
    auto frame_with_damage = [&](const gfx::Rect& damage) {
      CompositorFrame frame = MakeFrame();
      CompositorRenderPass* blurred = AddPass(frame, 3, gfx::Rect(10, 10), gfx::Rect());
      blurred->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2.f));
      AddState(blurred, gfx::Rect(10, 10));
      AddSolidQuad(blurred, gfx::Rect(10, 10));
      CompositorRenderPass* placed = AddPass(frame, 2, gfx::Rect(50, 40), gfx::Rect());
      AddState(placed, gfx::Rect(50, 40));
      blur_quad = AddPassQuad(placed, gfx::Rect(10, 10), 3);
      CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPrewalkRootSize), damage);
      AddState(root, gfx::Rect(50, 40), gfx::Transform::MakeTranslation(30, 20));
      AddPassQuad(root, gfx::Rect(50, 40), 2);
      return frame;
    };
    // A baseline frame with index one below the next, so that the second frame is judged by its
    // own damage rect and not as a new surface.
    Submit(root_, frame_with_damage(gfx::Rect(kPrewalkRootSize)));
    (void)Aggregate(root_id_);

    Submit(root_, frame_with_damage(c.damage));
    blur_quad->intersects_damage_under = false;
    (void)Aggregate(root_id_);
    EXPECT_EQ(blur_quad->intersects_damage_under, c.under_blur);
  }
}

// The root damages the area under its child, whose backdrop-blurred pass lies there; the
// damage reaches the child's passes only when the child may be merged into the root's pass.
TEST_F(SurfaceAggregatorPrewalkTest, DamageUnderAQuadIsPassedDownOnlyWhenItMayMerge) {
  struct Case {
    const char* name;
    float opacity;
    bool allow_merge;
    bool passed_down;
  };
  // A quad may merge with an opacity within 0.001 of 1: 0.9995 is off by 0.0005 and passes, 0.5
  // does not. The last row is opaque and is held back by allow_merge alone.
  const Case kCases[] = {
      {"Mergeable", 1.f, true, true},
      {"AlmostOpaque", 0.9995f, true, true},
      {"Translucent", 0.5f, true, false},
      {"MergeNotAllowed", 1.f, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new surface for each case, so that the child's frame and its blur quad are not shared
    // between rows.
    const SurfaceId child_id = MakeId(kChildSink, /*parent=*/next_parent_++);
    Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
    CompositorFrame child_frame = MakeFrame();
    CompositorRenderPass* blurred = AddPass(child_frame, 2, gfx::Rect(20, 20), gfx::Rect());
    blurred->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2.f));
    AddState(blurred, gfx::Rect(20, 20));
    AddSolidQuad(blurred, gfx::Rect(20, 20));
    CompositorRenderPass* child_root =
        AddPass(child_frame, 1, gfx::Rect(kPrewalkChildSize), gfx::Rect(kPrewalkChildSize));
    AddState(child_root, gfx::Rect(20, 20));
    CompositorRenderPassDrawQuad* blur_quad = AddPassQuad(child_root, gfx::Rect(20, 20), 2);
    Submit(child, std::move(child_frame));

    const auto root_frame = [&](const gfx::Rect& damage) {
      CompositorFrame frame = MakeFrame();
      CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPrewalkRootSize), damage);
      AddState(root, gfx::Rect(kPrewalkChildSize), gfx::Transform::MakeTranslation(50, 40))
          ->opacity = c.opacity;
      AddSurfaceQuad(root, gfx::Rect(kPrewalkChildSize), child_id)->allow_merge = c.allow_merge;
      AddState(root, gfx::Rect(kPrewalkRootSize));
      AddSolidQuad(root, gfx::Rect(kPrewalkRootSize));
      return frame;
    };
    Submit(root_, root_frame(gfx::Rect(kPrewalkRootSize)));
    (void)Aggregate(root_id_);

    // The child submits nothing more, so its own damage is empty in the next aggregation. Only
    // damage handed down from the root can set the flag again.
    blur_quad->intersects_damage_under = false;
    // Less the child's offset of (50, 40) this is (5, 5, 2, 2), which lies inside the 20 x 20 blur
    // quad.
    Submit(root_, root_frame(gfx::Rect(55, 45, 2, 2)));
    (void)Aggregate(root_id_);
    EXPECT_EQ(blur_quad->intersects_damage_under, c.passed_down);
  }
}

// With the stretch flag set, the scale comes from the quad's size over the surface's size; without
// it, from the two device scale factors.
TEST_F(SurfaceAggregatorPrewalkTest, AStretchedSurfacesDamageIsScaledToTheQuad) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  const auto root_frame = [&](const gfx::Rect& damage) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPrewalkRootSize), damage);
    // The 40 x 30 child fills an 80 x 45 quad at (10, 20).
    AddState(root, gfx::Rect(80, 45), gfx::Transform::MakeTranslation(10, 20));
    auto* quad = root->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
    quad->SetNew(root->shared_quad_state_list.back(), gfx::Rect(80, 45), gfx::Rect(80, 45),
                 SurfaceRange(child_id), SK_ColorWHITE, /*stretch_content_to_fill_bounds=*/true);
    AddState(root, gfx::Rect(kPrewalkRootSize));
    AddSolidQuad(root, gfx::Rect(kPrewalkRootSize));
    return frame;
  };
  Submit(child, ChildFrame());
  Submit(root_, root_frame(gfx::Rect(kPrewalkRootSize)));
  (void)Aggregate(root_id_);

  // The scales are 80 / 40 = 2 and 45 / 30 = 1.5, so this becomes (8, 9, 20, 6), and (18, 29, 20,
  // 6) after the offset.
  Submit(child, ChildFrame(gfx::Rect(4, 6, 10, 4)));
  Submit(root_, root_frame(gfx::Rect()));
  // Twice as wide, one and a half times as high, then moved by the quad's offset.
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(18, 29, 20, 6));
}

// The walk has to take requests from the client before copying starts, as a requested pass must be
// kept apart and drawn whole.
TEST_F(SurfaceAggregatorPrewalkTest, CopyRequestsAreFoundBeforeCopying) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  Submit(child, ChildFrame());
  Submit(root_, RootFrame({{child_id, {50, 40}}}));
  (void)Aggregate(root_id_);

  // The request waits in the frame sink until the prewalk asks for it.
  child_client_.AddCopyOutputRequest(PendingCopyOutputRequest(
      child_id.local_surface_id(), SubtreeCaptureId(),
      std::make_unique<CopyOutputRequest>(CopyOutputRequest::ResultFormat::RGBA,
                                          CopyOutputRequest::ResultDestination::kSystemMemory,
                                          base::BindOnce([](std::unique_ptr<CopyOutputResult>) {}))));
  AggregatedFrame frame = Aggregate(root_id_);

  EXPECT_TRUE(frame.has_copy_requests);
  // Without the request the child would be merged into the root's pass. Here it keeps its own,
  // placed before the root's.
  ASSERT_EQ(frame.render_passes.size(), 2u);
  EXPECT_EQ(frame.render_passes[0]->copy_requests.size(), 1u);
  // Nothing changed, but the copied pass is drawn whole for the copy.
  EXPECT_EQ(frame.render_passes[0]->damage_rect, gfx::Rect(kPrewalkChildSize));
  // The full damage is limited to the copied pass: the display's contents have not changed, so the
  // root reports none.
  EXPECT_EQ(RootDamage(frame), gfx::Rect());
}

// Facts found on a child must reach the whole frame. Colour usage is the highest among the walked
// surfaces, so the child's HDR wins over the root's.
TEST_F(SurfaceAggregatorPrewalkTest, FrameFacts) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  CompositorFrame child_frame = ChildFrame();
  child_frame.metadata.may_contain_video = true;
  child_frame.metadata.content_color_usage = gfx::ContentColorUsage::kHDR;
  Submit(child, std::move(child_frame));
  Submit(root_, RootFrame({{child_id, {50, 40}}}));
  child_client_.set_video_capture_started(true);

  AggregatedFrame frame = Aggregate(root_id_);
  EXPECT_TRUE(frame.may_contain_video);
  EXPECT_TRUE(frame.video_capture_enabled);
  EXPECT_EQ(frame.color_usage, gfx::ContentColorUsage::kHDR);

  // Video that is not damaged does not count.
  frame = Aggregate(root_id_);
  // The walk counts a surface's video only when its damage is not empty, and nothing was submitted
  // since the last aggregation.
  EXPECT_FALSE(frame.may_contain_video);
}

// The delegate hears of a change when a frame sink appears that the previous aggregation did not
// contain. Several new sinks in one aggregation give one call, as the first expectation shows.
TEST_F(SurfaceAggregatorPrewalkTest, RecordsContainedSinksAndNoticesNewOnes) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  Submit(child, ChildFrame());
  Submit(root_, RootFrame({{child_id, {50, 40}}}));
  (void)Aggregate(root_id_);
  EXPECT_EQ(delegate_.aggregated_frame_sinks_changed_count(), 1);
  (void)Aggregate(root_id_);
  EXPECT_EQ(delegate_.aggregated_frame_sinks_changed_count(), 1);

  // A new surface of a sink drawn last time is no news; it is recorded as the sink's largest.
  const SurfaceId next_id = MakeId(kChildSink, /*parent=*/2);
  Submit(CreateSurface(child_client_, next_id, kPrewalkChildSize), ChildFrame());
  // Both surfaces of the child's sink are drawn, so the sink has one entry, which must hold the
  // larger local id, that of parent 2.
  Submit(root_, RootFrame({{child_id, {0, 0}}, {next_id, {50, 40}}}));
  (void)Aggregate(root_id_);
  EXPECT_EQ(delegate_.aggregated_frame_sinks_changed_count(), 1);
  EXPECT_THAT(aggregator_.previous_contained_frame_sinks(),
              ElementsAre(Pair(kRootSink, root_id_.local_surface_id()),
                          Pair(kChildSink, next_id.local_surface_id())));

  const SurfaceId other_id = MakeId(kOtherSink);
  Submit(CreateSurface(other_client_, other_id, kPrewalkChildSize), ChildFrame());
  Submit(root_, RootFrame({{other_id, {0, 0}}}));
  (void)Aggregate(root_id_);
  // One sink left and another came in the same aggregation; the arrival is what raises the count.
  EXPECT_EQ(delegate_.aggregated_frame_sinks_changed_count(), 2);
}

TEST_F(SurfaceAggregatorPrewalkTest, ContainedSinksAreThoseOfTheLastAggregationOnly) {
  const SurfaceId child_id = MakeId(kChildSink);
  const SurfaceId other_id = MakeId(kOtherSink);
  Submit(CreateSurface(child_client_, child_id, kPrewalkChildSize), ChildFrame());
  Submit(CreateSurface(other_client_, other_id, kPrewalkChildSize), ChildFrame());
  // ElementsAre checks order as well: the record is sorted by sink id, whatever order the root
  // draws the surfaces in.
  const auto all_three = ElementsAre(Pair(kRootSink, root_id_.local_surface_id()),
                                     Pair(kChildSink, child_id.local_surface_id()),
                                     Pair(kOtherSink, other_id.local_surface_id()));

  // The record's storage is reused from one aggregation to the next; nothing of one is left in
  // the next.
  Submit(root_, RootFrame({{other_id, {50, 40}}, {child_id, {0, 0}}}));
  (void)Aggregate(root_id_);
  EXPECT_THAT(aggregator_.previous_contained_frame_sinks(), all_three);
  // Later expectations are relative to this count, which already includes the call for the first
  // aggregation.
  const int news = delegate_.aggregated_frame_sinks_changed_count();
  // A sink gone, between two that stay, is no news; back again, it is.
  Submit(root_, RootFrame({{other_id, {50, 40}}}));
  (void)Aggregate(root_id_);
  EXPECT_THAT(aggregator_.previous_contained_frame_sinks(),
              ElementsAre(Pair(kRootSink, root_id_.local_surface_id()),
                          Pair(kOtherSink, other_id.local_surface_id())));
  EXPECT_EQ(delegate_.aggregated_frame_sinks_changed_count(), news);
  Submit(root_, RootFrame({{child_id, {0, 0}}, {other_id, {50, 40}}}));
  (void)Aggregate(root_id_);
  EXPECT_THAT(aggregator_.previous_contained_frame_sinks(), all_three);
  // The child's sink is compared with the aggregation just before, not with older ones, so its
  // return counts as new.
  EXPECT_EQ(delegate_.aggregated_frame_sinks_changed_count(), news + 1);
}

// A surface named in the metadata without a quad is still walked, so that its copy requests are
// found. It has no embedding pass to mark it as drawn, so its observers are not told that it will
// be.
TEST_F(SurfaceAggregatorPrewalkTest, ReferencedButUndrawnSurfacesAreWalkedNotDrawn) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  Submit(child, ChildFrame());
  CompositorFrame root_frame = RootFrame({});
  root_frame.metadata.referenced_surfaces.push_back(SurfaceRange(child_id));
  Submit(root_, std::move(root_frame));

  AggregatedFrame frame = Aggregate(root_id_);

  EXPECT_EQ(frame.render_passes.size(), 1u);
  EXPECT_THAT(will_be_drawn_.ids, ElementsAre(root_id_));
  // Being contained is wider than being drawn: the surface is recorded as soon as the walk reaches
  // it.
  EXPECT_TRUE(aggregator_.previous_contained_surfaces().contains(child_id));
}

// A new colour usage changes how the display's whole output is to be presented, so the child's 1 x
// 1 damage grows to the full root. The next aggregation sees the same usage and adds nothing.
TEST_F(SurfaceAggregatorPrewalkTest, AColourUsageChangeDamagesTheWholeDisplay) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  Submit(child, ChildFrame());
  Submit(root_, RootFrame({{child_id, {50, 40}}}));
  (void)Aggregate(root_id_);

  CompositorFrame wide = ChildFrame(gfx::Rect(1, 1));
  wide.metadata.content_color_usage = gfx::ContentColorUsage::kWideColorGamut;
  Submit(child, std::move(wide));
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect(kPrewalkRootSize));
  EXPECT_EQ(RootDamage(Aggregate(root_id_)), gfx::Rect());
}

// The root is on the walk's path when the child's quad for it is met, and that quad gives neither
// damage nor content. Without this the walk would not end.
TEST_F(SurfaceAggregatorPrewalkTest, ACycleIsWalkedOnce) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkRootSize);
  CompositorFrame child_frame = RootFrame({{root_id_, {0, 0}}});
  Submit(child, std::move(child_frame));
  Submit(root_, RootFrame({{child_id, {50, 40}}}));

  AggregatedFrame frame = Aggregate(root_id_);

  // The root draws the child merged into its pass; the child's embedding of the root draws
  // nothing.
  ASSERT_EQ(frame.render_passes.size(), 1u);
  // These are the solid backgrounds of the child and of the root.
  EXPECT_EQ(frame.render_passes[0]->quad_list.size(), 2u);
  EXPECT_EQ(RootDamage(frame), gfx::Rect(kPrewalkRootSize));
}

// The fixture creates the root surface without a frame. Such a root gives no passes, and the
// aggregator works as usual once a frame arrives.
TEST_F(SurfaceAggregatorPrewalkTest, ARootWithoutFrameGivesAnEmptyFrame) {
  AggregatedFrame frame = Aggregate(root_id_);
  EXPECT_TRUE(frame.render_passes.empty());
  Submit(root_, RootFrame({}));
  EXPECT_EQ(Aggregate(root_id_).render_passes.size(), 1u);
}

TEST_F(SurfaceAggregatorPrewalkTest, ClippedDamageStaysWithinWhatIsVisible) {
  for (bool clip : {false, true}) {
    SCOPED_TRACE(clip);
    base::test::ScopedFeatureList features;
    if (clip) {
      features.InitAndEnableFeature(features::kClipPrewalkDamage);
    } else {
      features.InitAndDisableFeature(features::kClipPrewalkDamage);
    }
    // Made inside the feature's scope so that it runs under this case's setting; the fixture's
    // aggregator_ exists before the loop starts. It is also destroyed before the setting is
    // restored.
    SurfaceAggregator aggregator(&manager_, &provider_, /*aggregate_only_damaged=*/false,
                                 /*needs_surface_damage_rect_list=*/false);
    const SurfaceId child_id = MakeId(kChildSink);
    // The child from the first round is still registered in the second, so it is looked up before
    // being created.
    Surface* child = manager_.GetSurfaceForId(child_id);
    if (!child) child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
    Submit(child, ChildFrame());
    // RootFrame puts embeddings ahead of the background, which makes the child's quad the front of
    // the list.
    CompositorFrame root_frame = RootFrame({{child_id, {50, 40}}});
    // Only the child's left half shows.
    root_frame.render_pass_list[0]->quad_list.front()->visible_rect = gfx::Rect(20, 30);
    Submit(root_, std::move(root_frame));
    (void)aggregator.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                               gfx::Rect(), -1);

    // The damage spans x from 25 to 35, past the visible 20, so clipping leaves nothing.
    // Unclipped, it moves by (50, 40) to (75, 45).
    Submit(child, ChildFrame(gfx::Rect(25, 5, 10, 10)));
    AggregatedFrame frame = aggregator.Aggregate(root_id_, base::TimeTicks(),
                                                 gfx::OVERLAY_TRANSFORM_NONE, gfx::Rect(), -1);

    EXPECT_EQ(RootDamage(frame), clip ? gfx::Rect() : gfx::Rect(75, 45, 10, 10));
  }
}

// Ink is drawn by the display over the frame, so the damage where it was must survive one more
// aggregation for it to be erased.
TEST_F(SurfaceAggregatorPrewalkTest, InkMetadataGoesToRootSpaceAndTheNextFrameIsNotNarrowed) {
  CompositorFrame frame_with_ink = RootFrame({});
  frame_with_ink.metadata.delegated_ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>(
      gfx::PointF(10, 20), 3.0, 0xFF0000FFu, base::TimeTicks() + base::Milliseconds(5),
      gfx::RectF(0, 0, 100, 80), base::TimeTicks(), false);
  Submit(root_, std::move(frame_with_ink));

  AggregatedFrame frame = Aggregate(root_id_, gfx::OVERLAY_TRANSFORM_ROTATE_90);
  ASSERT_TRUE(frame.ink_metadata);
  // The quarter turn takes (10, 20) to (80 - 20, 10), and the 100 x 80 area becomes 80 x 100.
  EXPECT_EQ(frame.ink_metadata->point(), gfx::PointF(60, 10));
  EXPECT_EQ(frame.ink_metadata->presentation_area(), gfx::RectF(0, 0, 80, 100));

  // Nothing changed: after a frame with ink the display's own damage (where the ink was) is
  // kept; after one without, damage is what the surfaces report.
  const gfx::Rect ink_damage(1, 1, 5, 5);
  auto aggregate_with_display_damage = [&] {
    return aggregator_.Aggregate(root_id_, base::TimeTicks(), gfx::OVERLAY_TRANSFORM_ROTATE_90,
                                 ink_damage, -1);
  };
  frame = aggregate_with_display_damage();
  // The root submitted no new frame, and the ink of the old one is not handed out a second time.
  EXPECT_FALSE(frame.ink_metadata);
  // The rect passed in is already in display space, so it comes back without being rotated.
  EXPECT_EQ(RootDamage(frame), ink_damage);
  EXPECT_EQ(RootDamage(aggregate_with_display_damage()), gfx::Rect());
}

class SurfaceDamageListTest : public SurfaceAggregatorPrewalkTest {
 protected:
  SurfaceDamageListTest() : SurfaceAggregatorPrewalkTest(/*needs_surface_damage_rect_list=*/true) {}
};

TEST_F(SurfaceDamageListTest, ListsEachSurfacesDamageInRootSpace) {
  const SurfaceId child_id = MakeId(kChildSink);
  Surface* child = CreateSurface(child_client_, child_id, kPrewalkChildSize);
  Submit(child, ChildFrame());
  Submit(root_, RootFrame({{child_id, {50, 40}}}));
  AggregatedFrame frame = Aggregate(root_id_);
  // The root's before its quads are copied, then the child's.
  EXPECT_THAT(frame.surface_damage_rects,
              ElementsAre(gfx::Rect(kPrewalkRootSize), gfx::Rect(50, 40, 40, 30)));

  // The child's single quad may go to an overlay: an empty rect stands for its empty damage
  // so that the quad's index has an entry.
  frame = Aggregate(root_id_);
  // The root's empty damage gets no entry. The child's does, because its quad needs an index to
  // point at.
  EXPECT_THAT(frame.surface_damage_rects, ElementsAre(gfx::Rect()));
  const SharedQuadState* child_state = frame.render_passes[0]->shared_quad_state_list.front();
  // The child lies in front, so its state is the first in the merged pass; index 0 is the empty
  // rect above.
  EXPECT_EQ(child_state->overlay_damage_index, std::optional<size_t>(0));

  Submit(child, ChildFrame(gfx::Rect(1, 2, 3, 4)));
  frame = Aggregate(root_id_);
  // The child's (1, 2, 3, 4) moved by (50, 40); the root still has nothing to list.
  EXPECT_THAT(frame.surface_damage_rects, ElementsAre(gfx::Rect(51, 42, 3, 4)));
}

// The log source is a static inside DebugLogSurface, made the first time the walk runs with the
// debugger enabled. The test aggregates twice and reads only the last document.
TEST_F(SurfaceAggregatorPrewalkTest, LogsEachWalkedSurfaceWhileItsDebugSourceIsActive) {
  Submit(root_, RootFrame({}));
  std::vector<base::Value> documents;
  LoomDebugger* debugger = LoomDebugger::GetInstance();
  debugger->StartDebugStream(std::make_unique<RecordingDebugOutput>(&documents));
  // The selector has to match the name that DebugLogSurface gives its source, or the source stays
  // inactive and logs nothing.
  std::optional<base::Value> filter = base::JSONReader::Read(
      R"({"filters": [{"selector": {"anno": "aggregator.surface.log"}, "active": true}]})");
  ASSERT_TRUE(filter);
  debugger->FilterDebugStream(std::move(*filter));
  debugger->CompleteFrame(1, gfx::Size(1, 1), base::TimeTicks());
  (void)Aggregate(root_id_);
  debugger->CompleteFrame(2, gfx::Size(1, 1), base::TimeTicks());
  (void)Aggregate(root_id_);
  debugger->CompleteFrame(3, gfx::Size(1, 1), base::TimeTicks());
  // Lets tasks that are already queued run before the stream is stopped, so that the documents are
  // in place when they are read.
  task_environment_.RunUntilIdle();
  debugger->StopDebugStream();

  ASSERT_FALSE(documents.empty());
  const base::Value::List* logs = documents.back().GetDict().FindList("logs");
  ASSERT_NE(logs, nullptr);
  // One surface was walked between the last two frame ends, so there is one message.
  ASSERT_EQ(logs->size(), 1u);
  const std::string* text = (*logs)[0].GetDict().FindString("value");
  ASSERT_NE(text, nullptr);
  // The number after D is the length of the walk's path. The message is logged before the surface
  // joins the path, so the root shows 0.
  EXPECT_EQ(*text, "D0 - " + root_id_.ToString() + ", 100x80 draws=true");
}

}  // namespace
}  // namespace loom::test
