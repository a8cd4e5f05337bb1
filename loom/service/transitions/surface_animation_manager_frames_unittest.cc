/*
 * Checks the frames the manager produces for scenes built with the shared test base. The first
 * fixture covers animations run by the service and compares pass ids, quad lists, transforms and
 * resources; the second covers placeholder quads in frames of a client that animates by itself. A
 * typical run saves the elements, lets the copies be answered, sends the animate directive and
 * then steps time with BeginFrame.
 */
#include <cmath>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/transitions/surface_animation_manager_test_base.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/frame/quads/shared_element_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;

constexpr base::TimeDelta kOneSecond = base::Milliseconds(1000);
const gfx::Rect kElementRect(0, 0, 20, 10);

// What a quad is, for comparing quad lists: its material and, for pass quads, the pass.
struct QuadInfo {
  DrawQuad::Material material;
  // Stays 0 for a quad that draws no pass, so texture quads are expected with 0.
  uint64_t pass_id = 0;
  SkBlendMode blend_mode = SkBlendMode::kSrcOver;
  // Compared exactly, so an expected opacity must equal the computed float.
  float opacity = 1.0f;
  friend bool operator==(const QuadInfo&, const QuadInfo&) = default;
};

// gtest finds this by argument-dependent lookup and prints readable values when a list comparison
// fails.
void PrintTo(const QuadInfo& info, std::ostream* out) {
  *out << "{material " << static_cast<int>(info.material) << ", pass " << info.pass_id
       << ", blend " << static_cast<int>(info.blend_mode) << ", opacity " << info.opacity << "}";
}

// Keeps the order of quad_list, front-most first, so the expected lists check the stacking too.
std::vector<QuadInfo> Quads(const CompositorRenderPass& pass) {
  std::vector<QuadInfo> quads;
  for (const DrawQuad* quad : pass.quad_list) {
    QuadInfo info{quad->material};
    if (quad->material == DrawQuad::Material::kCompositorRenderPass)
      info.pass_id = CompositorRenderPassDrawQuad::MaterialCast(quad)->render_pass_id.GetUnsafeValue();
    info.blend_mode = quad->shared_quad_state->blend_mode;
    info.opacity = quad->shared_quad_state->opacity;
    quads.push_back(info);
  }
  return quads;
}

constexpr auto kPassQuad = DrawQuad::Material::kCompositorRenderPass;
constexpr auto kTextureQuad = DrawQuad::Material::kTextureContent;
constexpr auto kSolidQuad = DrawQuad::Material::kSolidColor;

// Catches the infinite or NaN entries that a scale from an empty size would produce, such as 20 /
// 0.
bool IsFinite(const gfx::Transform& transform) {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (!std::isfinite(transform.rc(row, col))) return false;
    }
  }
  return true;
}

class SurfaceAnimationFramesTest : public SurfaceAnimationManagerTestBase {
 protected:
  // Call this again after BeginFrame, which can replace the shown frame and leave an older
  // reference dangling.
  const CompositorRenderPass& ShownPass(size_t index) const {
    return *ShownFrame().render_pass_list[index];
  }
};

TEST_F(SurfaceAnimationFramesTest, LiveElementIsBlendedWithItsPicture) {
  StartTransition({kElementRect}, Effect::kNone, Config(kOneSecond, {}), {Element(1, 7)});
  ASSERT_EQ(animations_.state_for_testing(), State::kAnimating);

  // The root copy, the live copy K and the blend pass B, then the new root P: P takes the
  // largest id + 1, B and K the next ones in the order they are made.
  EXPECT_THAT(ShownPassIds(), ElementsAre(kRootId, 13, 12, 11));
  // The root copy no longer draws the element.
  EXPECT_THAT(Quads(ShownPass(0)), ElementsAre(QuadInfo{kSolidQuad}));

  // K: the live pass, fitted to the element's size and placed by its transform.
  const CompositorRenderPass& live = ShownPass(1);
  EXPECT_EQ(live.output_rect, kElementRect);
  // The live pass starts at the origin and already has the element's size, so the fit is the
  // identity and the element's translation remains.
  EXPECT_EQ(live.transform_to_root_target, gfx::Transform::MakeTranslation(5, 5));
  EXPECT_THAT(Quads(live), ElementsAre(QuadInfo{kSolidQuad}));

  // B: the picture added over the live content, which replaces what is under it. The
  // cross-fade starts at 0.
  const CompositorRenderPass& blend = ShownPass(2);
  EXPECT_EQ(blend.output_rect, kElementRect);
  EXPECT_EQ(blend.transform_to_root_target, gfx::Transform::MakeTranslation(5, 5));
  // At cross-fade 0 the picture weighs 1 - 0 = 1 and the live pass 0. The element's opacity of 0.5
  // is absent here because P applies it to the whole blend pass.
  EXPECT_THAT(Quads(blend), ElementsAre(QuadInfo{kTextureQuad, 0, SkBlendMode::kPlus, 1.0f},
                                        QuadInfo{kPassQuad, 13, SkBlendMode::kSrc, 0.0f}));
  EXPECT_EQ(blend.quad_list.front()->shared_quad_state->quad_to_target_transform,
            gfx::Transform());

  // P: the element in front, then the new root over the old one, which is transparent.
  const CompositorRenderPass& root = ShownPass(3);
  EXPECT_EQ(root.output_rect, gfx::Rect(kSize));
  EXPECT_THAT(Quads(root), ElementsAre(QuadInfo{kPassQuad, 12, SkBlendMode::kSrcOver, 0.5f},
                                       QuadInfo{kPassQuad, kRootId, SkBlendMode::kSrcOver, 1.0f},
                                       QuadInfo{kTextureQuad, 0, SkBlendMode::kSrcOver, 0.0f}));
  EXPECT_EQ(root.quad_list.front()->shared_quad_state->quad_to_target_transform,
            gfx::Transform::MakeTranslation(5, 5));

  // The frame lends the old root's and the element's pictures.
  const std::vector<TransferableResource>& resources = ShownFrame().resource_list;
  ASSERT_EQ(resources.size(), 2u);
  // The old root's picture is added before the elements' pictures, which fixes its index.
  EXPECT_EQ(resources[0].id, kReservedResourceIdRangeStart);
  EXPECT_EQ(TextureDrawQuad::MaterialCast(root.quad_list.back())->resource_id(), resources[0].id);
  EXPECT_EQ(TextureDrawQuad::MaterialCast(blend.quad_list.front())->resource_id(),
            resources[1].id);

  // Half way through the fade.
  BeginFrame(base::Milliseconds(360));
  // The weights are 1 - 0.5 and 0.5, so they still add up to 1.
  EXPECT_THAT(Quads(ShownPass(2)),
              ElementsAre(QuadInfo{kTextureQuad, 0, SkBlendMode::kPlus, 0.5f},
                          QuadInfo{kPassQuad, 13, SkBlendMode::kSrc, 0.5f}));
}

TEST_F(SurfaceAnimationFramesTest, ElementWithoutLivePassShowsItsPictureInTheRoot) {
  // Naming pass 0, which the scene lacks, makes an element without a live pass. No blend pass is
  // needed, so 11 is the one new id.
  StartTransition({kElementRect}, Effect::kExplode, Config(kOneSecond, {}), {Element(0, 7)});
  // Pass 1 is no element now and stays; only the picture is drawn, into P, under T.
  EXPECT_THAT(ShownPassIds(), ElementsAre(1, kRootId, 11));
  // Without a blend pass the picture's quad carries placement and opacity itself: (1 - 0) * 0.5 =
  // 0.5.
  const CompositorRenderPass& root = ShownPass(2);
  // For an explosion the old root is in front of the new.
  EXPECT_THAT(Quads(root), ElementsAre(QuadInfo{kTextureQuad, 0, SkBlendMode::kSrcOver, 0.5f},
                                       QuadInfo{kTextureQuad, 0, SkBlendMode::kSrcOver, 1.0f},
                                       QuadInfo{kPassQuad, kRootId, SkBlendMode::kSrcOver, 1.0f}));
  EXPECT_EQ(root.quad_list.front()->shared_quad_state->quad_to_target_transform,
            gfx::Transform::MakeTranslation(5, 5));
}

// Without the check for an empty output rect, the fit would divide by 0 and put non-finite values
// into the transforms.
TEST_F(SurfaceAnimationFramesTest, EmptyLivePassIsSkipped) {
  // The save sees a 20 x 10 element; the animated frames' element pass is empty.
  Activate(SceneFrame({kElementRect}),
           {Directive(next_sequence_id_++, Directive::Type::kSave, false, Effect::kNone,
                      Config(kOneSecond, {}), {Element(1, 7, kOneSecond)})});
  AnswerCopies();
  Activate(SceneFrame({gfx::Rect()}), {Animate({Element(1, 7)})});
  ASSERT_EQ(animations_.state_for_testing(), State::kAnimating);
  // Several frames are checked, since the curves move on between them.
  for (int frame = 0; frame < 3; ++frame) {
    for (const auto& pass : ShownFrame().render_pass_list) {
      EXPECT_TRUE(IsFinite(pass->transform_to_root_target));
      for (const SharedQuadState* state : pass->shared_quad_state_list)
        EXPECT_TRUE(IsFinite(state->quad_to_target_transform));
    }
    // Only the picture is drawn; no live copy and no blend pass.
    EXPECT_THAT(ShownPassIds(), ElementsAre(kRootId, 11));
    BeginFrame(base::Milliseconds(100));
  }
}

// Saved pictures are looked up by element index, so directives with different element counts can't
// be paired.
TEST_F(SurfaceAnimationFramesTest, ElementCountsMustAgree) {
  struct Case {
    size_t saved;
    size_t animated;
  };
  // More saved than animated, fewer, and equal. The equal pair shows that the refusal comes from
  // the mismatch.
  for (const Case& test_case : {Case{3, 1}, Case{1, 3}, Case{2, 2}}) {
    SCOPED_TRACE(testing::Message() << test_case.saved << "/" << test_case.animated);
    // Three element passes in every case, so that each id used below has a pass.
    const std::vector<gfx::Rect> rects(3, kElementRect);
    Elements saved;
    Elements animated;
    for (size_t i = 0; i < test_case.saved; ++i) saved.push_back(Element(i + 1, i + 1, kOneSecond));
    for (size_t i = 0; i < test_case.animated; ++i) animated.push_back(Element(i + 1, i + 1));
    Activate(SceneFrame(rects), {Directive(next_sequence_id_++, Directive::Type::kSave, false,
                                           Effect::kFade, Config(kOneSecond, {}), saved)});
    AnswerCopies();
    // Leaves just the acknowledgements that follow the animate directive.
    acks_.clear();
    // Read before Animate uses up the id.
    const uint32_t animate_id = next_sequence_id_;
    Activate(SceneFrame(rects), {Animate(animated)});
    if (test_case.saved != test_case.animated) {
      // A mismatch is acknowledged without any BeginFrame, so the client isn't left waiting for an
      // animation that won't run.
      EXPECT_THAT(acks_, ElementsAre(animate_id));
      EXPECT_EQ(animations_.state_for_testing(), State::kIdle);
      EXPECT_FALSE(surface_->HasInterpolatedFrame());
      continue;
    }
    EXPECT_EQ(animations_.state_for_testing(), State::kAnimating);
    // The limit makes an animation that never ends fail the checks below instead of hanging the
    // test.
    for (int frame = 0; frame < 80 && animations_.NeedsBeginFrame(); ++frame) BeginFrame();
    EXPECT_THAT(acks_, ElementsAre(animate_id));
    EXPECT_EQ(animations_.state_for_testing(), State::kIdle);
  }
}

// After the full second the manager enters kLastFrame, drops the interpolated frame there and
// needs one more BeginFrame to become idle.
TEST_F(SurfaceAnimationFramesTest, LastFrameShowsTheActiveFrameAgain) {
  StartTransition({kElementRect}, Effect::kFade, Config(kOneSecond, {}), {Element(1, 7)});
  ASSERT_TRUE(surface_->HasInterpolatedFrame());
  BeginFrame(kOneSecond);
  EXPECT_EQ(animations_.state_for_testing(), State::kLastFrame);
  animations_.InterpolateFrame(surface_);
  EXPECT_FALSE(surface_->HasInterpolatedFrame());
  // Switching back changes what is on screen, so the surface must still report damage.
  EXPECT_TRUE(surface_->HasSurfaceAnimationDamage());
  BeginFrame();
  EXPECT_EQ(animations_.state_for_testing(), State::kIdle);
  EXPECT_FALSE(animations_.NeedsBeginFrame());
}

// A dropped request still gets its answer: 5 is reported once the pending tasks have run, though
// the shown frame carries no request.
TEST_F(SurfaceAnimationFramesTest, CopyRequestsOfTheAnimatedFrameAreDropped) {
  StartTransition({kElementRect}, Effect::kFade, Config(kOneSecond, {}), {Element(1, 7)});
  // Forgets the answers to the copies made for the save.
  answered_copy_requests_.clear();
  CompositorFrame frame = SceneFrame({kElementRect});
  frame.render_pass_list.back()->copy_requests.push_back(MakeCopyRequest(5));
  Activate(std::move(frame));
  task_environment_.RunUntilIdle();
  EXPECT_THAT(answered_copy_requests_, ElementsAre(5));
  EXPECT_FALSE(ShownFrame().HasCopyOutputRequests());
}

class SharedElementReplacementTest : public SurfaceAnimationManagerTestBase {
 protected:
  // Lends the client a picture of element resource 9.
  void LendPicture() {
    // Takes sequence ids 1 and 2, so a test that sends a further directive continues with 3.
    Activate(SceneFrame({kElementRect}),
             {Directive(1, Directive::Type::kSave, /*is_renderer_driven_animation=*/true,
                        Effect::kNone, Config(), {Element(1, 9)})});
    AnswerCopies();
    Activate(SceneFrame({kElementRect}), {Directive(2, Directive::Type::kAnimateRenderer)});
    // A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(animations_.state_for_testing(), State::kRendererDriven);
  }

  // The visible rect is smaller than the rect and the opacity isn't 1, so a replacement that loses
  // either one shows up.
  static void AppendSharedElementQuad(CompositorRenderPass& pass, uint32_t resource_id) {
    SharedQuadState* state = AppendState(pass, gfx::Rect(0, 0, 30, 30), 0.75f);
    pass.CreateAndAppendDrawQuad<SharedElementDrawQuad>()->SetNew(
        state, gfx::Rect(0, 0, 30, 30), gfx::Rect(0, 0, 30, 20),
        SharedElementResourceId(resource_id));
  }

  // Pass 2 carries element resource 7 and draws the placeholder of 8, which pass 3 carries;
  // the root draws the placeholders of 7, 9 and 11.
  CompositorFrame PlaceholderFrame() {
    CompositorFrame frame = MakeFrame();
    frame.render_pass_list.clear();
    CompositorRenderPass* pass_2 = AppendPass(frame, 2, kElementRect);
    pass_2->shared_element_resource_id = SharedElementResourceId(7);
    AppendSharedElementQuad(*pass_2, 8);
    AppendPass(frame, 3, kElementRect)->shared_element_resource_id = SharedElementResourceId(8);
    CompositorRenderPass* root = AppendPass(frame, kRootId, gfx::Rect(kSize));
    AppendSharedElementQuad(*root, 7);
    AppendSharedElementQuad(*root, 9);
    // No pass carries 11 and no picture was lent for it, so this placeholder must vanish.
    AppendSharedElementQuad(*root, 11);
    AppendSolidQuad(*root, gfx::Rect(kSize));
    root->copy_requests.push_back(MakeCopyRequest(1));
    // Without this flag ReplaceSharedElementResources returns before it copies anything.
    frame.metadata.has_shared_element_resources = true;
    return frame;
  }
};

TEST_F(SharedElementReplacementTest, PlaceholdersTakeTheLivePassOrThePicture) {
  // Must come first, or 9 would have no picture and be dropped like 11.
  LendPicture();
  Activate(PlaceholderFrame());

  EXPECT_THAT(ShownPassIds(), ElementsAre(2, 3, kRootId));
  // 8 names a pass that comes later, and no picture: dropped.
  EXPECT_TRUE(ShownFrame().render_pass_list[0]->quad_list.empty());
  const CompositorRenderPass& root = *ShownFrame().render_pass_list[2];
  // 7 became pass 2, 9 the lent picture, 11 is gone and the solid quad is untouched. Both
  // replacements keep the placeholder's opacity.
  EXPECT_THAT(Quads(root), ElementsAre(QuadInfo{kPassQuad, 2, SkBlendMode::kSrcOver, 0.75f},
                                       QuadInfo{kTextureQuad, 0, SkBlendMode::kSrcOver, 0.75f},
                                       QuadInfo{kSolidQuad}));
  const auto* pass_quad = CompositorRenderPassDrawQuad::MaterialCast(root.quad_list.front());
  EXPECT_EQ(pass_quad->visible_rect, gfx::Rect(0, 0, 30, 20));
  // The size of pass 2, not of the 30 x 30 placeholder.
  EXPECT_EQ(pass_quad->tex_coord_rect, gfx::RectF(0, 0, 20, 10));
  const auto* texture_quad = TextureDrawQuad::MaterialCast(*++root.quad_list.begin());
  ASSERT_EQ(ShownFrame().resource_list.size(), 1u);
  EXPECT_EQ(texture_quad->resource_id(), ShownFrame().resource_list[0].id);
  // The lent picture is a software bitmap, which is drawn unflipped.
  EXPECT_FALSE(texture_quad->y_flipped);
  // The copy request moved to the frame that is drawn.
  EXPECT_EQ(root.copy_requests.size(), 1u);
  EXPECT_FALSE(surface_->GetActiveFrame().HasCopyOutputRequests());
}

TEST_F(SharedElementReplacementTest, PlaceholdersDuringAServiceAnimationAreLeftAlone) {
  base::test::ScopedLogCapture logs;
  StartTransition({kElementRect}, Effect::kFade, Config(kOneSecond, {}), {Element(1, 7)});
  CompositorFrame frame = PlaceholderFrame();
  frame.metadata.transition_directives.clear();
  ASSERT_EQ(Queue(surface_, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
  // Called in the middle of the animation, so it must log and return before it builds a frame.
  animations_.ReplaceSharedElementResources(surface_);
  EXPECT_TRUE(logs.Contains("Unexpected frame with shared element resources during loom animation"));
  EXPECT_FALSE(surface_->HasInterpolatedFrame());
}

// The release directive ends the transition, but the display may still be using the picture, so
// the bitmap must last until that reference comes back.
TEST_F(SharedElementReplacementTest, LentPicturesAreReleasedAfterTheDisplayReturnsThem) {
  LendPicture();
  Activate(PlaceholderFrame());
  // A copy, since the next Activate replaces the shown frame.
  const TransferableResource lent = ShownFrame().resource_list[0];
  animations_.RefResources(ShownFrame().resource_list);
  // Ids below the reserved range are the frame sink's.
  animations_.UnrefResources(Returned(ResourceId::FromUnsafeValue(5)));
  Activate(SceneFrame({kElementRect}), {Directive(3, Directive::Type::kRelease)});
  EXPECT_EQ(animations_.state_for_testing(), State::kIdle);
  // Still registered, because the reference taken by RefResources is outstanding.
  EXPECT_FALSE(bitmaps_.GetSharedBitmapTracingGUIDFromId(lent.mailbox_holder.mailbox).is_empty());
  animations_.UnrefResources(Returned(lent.id));
  EXPECT_TRUE(bitmaps_.GetSharedBitmapTracingGUIDFromId(lent.mailbox_holder.mailbox).is_empty());
}

}  // namespace
}  // namespace loom::test
