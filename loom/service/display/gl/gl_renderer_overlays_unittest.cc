/*
 * Checks which overlay calls the renderer makes for a frame, down to each argument. A stub
 * processor feeds it the layers and the plane that a test has stored, so no real overlay selection
 * takes part. Each test fills the processor, draws a frame, then reads what the context recorded.
 * The scheduled calls are compared as flat lists of numbers, so a swapped pair of arguments shows
 * up.
 */
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

// Hands the renderer the DC layers and the output-surface plane a test chose.
class ListedOverlayProcessor : public OverlayProcessorInterface {
 public:
  bool IsOverlaySupported() const override { return true; }
  gfx::Rect GetPreviousFrameOverlaysBoundingRect() const override { return gfx::Rect(); }
  gfx::Rect GetAndResetOverlayDamage() override { return gfx::Rect(); }
  bool NeedsSurfaceDamageRectList() const override { return false; }
  // Does nothing, so no quad is promoted and the passes stay as they were; the overlays come in
  // through the two methods below.
  void ProcessForOverlays(DisplayResourceProvider*, AggregatedRenderPassList*, const SkM44&,
                          const FilterOperationsMap&, const FilterOperationsMap&,
                          std::vector<gfx::Rect>, OutputSurfaceOverlayPlane*,
                          std::vector<DCLayerOverlay>*, gfx::Rect*,
                          std::vector<gfx::Rect>*) override {}
  // Overwrites the renderer's plane even when the test has none, so that resetting the member
  // turns the plane off for the next frame.
  void AdjustOutputSurfaceOverlay(
      std::optional<OutputSurfaceOverlayPlane>* output_surface_plane) override {
    *output_surface_plane = plane;
  }
  // Replaces the list rather than appending to it. The stored layers stay in place and are handed
  // over again on each call.
  void TakeOverlayCandidates(std::vector<DCLayerOverlay>* candidate_list) override {
    *candidate_list = layers;
  }

  std::vector<DCLayerOverlay> layers;
  std::optional<OutputSurfaceOverlayPlane> plane;
};

class GLRendererOverlaysTest : public GLRendererTest {
 protected:
  // The order follows the dependencies: the provider is made from the context, the child from the
  // provider, and the renderer gets plain pointers to the output, the provider and the processor,
  // which must all exist by then.
  void SetUp() override {
    output_ = std::make_unique<RecordingGLOutputSurface>(context_);
    provider_ = std::make_unique<DisplayResourceProviderGL>(context_.get(), true);
    // The callback holds an unretained pointer to the fixture, so it must not run once the fixture
    // is gone.
    child_ = provider_->CreateChild(
        base::BindRepeating(&GLRendererOverlaysTest::Returned, base::Unretained(this)), {});
    renderer_ = std::make_unique<TestGLRenderer>(&settings_, &debug_settings_, output_.get(),
                                                 provider_.get(), &processor_, task_runner_);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  // The renderer is given its address, so a test can change the overlays between frames without
  // building a new renderer.
  ListedOverlayProcessor processor_;
};

// Three layers cover the cases: two textures with a clip, one texture without a clip, and a layer
// whose first resource is missing.
TEST_F(GLRendererOverlaysTest, DCLayersAreScheduledWithTheirExactArguments) {
  DCLayerOverlay video;
  video.resources[0] = Import(1);
  video.resources[1] = Import(2);
  video.z_order = -1;
  video.content_rect = gfx::Rect(1, 2, 30, 40);
  video.quad_rect = gfx::Rect(5, 6, 70, 80);
  // The two off-diagonal values differ so that a transposed matrix would fail: 0.5 lands in row 1,
  // column 0 and 0.25 in row 0, column 1, which makes the sent order 2, 0.25, 0.5, 3, then 11, 13.
  video.transform = gfx::Transform::Affine(2, 0.5, 0.25, 3, 11, 13);
  video.clip_rect = gfx::Rect(9, 8, 7, 6);
  video.protected_video_type = gfx::ProtectedVideoType::kHardwareProtected;
  DCLayerOverlay single = video;
  single.resources[1] = kInvalidResourceId;
  single.z_order = 2;
  // Only the clip is dropped; the clip flag and the four clip values are then all expected to be
  // 0.
  single.clip_rect.reset();
  DCLayerOverlay empty;
  empty.resources[0] = kInvalidResourceId;
  // A valid second resource, so that the zero expected for it below comes from the missing first
  // one.
  empty.resources[1] = Import(3);
  empty.z_order = 3;
  processor_.layers = {video, single, empty};
  DrawFrame();

  // One call per layer in list order, which lets the index stand for the layer.
  const auto calls = CallsAmong({"ScheduleDCLayerTALVENOR"});
  ASSERT_EQ(calls.size(), 3u);
  // Texture 0 of the first and second layer is the lock's texture; the tail is the same
  // geometry, clipped only for the first layer.
  ASSERT_NE(calls[0].args[0], 0);
  ASSERT_NE(calls[0].args[1], 0);
  // The 23 arguments are two textures, the z-order, content rect, quad rect, six transform values,
  // the clip flag, the clip rect and the protection type. The texture ids are compared with
  // themselves, as only their being non-zero matters here.
  EXPECT_EQ(calls[0].args,
            (std::vector<double>{calls[0].args[0],
                                 calls[0].args[1],
                                 -1,
                                 1,
                                 2,
                                 30,
                                 40,
                                 5,
                                 6,
                                 70,
                                 80,
                                 2,
                                 0.25,
                                 0.5,
                                 3,
                                 11,
                                 13,
                                 1,
                                 9,
                                 8,
                                 7,
                                 6,
                                 double(gfx::ProtectedVideoType::kHardwareProtected)}));
  ASSERT_NE(calls[1].args[0], 0);
  EXPECT_EQ(calls[1].args,
            (std::vector<double>{calls[1].args[0],
                                 0,
                                 2,
                                 1,
                                 2,
                                 30,
                                 40,
                                 5,
                                 6,
                                 70,
                                 80,
                                 2,
                                 0.25,
                                 0.5,
                                 3,
                                 11,
                                 13,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 double(gfx::ProtectedVideoType::kHardwareProtected)}));
  // Without a first resource nothing is locked, not even the second.
  EXPECT_EQ(calls[2].args[0], 0);
  EXPECT_EQ(calls[2].args[1], 0);
  // The colour space is sent for the layer without textures too.
  EXPECT_EQ(CallsAmong({"SetColorSpaceMetadataTALVENOR"}).size(), 3u);
  // The frame took three locks, two for the first layer and one for the second, but they count as
  // one swapped frame.
  Swap();
  EXPECT_EQ(renderer_->swapped_overlay_frames_for_testing(), 1u);
}

TEST_F(GLRendererOverlaysTest, TheOutputSurfacePlaneIsScheduledOnce) {
  OverlayProcessorInterface::OutputSurfaceOverlayPlane plane;
  plane.transform = gfx::OVERLAY_TRANSFORM_FLIP_VERTICAL;
  // The edges are rounded, not the size: left 0.4 gives 0, top 1.6 gives 2, right 20.6 gives 21
  // and bottom 32.1 gives 32, so the expected rect is 21 wide and 30 high.
  plane.display_rect = gfx::RectF(0.4f, 1.6f, 20.2f, 30.5f);
  plane.uv_rect = gfx::RectF(0, 0, 0.5f, 1);
  plane.enable_blending = true;
  processor_.plane = plane;
  DrawFrame();

  const auto& planes = context_->test_support().overlay_planes();
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_EQ(planes[0].z_order, 0);
  EXPECT_EQ(planes[0].transform, gfx::OVERLAY_TRANSFORM_FLIP_VERTICAL);
  EXPECT_EQ(planes[0].texture_id, output_->GetOverlayTextureId());
  EXPECT_EQ(planes[0].display_bounds, gfx::Rect(0, 2, 21, 30));
  EXPECT_EQ(planes[0].uv_rect, gfx::RectF(0, 0, 0.5f, 1));
  EXPECT_TRUE(planes[0].enable_blend);
  // The display sets the fence of the plane's frame before it is scheduled.
  EXPECT_NE(planes[0].gpu_fence_id, 0u);

  // A frame without a plane must schedule nothing, so the count stays at one.
  processor_.plane.reset();
  DrawFrame();
  EXPECT_EQ(planes.size(), 1u);
}

}  // namespace
}  // namespace loom
