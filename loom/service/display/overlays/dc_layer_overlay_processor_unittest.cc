/*
 * Drives the processor through whole frames and checks what comes out: the layers returned, the
 * quads left in the pass, the rewritten root damage and the histogram samples. A test starts a
 * frame with NewFrame(), adds quads from front to back and hands them over with Process(). The
 * processor remembers the layers of the frame before, so tests that loop over cases call
 * ResetProcessor() to start each from nothing, while the damage test runs three frames on one
 * processor to rely on that memory. The last tests send display notifications, whose effect shows
 * only once the owning thread's task queue has run.
 */
#include "loom/service/display/overlays/dc_layer_overlay_processor.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/gl/direct_composition_support.h"
#include "platform/gl/gpu_switching_manager.h"
#include "testing/display/imported_resources.h"
#include "testing/display/overlay_test_util.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

using FilterOperationsMap = DCLayerOverlayProcessor::FilterOperationsMap;

// Results are counted apart for each kind of quad, and for video also by protection type, which is
// the last part of the name.
constexpr char kClearVideoResult[] = "GPU.DirectComposition.DCLayerResult.Video.Clear";
constexpr char kTextureResult[] = "GPU.DirectComposition.DCLayerResult.Texture";
// Written out as numbers instead of taken from DCLayerResult, so renumbering a recorded value
// makes these tests fail.
constexpr int kSuccess = 0;
constexpr int kTransparentUnderlay = 6;
constexpr int kTooManyOverlays = 8;
constexpr int kBackdropFilters = 11;

const gfx::Rect kDisplay(100, 100);
// Spans 10 to 60 on both axes with exclusive far edges, so a quad starting at (60, 60) touches it
// without overlapping.
const gfx::Rect kVideo(10, 10, 50, 50);
const SkColor kTranslucentWhite = SkColorSetARGB(128, 255, 255, 255);

class DCLayerOverlayProcessorTest : public testing::Test {
 protected:
  DCLayerOverlayProcessorTest() {
    // Has to come before ResetProcessor(): the processor asks the platform for overlay support as
    // it is constructed, and would otherwise keep an answer that depends on the machine.
    gl::SetOverlaysSupportedForTesting(true);
    ResetProcessor();
    y_plane_ = resources_.Import(ImportedResources::OverlayResource(kVideo.size(), RED_8));
    uv_plane_ = resources_.Import(ImportedResources::OverlayResource(kVideo.size(), RG_88));
    texture_ = resources_.Import(ImportedResources::OverlayResource(kVideo.size()));
  }
  ~DCLayerOverlayProcessorTest() override {
    processor_.reset();
    // The setting is global and outlives the fixture, so it is put back for whichever test runs
    // next.
    gl::SetOverlaysSupportedForTesting(false);
  }

  void ResetProcessor(int allowed_yuv_overlay_count = 1) {
    // Destroys the old processor before the new one is built. Assigning alone would construct the
    // new one first, and for a moment two GPU switching observers would exist.
    processor_.reset();
    processor_ = std::make_unique<DCLayerOverlayProcessor>(
        &debug_settings_, allowed_yuv_overlay_count, /*skip_initialization=*/false);
  }

  // Frees the passes of the frame before, so a root pointer from an earlier call dangles
  // afterwards. What the processor remembers of that frame stays; only ResetProcessor() drops it.
  AggregatedRenderPass* NewFrame() {
    passes_.clear();
    return AddRenderPass(&passes_, 1, kDisplay, kDisplay);
  }

  // A translucent quad in front of whatever is added after it.
  SolidColorDrawQuad* AddTranslucentQuad(AggregatedRenderPass* pass, const gfx::Rect& rect) {
    SolidColorDrawQuad* quad = AddSolidQuad(pass, rect, {}, kTranslucentWhite);
    quad->needs_blending = true;
    return quad;
  }

  // `damage` is both input and output: the caller sets the frame's root damage and reads back what
  // is left to redraw. An entry of `surface_damage` belongs to the quad whose
  // `overlay_damage_index` names its position. The layer list starts empty, so the result holds
  // this frame's layers alone.
  std::vector<DCLayerOverlay> Process(gfx::Rect* damage, std::vector<gfx::Rect> surface_damage = {},
                                      const FilterOperationsMap& filters = {},
                                      const FilterOperationsMap& backdrop_filters = {}) {
    std::vector<DCLayerOverlay> layers;
    processor_->Process(resources_.provider(), gfx::RectF(kDisplay), filters, backdrop_filters,
                        &passes_, damage, std::move(surface_damage), &layers);
    return layers;
  }

  // Declared first so that the thread has a task queue before the processor is built and until
  // after it is destroyed.
  base::test::TaskEnvironment task_environment_;
  // The processor keeps a pointer to this, so a test can change a setting after construction and
  // the next frame sees it.
  DebugRendererSettings debug_settings_;
  ImportedResources resources_;
  ResourceId y_plane_;
  ResourceId uv_plane_;
  ResourceId texture_;
  AggregatedRenderPassList passes_;
  std::unique_ptr<DCLayerOverlayProcessor> processor_;
};

// Nothing lies in front of the video, so it can go above the display's buffer (z-order 1) and
// needs no hole: its quad simply leaves the pass.
TEST_F(DCLayerOverlayProcessorTest, ASingleVideoQuadBecomesAnOverlay) {
  AggregatedRenderPass* root = NewFrame();
  AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_);
  base::HistogramTester histograms;

  gfx::Rect damage = kVideo;
  std::vector<DCLayerOverlay> layers = Process(&damage);

  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].z_order, 1);
  EXPECT_EQ(layers[0].resources[0], y_plane_);
  EXPECT_EQ(layers[0].resources[1], uv_plane_);
  EXPECT_EQ(layers[0].quad_rect, kVideo);
  EXPECT_EQ(layers[0].content_rect, kVideo);
  EXPECT_EQ(layers[0].color_space, gfx::ColorSpace::CreateREC709());
  EXPECT_FALSE(layers[0].clip_rect);
  EXPECT_TRUE(root->quad_list.empty());
  // The layer is new in this frame, so its area stays in the root damage although the quad has
  // left the pass.
  EXPECT_EQ(damage, kVideo);
  histograms.ExpectUniqueSample(kClearVideoResult, kSuccess, 1);
  histograms.ExpectUniqueSample("GPU.DirectComposition.IsUnderlay", false, 1);
  histograms.ExpectUniqueSample("GPU.DirectComposition.DCLayer.YUVOverlayCount", 1, 1);
  histograms.ExpectUniqueSample("Loom.DisplayCompositor.RootDamageRect.Overlay", true, 1);
}

TEST_F(DCLayerOverlayProcessorTest, TextureAndStreamLayersCarryTheirPlacement) {
  AggregatedRenderPass* root = NewFrame();
  // The content is 50 high, so the flip maps y to 50 - y: row 0 goes to 50 and row 50 to 0. The
  // quad's offset of (10, 10) plays no part in that transform.
  AddTextureQuad(root, kVideo, texture_)->y_flipped = true;
  // Moved by 5, the 40x40 quad covers 65 to 105 on both axes, past the clip and the display. The
  // layer is expected to carry rect, transform and clip separately, not one intersected rect.
  OverlayQuadState clipped;
  clipped.transform.Translate(5, 5);
  clipped.clip_rect = gfx::Rect(70, 70, 30, 30);
  AddStreamVideoQuad(root, gfx::Rect(60, 60, 40, 40), texture_, clipped);

  gfx::Rect damage;
  std::vector<DCLayerOverlay> layers = Process(&damage);

  ASSERT_EQ(layers.size(), 2u);
  const DCLayerOverlay& texture = layers[0];
  EXPECT_EQ(texture.content_rect, gfx::Rect(kVideo.size()));
  // Flipped within the content's height.
  EXPECT_EQ(texture.transform, gfx::Transform::Affine(1, 0, 0, -1, 0, kVideo.height()));
  EXPECT_EQ(texture.color_space,
            gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kSRGB,
                            gfx::ColorSpace::MatrixID::kRGB, gfx::ColorSpace::RangeID::kFull));
  const DCLayerOverlay& stream = layers[1];
  EXPECT_EQ(stream.resources[0], texture_);
  EXPECT_TRUE(stream.content_rect.IsEmpty());
  EXPECT_EQ(stream.quad_rect, gfx::Rect(60, 60, 40, 40));
  EXPECT_EQ(stream.transform, clipped.transform);
  EXPECT_EQ(stream.clip_rect, gfx::Rect(70, 70, 30, 30));
  EXPECT_EQ(stream.protected_video_type, gfx::ProtectedVideoType::kHardwareProtected);
  // Differs from the texture's colour space in the transfer function alone.
  EXPECT_EQ(stream.color_space,
            gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kBT709,
                            gfx::ColorSpace::MatrixID::kRGB, gfx::ColorSpace::RangeID::kFull));
  EXPECT_TRUE(root->quad_list.empty());
}

// The bar in front covers y 0 to 20 and the video starts at y 10, so they share a 50x10 strip. The
// video therefore cannot go above the buffer without hiding the bar; it goes below, and a solid
// quad in its place lets it show through.
TEST_F(DCLayerOverlayProcessorTest, AQuadBehindATranslucentQuadBecomesAnUnderlayWithAHole) {
  struct Case {
    const char* name;
    gfx::ProtectedVideoType protected_video_type;
    bool needs_blending;
    // When false, the hole fields are not looked at and the video quad must still be in the pass.
    bool becomes_layer;
    SkColor hole_color;
    SkBlendMode hole_blend_mode;
    const char* result_histogram;
    int result;
  };
  // kDstOut keeps the destination times one minus the source alpha, so opaque black erases what
  // was drawn there instead of painting it black. Translucency alone does not refuse an underlay:
  // the protected video is accepted where the clear one is not.
  const Case cases[] = {
      {"opaque video", gfx::ProtectedVideoType::kClear, false, true, SK_ColorTRANSPARENT,
       SkBlendMode::kSrcOver, kClearVideoResult, kSuccess},
      {"translucent protected video", gfx::ProtectedVideoType::kHardwareProtected, true, true,
       SK_ColorBLACK, SkBlendMode::kDstOut,
       "GPU.DirectComposition.DCLayerResult.Video.HardwareProtected", kSuccess},
      {"translucent clear video", gfx::ProtectedVideoType::kClear, true, false, 0,
       SkBlendMode::kSrcOver, kClearVideoResult, kTransparentUnderlay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a case would be compared with the underlay the case before left at the same
    // rect, and would not count as new.
    ResetProcessor();
    AggregatedRenderPass* root = NewFrame();
    AddTranslucentQuad(root, gfx::Rect(0, 0, 100, 20));
    AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_, {}, c.protected_video_type)->needs_blending =
        c.needs_blending;
    base::HistogramTester histograms;

    // Starts empty, so the damage expected below can come only from the new underlay.
    gfx::Rect damage;
    std::vector<DCLayerOverlay> layers = Process(&damage);

    histograms.ExpectUniqueSample(c.result_histogram, c.result, 1);
    ASSERT_EQ(root->quad_list.size(), 2u);
    // The hole must keep the video's position behind the bar. In front of it, it would wipe out
    // the bar as well.
    const DrawQuad* behind = root->quad_list.ElementAt(1);
    if (!c.becomes_layer) {
      EXPECT_TRUE(layers.empty());
      EXPECT_EQ(behind->material, DrawQuad::Material::kYuvVideoContent);
      continue;
    }
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].z_order, -1);
    EXPECT_EQ(layers[0].protected_video_type, c.protected_video_type);
    ASSERT_EQ(behind->material, DrawQuad::Material::kSolidColor);
    EXPECT_EQ(SolidColorDrawQuad::MaterialCast(behind)->color, c.hole_color);
    EXPECT_EQ(behind->shared_quad_state->blend_mode, c.hole_blend_mode);
    EXPECT_EQ(behind->rect, kVideo);
    // A new underlay is damaged where it lies.
    EXPECT_EQ(damage, kVideo);
    histograms.ExpectUniqueSample("GPU.DirectComposition.IsUnderlay", true, 1);
    histograms.ExpectUniqueSample("Loom.DisplayCompositor.RootDamageRect.Underlay", 3, 1);
  }
}

TEST_F(DCLayerOverlayProcessorTest, AnUnchangedLayerTakesItsDamageOutOfTheRootDamage) {
  const gfx::Rect elsewhere(70, 70, 10, 10);
  for (bool underlay : {false, true}) {
    SCOPED_TRACE(underlay ? "underlay" : "overlay");
    ResetProcessor();
    auto frame_with_video = [&] {
      AggregatedRenderPass* root = NewFrame();
      // Overlaps the video's corner from 10 to 20 on both axes, which is enough to turn the
      // overlay into an underlay.
      if (underlay) AddTranslucentQuad(root, gfx::Rect(20, 20));
      OverlayQuadState state;
      // Ties the video to entry 0 of the surface damage list, the `kVideo` passed to Process()
      // below. That is the entry that can be dropped once the layer is unchanged.
      state.overlay_damage_index = 0;
      AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_, state);
    };

    frame_with_video();
    // The union is (10, 10) 70x70. In the first frame the layer is new, so nothing is taken out.
    gfx::Rect damage = gfx::UnionRects(kVideo, elsewhere);
    ASSERT_EQ(Process(&damage, {kVideo, elsewhere}).size(), 1u);
    EXPECT_EQ(damage, gfx::UnionRects(kVideo, elsewhere));

    // Same rect and same kind of layer as in the frame before, so entry 0 no longer counts and
    // (70, 70) 10x10 remains. The union alone could not yield this, since it no longer tells the
    // two areas apart; the separate list is needed.
    frame_with_video();
    damage = gfx::UnionRects(kVideo, elsewhere);
    ASSERT_EQ(Process(&damage, {kVideo, elsewhere}).size(), 1u);
    EXPECT_EQ(damage, elsewhere);

    // Without the layer its area is redrawn; damage stays within the display.
    NewFrame();
    // Reaches to 110. Joined with the vanished layer at 10 to 60 it spans 10 to 110, and cutting
    // that at the display's edge of 100 gives (10, 10) 90x90.
    damage = gfx::Rect(70, 70, 40, 40);
    EXPECT_TRUE(Process(&damage, {damage}).empty());
    EXPECT_EQ(damage, gfx::Rect(10, 10, 90, 90));
  }
}

// No quads overlap, so the limit of one is the only obstacle. With videos alone, two exceed it and
// both are refused, rather than one being picked. With a texture shown as well, the frontmost
// video fills the limit and only the second is refused.
TEST_F(DCLayerOverlayProcessorTest, TooManyClearVideosAreAllRefusedUnlessATextureIsShown) {
  for (bool with_texture : {false, true}) {
    SCOPED_TRACE(with_texture ? "with a texture" : "videos only");
    ResetProcessor(/*allowed_yuv_overlay_count=*/1);
    AggregatedRenderPass* root = NewFrame();
    AddYUVVideoQuad(root, gfx::Rect(0, 0, 40, 40), y_plane_, uv_plane_);
    AddYUVVideoQuad(root, gfx::Rect(50, 0, 40, 40), y_plane_, uv_plane_);
    if (with_texture) AddTextureQuad(root, gfx::Rect(0, 50, 40, 40), texture_);
    base::HistogramTester histograms;

    gfx::Rect damage;
    std::vector<DCLayerOverlay> layers = Process(&damage);

    if (!with_texture) {
      EXPECT_TRUE(layers.empty());
      EXPECT_EQ(root->quad_list.size(), 2u);
      histograms.ExpectUniqueSample(kClearVideoResult, kTooManyOverlays, 2);
      continue;
    }
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].quad_rect, gfx::Rect(0, 0, 40, 40));
    EXPECT_EQ(layers[1].quad_rect, gfx::Rect(0, 50, 40, 40));
    EXPECT_EQ(layers[1].resources[0], texture_);
    // Follows the quad's 40x40 size, although the imported texture is 50x50.
    EXPECT_EQ(layers[1].content_rect, gfx::Rect(40, 40));
    ASSERT_EQ(root->quad_list.size(), 1u);
    EXPECT_EQ(root->quad_list.front()->rect, gfx::Rect(50, 0, 40, 40));
    // Two different results land in one histogram here, so the buckets are checked one by one;
    // ExpectUniqueSample() would fail.
    histograms.ExpectBucketCount(kClearVideoResult, kSuccess, 1);
    histograms.ExpectBucketCount(kClearVideoResult, kTooManyOverlays, 1);
    histograms.ExpectUniqueSample(kTextureResult, kSuccess, 1);
  }
}

TEST_F(DCLayerOverlayProcessorTest, ProtectedVideoSkipsTheChecksOfClearVideo) {
  AggregatedRenderPass* root = NewFrame();
  // Both videos share this state, and their rects only touch at (60, 60), so protection is what
  // decides between them.
  OverlayQuadState multiply;
  multiply.blend_mode = SkBlendMode::kMultiply;
  AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_, multiply,
                  gfx::ProtectedVideoType::kHardwareProtected);
  AddYUVVideoQuad(root, gfx::Rect(60, 60, 30, 30), y_plane_, uv_plane_, multiply);

  gfx::Rect damage;
  std::vector<DCLayerOverlay> layers = Process(&damage);

  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].protected_video_type, gfx::ProtectedVideoType::kHardwareProtected);
  ASSERT_EQ(root->quad_list.size(), 1u);
  EXPECT_EQ(root->quad_list.front()->rect, gfx::Rect(60, 60, 30, 30));
}

TEST_F(DCLayerOverlayProcessorTest, QuadsBehindBackdropFiltersStayInThePass) {
  AggregatedRenderPass* root = NewFrame();
  // Covers the video's corner from 10 to 20. A backdrop filter reads the pixels behind its quad,
  // and a texture moved to a layer would no longer be in the pass to be blurred.
  AddRenderPassQuad(root, gfx::Rect(20, 20), 7);
  AddTextureQuad(root, kVideo, texture_);
  cc::FilterOperations blur;
  blur.Append(cc::FilterOperation::CreateBlurFilter(2.0f));
  const FilterOperationsMap backdrop_filters = {
      {AggregatedRenderPassId::FromUnsafeValue(7), &blur}};
  base::HistogramTester histograms;

  gfx::Rect damage;
  EXPECT_TRUE(Process(&damage, {}, {}, backdrop_filters).empty());

  EXPECT_EQ(root->quad_list.size(), 2u);
  histograms.ExpectUniqueSample(kTextureResult, kBackdropFilters, 1);
}

TEST_F(DCLayerOverlayProcessorTest, TheRootIsThePassBeforeTheColourConversionPass) {
  AggregatedRenderPass* root = NewFrame();
  AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_);
  AggregatedRenderPass* conversion = AddRenderPass(&passes_, 2, kDisplay, kDisplay);
  // The flag makes the processor look one pass further up the list. This last pass merely draws
  // pass 1 as a single quad, so the video would not be found in it.
  conversion->is_color_conversion_pass = true;
  AddRenderPassQuad(conversion, kDisplay, 1);

  gfx::Rect damage;
  EXPECT_EQ(Process(&damage).size(), 1u);
  EXPECT_TRUE(root->quad_list.empty());
  EXPECT_EQ(conversion->quad_list.size(), 1u);
}

TEST_F(DCLayerOverlayProcessorTest, WithoutHardwareOverlaysVideoStaysInThePass) {
  // Support is read at construction, so the fixture's processor has to be replaced after this
  // change.
  gl::SetOverlaysSupportedForTesting(false);
  ResetProcessor();
  AggregatedRenderPass* root = NewFrame();
  AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_);
  base::HistogramTester histograms;

  gfx::Rect damage;
  EXPECT_TRUE(Process(&damage).empty());
  EXPECT_EQ(root->quad_list.size(), 1u);
  // Unsupported quads are not counted.
  histograms.ExpectTotalCount(kClearVideoResult, 0);
}

TEST_F(DCLayerOverlayProcessorTest, DebugBordersOutlineTheDamageAndEveryLayer) {
  debug_settings_.show_dc_layer_debug_borders = true;
  AggregatedRenderPass* root = NewFrame();
  AddYUVVideoQuad(root, kVideo, y_plane_, uv_plane_);

  gfx::Rect damage(5, 5);
  ASSERT_EQ(Process(&damage).size(), 1u);

  // The video quad is gone, so both quads are borders, placed with the layer's in front of the
  // damage's.
  ASSERT_EQ(root->quad_list.size(), 2u);
  const auto* layer_border = DebugBorderDrawQuad::MaterialCast(root->quad_list.ElementAt(0));
  const auto* damage_border = DebugBorderDrawQuad::MaterialCast(root->quad_list.ElementAt(1));
  EXPECT_EQ(layer_border->color, SK_ColorRED);
  // The rect grows by 2 on each side, half the border's width of 4: (10, 10) 50x50 becomes (8, 8)
  // 54x54.
  EXPECT_EQ(layer_border->rect, gfx::Rect(8, 8, 54, 54));
  EXPECT_EQ(layer_border->width, 4);
  EXPECT_EQ(damage_border->color, SK_ColorGREEN);
  // Outlines the damage as it was before it was widened to the whole display: 5x5 at the origin,
  // grown by 2 on each side.
  EXPECT_EQ(damage_border->rect, gfx::Rect(-2, -2, 9, 9));
  EXPECT_EQ(damage, kDisplay);
}

TEST_F(DCLayerOverlayProcessorTest, DisplayChangesUpdateOverlaySupportOnTheOwningThread) {
  gl::SetOverlaysSupportedForTesting(false);
  ui::GpuSwitchingManager::GetInstance()->NotifyDisplayAdded();
  // Even on the owning thread the notification only queues the update, so the old answer holds
  // until the queue runs.
  EXPECT_TRUE(processor_->has_hw_overlay_support());
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(processor_->has_hw_overlay_support());

  gl::SetOverlaysSupportedForTesting(true);
  ui::GpuSwitchingManager::GetInstance()->NotifyDisplayRemoved();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(processor_->has_hw_overlay_support());
}

TEST_F(DCLayerOverlayProcessorTest, ANotificationOnAnotherThreadIsAnsweredOnTheOwningThread) {
  gl::SetOverlaysSupportedForTesting(false);
  base::Thread notifier("notifier");
  ASSERT_TRUE(notifier.Start());
  base::WaitableEvent notified;
  notifier.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WaitableEvent* notified) {
                       ui::GpuSwitchingManager::GetInstance()->NotifyDisplayAdded();
                       notified->Signal();
                     },
                     &notified));
  // Once this returns, the notification has been delivered in full. The bounded wait turns a hang
  // into a failure.
  ASSERT_TRUE(notified.TimedWait(base::test::kThreadTimeout));
  // Joins the thread, so nothing there can still use `notified` when it goes out of scope.
  notifier.Stop();
  // Still the old answer: the update waits in this thread's queue, which has not run yet.
  EXPECT_TRUE(processor_->has_hw_overlay_support());

  task_environment_.RunUntilIdle();
  EXPECT_FALSE(processor_->has_hw_overlay_support());
}

TEST_F(DCLayerOverlayProcessorTest, APendingSupportUpdateDoesNotReachADestroyedProcessor) {
  // Queues two updates that are still pending when the processor is destroyed. They reach it
  // through a weak pointer, which its destruction invalidates, so running them later does nothing.
  ui::GpuSwitchingManager::GetInstance()->NotifyDisplayAdded();
  ui::GpuSwitchingManager::GetInstance()->NotifyDisplayRemoved();
  processor_.reset();
  // Under AddressSanitizer a task that still reached the processor fails here.
  task_environment_.RunUntilIdle();
}

}  // namespace
}  // namespace loom
