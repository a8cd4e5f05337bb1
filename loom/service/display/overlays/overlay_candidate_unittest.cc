/*
 * Builds quads in a single 100 x 100 render pass and checks how OverlayCandidate judges them. Most
 * tests take a shared state from State, a quad from Texture or AddSolidQuad, change the one
 * property under test and then read the status and the filled candidate from FromQuad. The pass,
 * the imported resources and the surface damage list live in the fixture, so a quad added earlier
 * in a test stays in the pass, and a change to resource_ or damage_list_ affects the calls after
 * it. The static checks for required overlays, invisible quads, occlusion and visible damage are
 * called directly.
 */
#include "loom/service/display/overlays/overlay_candidate.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/video_hole_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/skia/sk_deferred_display_list.h"
#include "platform/skia/sk_surface_characterization.h"
#include "testing/display/imported_resources.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

using Status = OverlayCandidate::CandidateStatus;

// Matches the pass and the default quad size, so clipping to it changes nothing unless a test
// places a quad beyond its edge.
const gfx::RectF kPrimaryRect(0, 0, 100, 100);

// Holds one render pass and one overlay-capable 100 x 100 resource, which a test may replace to
// change what later quads show.
class OverlayCandidateTest : public testing::Test {
 protected:
  OverlayCandidateTest()
      : resources_(SurfaceId(FrameSinkId(1, 2), LocalSurfaceId())),
        resource_(resources_.Import(ImportedResources::OverlayResource(gfx::Size(100, 100)))) {
    pass_ = AddRenderPass(&passes_, 1, gfx::Rect(100, 100), gfx::Rect(100, 100));
  }

  // Each call appends a new state, so a test can set clip_rect or overlay_damage_index on the
  // result without touching quads that use another state. The defaults are the plain case:
  // identity transform, full opacity, source-over blending and no clip.
  SharedQuadState* State(const gfx::Transform& transform = gfx::Transform(), float opacity = 1.0f,
                         SkBlendMode blend_mode = SkBlendMode::kSrcOver) {
    SharedQuadState* state = pass_->CreateAndAppendSharedQuadState();
    state->SetAll(transform, gfx::Rect(100, 100), gfx::Rect(100, 100), gfx::MaskFilterInfo(),
                  std::nullopt, true, opacity, blend_mode, 0);
    return state;
  }

  // The UV range is the whole resource whatever the rect is, so a 50 x 50 rect shows the 100 x 100
  // resource at half size. The resource is read from resource_ at the time of the call, and
  // blending is off.
  TextureDrawQuad* Texture(SharedQuadState* state, const gfx::Rect& rect = gfx::Rect(100, 100),
                           bool y_flipped = false) {
    auto* quad = pass_->CreateAndAppendDrawQuad<TextureDrawQuad>();
    const float opacity[4] = {1, 1, 1, 1};
    quad->SetNew(state, rect, rect, /*needs_blending=*/false, resource_, false, gfx::PointF(0, 0),
                 gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, y_flipped, false, false,
                 gfx::ProtectedVideoType::kClear);
    return quad;
  }

  // Uses the damage list as it stands at the call, so tests fill damage_list_ first. The defaults
  // are a context that isn't delegated and an identity colour matrix.
  Status FromQuad(const DrawQuad* quad, OverlayCandidate* candidate, bool delegated = false,
                  const SkM44& color_matrix = SkM44()) {
    return OverlayCandidate::FromDrawQuad(resources_.provider(), &damage_list_, color_matrix, quad,
                                          kPrimaryRect, candidate, delegated);
  }

  // Must stay declared above resource_, because members are initialised in declaration order and
  // resource_ is imported through this one.
  ImportedResources resources_;
  // The resource that added quads show.
  ResourceId resource_;
  AggregatedRenderPassList passes_;
  // Has no initializer; the constructor body sets it from AddRenderPass.
  AggregatedRenderPass* pass_;
  std::vector<gfx::Rect> damage_list_;
};

// Follows the reference count through a copy construction and an assignment. Both must point to
// the same list rather than duplicate it.
TEST(OverlayCandidateCopyTest, CopiesShareTheDeferredDisplayList) {
  OverlayCandidate empty;
  EXPECT_EQ(empty.deferred_display_list, nullptr);

  auto display_list =
      sk_make_sp<SkDeferredDisplayList>(SkSurfaceCharacterization(), skia_gpu::OpList());
  // A raw pointer lets the test look at the count without adding a holder of its own. It may be
  // used only while the original candidate is alive.
  const SkDeferredDisplayList* raw = display_list.get();
  auto original = std::make_unique<OverlayCandidate>();
  original->deferred_display_list = std::move(display_list);
  ASSERT_TRUE(raw->unique());
  {
    // The copy and the assigned candidate both end with this scope, which has to bring the count
    // back to a single holder.
    OverlayCandidate copy(*original);
    EXPECT_EQ(copy.deferred_display_list.get(), raw);
    EXPECT_FALSE(raw->unique());
    OverlayCandidate assigned;
    assigned = copy;
    EXPECT_EQ(assigned.deferred_display_list.get(), raw);
  }
  EXPECT_TRUE(raw->unique());
  // The last holder's destruction releases it (the address sanitizer reports a leak otherwise).
  original.reset();
}

// Covers each quad kind with its own trigger: a video hole needs no flag at all, a texture needs
// the required hint or hardware protection, and a YUV video needs hardware protection. A solid
// colour quad doesn't qualify.
TEST_F(OverlayCandidateTest, RequiresOverlayForProtectedAndRequiredContentOnly) {
  SharedQuadState* state = State();
  auto* hole = pass_->CreateAndAppendDrawQuad<VideoHoleDrawQuad>();
  hole->SetNew(state, gfx::Rect(10, 10), gfx::Rect(10, 10), base::UnguessableToken::Create());
  EXPECT_TRUE(OverlayCandidate::RequiresOverlay(hole));

  TextureDrawQuad* texture = Texture(state);
  EXPECT_FALSE(OverlayCandidate::RequiresOverlay(texture));
  texture->overlay_priority_hint = gfx::OverlayPriorityHint::kRequired;
  EXPECT_TRUE(OverlayCandidate::RequiresOverlay(texture));
  // The hint goes back to regular so that hardware protection alone has to make the quad qualify.
  texture->overlay_priority_hint = gfx::OverlayPriorityHint::kRegular;
  texture->protected_video_type = gfx::ProtectedVideoType::kHardwareProtected;
  EXPECT_TRUE(OverlayCandidate::RequiresOverlay(texture));

  auto* video = pass_->CreateAndAppendDrawQuad<YUVVideoDrawQuad>();
  video->SetNew(state, gfx::Rect(10, 10), gfx::Rect(10, 10), false, gfx::RectF(), gfx::RectF(),
                gfx::Size(10, 10), gfx::Size(5, 5), resource_, resource_, resource_,
                kInvalidResourceId, gfx::ColorSpace(), 0, 1, 8);
  EXPECT_FALSE(OverlayCandidate::RequiresOverlay(video));
  // Software protection is expected to leave the answer at false, unlike the hardware protection
  // set next.
  video->protected_video_type = gfx::ProtectedVideoType::kSoftwareProtected;
  EXPECT_FALSE(OverlayCandidate::RequiresOverlay(video));
  video->protected_video_type = gfx::ProtectedVideoType::kHardwareProtected;
  EXPECT_TRUE(OverlayCandidate::RequiresOverlay(video));

  EXPECT_FALSE(OverlayCandidate::RequiresOverlay(AddSolidQuad(pass_, gfx::Rect(5, 5))));
}

// Without blending, a transparent quad still replaces the pixels below it, so it can't be treated
// as absent.
TEST_F(OverlayCandidateTest, ATransparentSolidQuadIsInvisibleOnlyWhenItBlends) {
  SolidColorDrawQuad* quad = AddSolidQuad(pass_, gfx::Rect(10, 10), {}, SK_ColorTRANSPARENT);
  quad->needs_blending = false;
  EXPECT_FALSE(OverlayCandidate::IsInvisibleQuad(quad));
  quad->needs_blending = true;
  EXPECT_TRUE(OverlayCandidate::IsInvisibleQuad(quad));

  // This quad has blending off, so the zero opacity of its shared state alone has to make it
  // invisible.
  TextureDrawQuad* faded = Texture(State(gfx::Transform(), 0.0f));
  EXPECT_TRUE(OverlayCandidate::IsInvisibleQuad(faded));
}

// The same half-transparent quad is converted twice, so the delegated flag is the only difference.
// When accepted, the opacity is handed on in the candidate instead of being dropped.
TEST_F(OverlayCandidateTest, OpacityFailsOutsideADelegatedContextOnly) {
  TextureDrawQuad* quad = Texture(State(gfx::Transform(), 0.5f));
  OverlayCandidate candidate;
  EXPECT_EQ(FromQuad(quad, &candidate), Status::kFailOpacity);
  OverlayCandidate delegated;
  EXPECT_EQ(FromQuad(quad, &delegated, /*delegated=*/true), Status::kSuccess);
  EXPECT_EQ(delegated.opacity, 0.5f);
}

// Covers a flip that comes from the quad itself, a quarter turn that comes from the shared state,
// and a skew. The turn maps (x, y) to (100 - y, x): the shift by 100 brings the turned quad back
// onto the primary rect, with (0, 100) landing on (0, 0).
TEST_F(OverlayCandidateTest, TransformsBecomePlaneTransformsOrFail) {
  OverlayCandidate flipped;
  ASSERT_EQ(FromQuad(Texture(State(), gfx::Rect(100, 100), /*y_flipped=*/true), &flipped),
            Status::kSuccess);
  EXPECT_EQ(flipped.transform, gfx::OVERLAY_TRANSFORM_FLIP_VERTICAL);
  EXPECT_EQ(flipped.display_rect, gfx::RectF(0, 0, 100, 100));
  EXPECT_EQ(flipped.resource_size_in_pixels, gfx::Size(100, 100));
  EXPECT_EQ(flipped.priority_hint, gfx::OverlayPriorityHint::kRegular);

  // x maps to +y, y maps to -x.
  const gfx::Transform turned = gfx::Transform::Affine(0, 1, -1, 0, 100, 0);
  OverlayCandidate rotated;
  ASSERT_EQ(FromQuad(Texture(State(turned)), &rotated), Status::kSuccess);
  EXPECT_EQ(rotated.transform, gfx::OVERLAY_TRANSFORM_ROTATE_90);

  // A skew leaves the quad's edges off the axes, which flips and quarter turns can't express.
  gfx::Transform skewed;
  skewed.Skew(10, 0);
  OverlayCandidate skew;
  EXPECT_EQ(FromQuad(Texture(State(skewed)), &skew), Status::kFailTransform);
}

// Each texture quad breaks a single condition, so the status names the check that refused it. One
// candidate is reused throughout, as only the returned status is looked at.
TEST_F(OverlayCandidateTest, RefusalsInTheOrderTheyAreChecked) {
  OverlayCandidate candidate;
  // Halves the first colour component, so the matrix is no longer the identity.
  const SkM44 tint = SkM44::Scale(0.5f, 1.0f);
  EXPECT_EQ(FromQuad(Texture(State()), &candidate, false, tint), Status::kFailColorMatrix);
  EXPECT_EQ(FromQuad(Texture(State(gfx::Transform(), 1.0f, SkBlendMode::kMultiply)), &candidate),
            Status::kFailBlendMode);

  TextureDrawQuad* low = Texture(State());
  low->overlay_priority_hint = gfx::OverlayPriorityHint::kLow;
  EXPECT_EQ(FromQuad(low, &candidate), Status::kFailLowPriority);
  TextureDrawQuad* nearest = Texture(State());
  nearest->nearest_neighbor = true;
  EXPECT_EQ(FromQuad(nearest, &candidate), Status::kFailNearestNeighbor);
  TextureDrawQuad* backed = Texture(State());
  // A background colour other than transparent has no status of its own and is reported as a blend
  // mode failure.
  backed->background_color = SK_ColorWHITE;
  EXPECT_EQ(FromQuad(backed, &candidate), Status::kFailBlendMode);

  TransferableResource plain = ImportedResources::OverlayResource(gfx::Size(100, 100));
  plain.is_overlay_candidate = false;
  // From here on resource_ is the plain resource, so the YUV quad below uses it too. That quad is
  // still refused for its kind, not for its resource.
  resource_ = resources_.Import(plain);
  EXPECT_EQ(FromQuad(Texture(State()), &candidate), Status::kFailResourceNotOverlay);

  auto* video = pass_->CreateAndAppendDrawQuad<YUVVideoDrawQuad>();
  video->SetNew(State(), gfx::Rect(10, 10), gfx::Rect(10, 10), false, gfx::RectF(), gfx::RectF(),
                gfx::Size(10, 10), gfx::Size(5, 5), resource_, resource_, resource_,
                kInvalidResourceId, gfx::ColorSpace(), 0, 1, 8);
  EXPECT_EQ(FromQuad(video, &candidate), Status::kFailQuadKind);
  EXPECT_EQ(FromQuad(AddSolidQuad(pass_, gfx::Rect(5, 5)), &candidate), Status::kFailQuadKind);
}

// The quad runs from 50 to 150 on both axes and the primary rect ends at 100, so 50 of its 100
// pixels remain and the UV extent is 50 / 100 = 0.5. The resource size stays at 100 x 100 and
// doesn't shrink with the clip.
TEST_F(OverlayCandidateTest, DelegatedSolidColourQuadsAreClippedToThePrimaryRect) {
  OverlayCandidate candidate;
  SolidColorDrawQuad* quad = AddSolidQuad(pass_, gfx::Rect(50, 50, 100, 100), {}, SK_ColorBLACK);
  ASSERT_EQ(FromQuad(quad, &candidate, /*delegated=*/true), Status::kSuccess);
  EXPECT_EQ(candidate.solid_color, SK_ColorBLACK);
  EXPECT_EQ(candidate.display_rect, gfx::RectF(50, 50, 50, 50));
  EXPECT_EQ(candidate.uv_rect, gfx::RectF(0, 0, 0.5f, 0.5f));
  EXPECT_EQ(candidate.resource_size_in_pixels, gfx::Size(100, 100));
}

// In this format one chroma sample covers 2 x 2 pixels. The clip starts one pixel in, which would
// put the UV origin at 1 / 100, inside a block; the expected origin is 0, the start of that block.
// The extent of 50 pixels is already even and gives 0.5.
TEST_F(OverlayCandidateTest, ARequiredNv12TextureIsAlignedToWholeChromaBlocks) {
  resource_ =
      resources_.Import(ImportedResources::OverlayResource(gfx::Size(100, 100), YUV_420_BIPLANAR));
  SharedQuadState* state = State();
  state->clip_rect = gfx::Rect(1, 1, 50, 50);
  TextureDrawQuad* quad = Texture(state);
  quad->overlay_priority_hint = gfx::OverlayPriorityHint::kRequired;

  OverlayCandidate candidate;
  ASSERT_EQ(FromQuad(quad, &candidate), Status::kSuccess);
  EXPECT_TRUE(candidate.requires_overlay);
  // The clip is already applied to the display rect, so the candidate must not carry it a second
  // time.
  EXPECT_FALSE(candidate.clip_rect);
  EXPECT_EQ(candidate.display_rect, gfx::RectF(1, 1, 50, 50));
  EXPECT_EQ(candidate.uv_rect, gfx::RectF(0, 0, 0.5f, 0.5f));
}

TEST_F(OverlayCandidateTest, DamageComesFromTheSurfaceDamageList) {
  damage_list_ = {gfx::Rect(0, 0, 10, 10), gfx::Rect(20, 20, 10, 10)};
  SharedQuadState* indexed = State();
  // Picks the second rect of the list, whose area is 10 * 10 = 100; the first rect must not count.
  indexed->overlay_damage_index = 1;
  OverlayCandidate from_index;
  ASSERT_EQ(FromQuad(Texture(indexed, gfx::Rect(0, 0, 50, 50)), &from_index), Status::kSuccess);
  EXPECT_EQ(from_index.overlay_damage_index, 1);
  EXPECT_EQ(from_index.damage_area_estimate, 100);
  // The quad's 50 x 50 rect shows a 100 x 100 resource: damage doubles in resource pixels.
  EXPECT_EQ(from_index.damage_rect, gfx::RectF(40, 40, 20, 20));

  // With no index set, the estimate uses the bounds of all listed damage, (0, 0) to (30, 30).
  // These cover the whole 15 x 15 quad, although the rects themselves touch only 100 of its 225
  // pixels.
  OverlayCandidate from_union;
  ASSERT_EQ(FromQuad(Texture(State(), gfx::Rect(0, 0, 15, 15)), &from_union), Status::kSuccess);
  EXPECT_EQ(from_union.damage_area_estimate, 15 * 15);
}

// Quads added first lie in front, so the order here is an opaque left half, a fully transparent
// quad and then the video. The iterators are taken after all quads are added, and each range ends
// before the quad it names.
TEST_F(OverlayCandidateTest, OcclusionAndVisibleDamage) {
  damage_list_ = {gfx::Rect(0, 0, 100, 100)};
  SolidColorDrawQuad* front = AddSolidQuad(pass_, gfx::Rect(0, 0, 50, 100));
  front->needs_blending = false;
  AddSolidQuad(pass_, gfx::Rect(0, 0, 100, 100), {}, SK_ColorTRANSPARENT)->needs_blending = true;
  TextureDrawQuad* video = Texture(State());

  OverlayCandidate candidate;
  ASSERT_EQ(FromQuad(video, &candidate), Status::kSuccess);
  const QuadList::ConstIterator begin = pass_->quad_list.cbegin();
  QuadList::ConstIterator second = begin;
  ++second;
  QuadList::ConstIterator third = second;
  ++third;
  // Covering half of the candidate is enough to count as occluded.
  EXPECT_TRUE(OverlayCandidate::IsOccluded(candidate, begin, second));
  // The transparent quad hides nothing.
  EXPECT_FALSE(OverlayCandidate::IsOccluded(candidate, second, third));
  // Of the 100 x 100 damage, the opaque quad hides the left 50 columns; the transparent one is in
  // the range but takes nothing away.
  EXPECT_EQ(OverlayCandidate::EstimateVisibleDamage(video, damage_list_, begin, third), 50 * 100);
}

}  // namespace
}  // namespace loom
