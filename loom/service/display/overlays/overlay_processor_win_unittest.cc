/*
 * Drives the DirectComposition processor frame by frame against a fake output surface that logs
 * its calls. Each test builds a frame with NewFrame, runs it with Process, and then checks the
 * returned layers, the damage and the logged mode switches. The layer mode and its counter live in
 * the processor and carry over between frames, so the order of frames within a test matters. The
 * last test leaves the fixture and asks the factory for a processor instead.
 */
#include "loom/service/display/overlays/overlay_processor_win.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/direct_composition_support.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/imported_resources.h"
#include "testing/display/overlay_test_util.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

const gfx::Rect kOutputRect(100, 100);
const gfx::Rect kVideoRect(10, 10, 50, 50);
// Lies outside kVideoRect and is much smaller than the output, so damage that was passed through,
// joined with the video or widened to the whole output can be told apart.
const gfx::Rect kSmallDamage(1, 1, 2, 2);

class OverlayProcessorWinTest : public testing::Test {
 protected:
  OverlayProcessorWinTest() : output_(&calls_) {
    // Support is faked before the layer processor is built, as that one is created with its
    // initialization not skipped.
    gl::SetOverlaysSupportedForTesting(true);
    processor_ = std::make_unique<OverlayProcessorWin>(
        &output_, std::make_unique<DCLayerOverlayProcessor>(&debug_settings_, 1,
                                                            /*skip_initialization=*/false));
    y_plane_ = resources_.Import(ImportedResources::OverlayResource(kVideoRect.size(), RED_8));
    uv_plane_ = resources_.Import(ImportedResources::OverlayResource(kVideoRect.size(), RG_88));
    stream_ = resources_.Import(ImportedResources::OverlayResource(kVideoRect.size()));
  }
  ~OverlayProcessorWinTest() override {
    // The processor goes first, while the faked support is still in place. The settings below are
    // global to the process and would otherwise carry over into later tests.
    processor_.reset();
    gl::SetOverlaysSupportedForTesting(false);
    gl::SetOverlaySupportFlagsForTesting(DXGI_FORMAT_R10G10B10A2_UNORM, 0);
  }

  // Clearing the list destroys the previous frame's passes, so a root pointer from an earlier call
  // must not be used after this.
  AggregatedRenderPass* NewFrame(bool with_video) {
    passes_.clear();
    AggregatedRenderPass* root = AddRenderPass(&passes_, 1, kOutputRect, kOutputRect);
    if (with_video) AddYUVVideoQuad(root, kVideoRect, y_plane_, uv_plane_);
    return root;
  }

  // Runs a frame; returns its layers and leaves its damage in `damage_`.
  std::vector<DCLayerOverlay> Process(const gfx::Rect& damage = kSmallDamage) {
    // Starts empty for each frame: the processor takes an empty candidate list as a frame without
    // layers, and leftovers would reset its counter.
    std::vector<DCLayerOverlay> layers;
    std::vector<gfx::Rect> content_bounds;
    damage_ = damage;
    // The output surface plane may be null because OverlayProcessorWin does not read it.
    processor_->ProcessForOverlays(resources_.provider(), &passes_, SkM44(), {}, {}, {}, nullptr,
                                   &layers, &damage_, &content_bounds);
    return layers;
  }

  base::test::TaskEnvironment task_environment_;
  // Declared before output_, which is given its address in the constructor and must not outlive
  // it.
  std::vector<std::string> calls_;
  FakeOutputSurface output_;
  DebugRendererSettings debug_settings_;
  ImportedResources resources_;
  ResourceId y_plane_;
  ResourceId uv_plane_;
  ResourceId stream_;
  AggregatedRenderPassList passes_;
  gfx::Rect damage_;
  // Declared last, since it keeps pointers to members above it.
  std::unique_ptr<OverlayProcessorWin> processor_;
};

TEST_F(OverlayProcessorWinTest, AnswersAsADirectCompositionProcessor) {
  EXPECT_TRUE(processor_->IsOverlaySupported());
  EXPECT_TRUE(processor_->NeedsSurfaceDamageRectList());
  // This answer and the next come from the base class, as OverlayProcessorWin overrides neither.
  EXPECT_FALSE(processor_->DisableSplittingQuads());
  EXPECT_EQ(processor_->GetCALayerErrorCode(), gfx::kCALayerSuccess);
  EXPECT_EQ(processor_->GetAndResetOverlayDamage(), gfx::Rect());
  EXPECT_EQ(processor_->GetPreviousFrameOverlaysBoundingRect(), gfx::Rect());
}

TEST_F(OverlayProcessorWinTest, LayersTurnTheModeOnAndSixtyFramesWithoutTurnItOff) {
  NewFrame(/*with_video=*/true);
  EXPECT_EQ(Process().size(), 1u);
  // The mode starts off, so the first layer causes one switch, and the switch widens the small
  // damage to the whole output.
  EXPECT_EQ(calls_, std::vector<std::string>{"SetEnableDCLayers(true)"});
  EXPECT_EQ(damage_, kOutputRect);

  // Frames 2 to 60 are 59 frames without layers, one short of the limit, so the mode has to hold
  // through all of them.
  for (int frame = 2; frame <= 60; ++frame) {
    NewFrame(/*with_video=*/false);
    EXPECT_TRUE(Process().empty());
    ASSERT_TRUE(processor_->using_dc_layers()) << "frame " << frame;
  }
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_NE(damage_, kOutputRect);

  // The 60th frame without layers: the counter stood at 59 before it, which is no longer below 60
  // - 1.
  NewFrame(/*with_video=*/false);
  Process();
  EXPECT_FALSE(processor_->using_dc_layers());
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"SetEnableDCLayers(true)", "SetEnableDCLayers(false)"}));
  EXPECT_EQ(damage_, kOutputRect);
}

TEST_F(OverlayProcessorWinTest, LayersAfterAShortRunRestartTheCountWithoutSwitching) {
  NewFrame(/*with_video=*/true);
  Process();
  for (int frame = 0; frame < 30; ++frame) {
    NewFrame(/*with_video=*/false);
    Process();
  }
  EXPECT_EQ(processor_->frames_since_last_dc_layers(), 30);

  NewFrame(/*with_video=*/true);
  EXPECT_EQ(Process().size(), 1u);
  EXPECT_EQ(processor_->frames_since_last_dc_layers(), 0);
  // The one call is from the very first frame. The mode was still on when the layer returned, so
  // there was nothing to switch and no reason to damage the whole output.
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_NE(damage_, kOutputRect);
}

TEST_F(OverlayProcessorWinTest, CopiedOrCapturedFramesShowNoLayers) {
  for (bool capture : {false, true}) {
    SCOPED_TRACE(capture ? "captured" : "copied");
    NewFrame(/*with_video=*/true);
    // This frame puts a layer on screen first; without it there would be no previous layer to add
    // to the damage below.
    ASSERT_EQ(Process().size(), 1u);

    AggregatedRenderPass* root = NewFrame(/*with_video=*/true);
    if (capture) {
      processor_->SetIsVideoCaptureEnabled(true);
    } else {
      root->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
          CopyOutputRequest::ResultFormat::RGBA,
          CopyOutputRequest::ResultDestination::kSystemMemory,
          base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
    }
    EXPECT_TRUE(Process().empty());
    // The video quad stays in the pass, so it is drawn into the buffer that the copy or capture
    // reads.
    EXPECT_EQ(root->quad_list.size(), 1u);
    // The previous frame's layer is redrawn into the buffer.
    EXPECT_EQ(damage_, gfx::UnionRects(kSmallDamage, kVideoRect));
    EXPECT_TRUE(processor_->using_dc_layers());
    // The flag holds until it is reset and is not tied to one frame.
    processor_->SetIsVideoCaptureEnabled(false);
  }
}

TEST_F(OverlayProcessorWinTest, HDRFramesWithoutTenBitOverlaysKeepTheirQuads) {
  // In the second row the stream video opens the gate for the frame as a whole; without it, the
  // same lack of 10-bit overlays keeps even the YUV video in the buffer.
  struct Case {
    const char* name;
    bool ten_bit_overlays;
    bool stream_video;
    bool processed;
  };
  const Case cases[] = {
      {"no 10-bit overlays", false, false, false},
      {"no 10-bit overlays, stream video", false, true, true},
      {"10-bit overlays", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The processor only compares the flags with zero, so 1 serves as any support at all.
    gl::SetOverlaySupportFlagsForTesting(DXGI_FORMAT_R10G10B10A2_UNORM, c.ten_bit_overlays ? 1 : 0);
    AggregatedRenderPass* root = NewFrame(/*with_video=*/true);
    root->content_color_usage = gfx::ContentColorUsage::kHDR;
    if (c.stream_video) {
      // Starts at 70,70, clear of the YUV video, which ends at 60,60.
      AddStreamVideoQuad(root, gfx::Rect(70, 70, 20, 20), stream_);
    }
    const size_t quads_before = root->quad_list.size();

    const size_t layers = Process().size();

    // A processed frame must both return a layer and lose a quad from its root pass; a skipped one
    // must do neither. Checking both catches a video that is shown twice or not at all.
    EXPECT_EQ(layers > 0, c.processed);
    EXPECT_EQ(root->quad_list.size() < quads_before, c.processed);
  }
}

TEST(OverlayProcessorFactoryTest, DirectCompositionWindowsGetTheWindowsProcessor) {
  base::test::TaskEnvironment task_environment;
  FakeOutputSurface output;
  RendererSettings settings;
  DebugRendererSettings debug_settings;
  const HWND window = reinterpret_cast<HWND>(0x1234);
  for (bool two_yuv_overlays : {false, true}) {
    // This capability is what separates the call from the one that yields the stub.
    output.mutable_capabilities().supports_dc_layers = true;
    output.mutable_capabilities().supports_two_yuv_hardware_overlays = two_yuv_overlays;
    std::unique_ptr<OverlayProcessorInterface> processor =
        OverlayProcessorInterface::CreateOverlayProcessor(
            &output, window, output.capabilities(), nullptr, nullptr, settings, &debug_settings);
    // The cast gives null for another processor class, so the assertion checks the type as well as
    // the pointer.
    auto* win = dynamic_cast<OverlayProcessorWin*>(processor.get());
    ASSERT_TRUE(win);
    // Support for two YUV overlays raises the limit handed to the layer processor from 1 to 2.
    EXPECT_EQ(win->dc_layer_overlay_processor()->allowed_yuv_overlay_count(),
              two_yuv_overlays ? 2 : 1);
  }
}

}  // namespace
}  // namespace loom
