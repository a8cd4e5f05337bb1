/*
 * Pins what callers may expect of the overlay processor interface before any real overlay hardware
 * comes in. The factory tests look at the processor they get only through the interface, the stub
 * is then driven directly with a small frame, and a bare subclass shows what the base class
 * answers by itself. The last two tests call static helpers, so they need no processor and compare
 * plain tables of inputs and results.
 */
#include "loom/service/display/overlays/overlay_processor_interface.h"

#include <memory>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

// Implements only what every processor must.
class MinimalOverlayProcessor : public OverlayProcessorInterface {
 public:
  // GetCALayerErrorCode and DisableSplittingQuads are left out on purpose:
  // AProcessorThatDoesNotSayReportsCALayerSuccess reads the base class's answers through this
  // class, and an override here would hide them.
  bool IsOverlaySupported() const override { return true; }
  gfx::Rect GetPreviousFrameOverlaysBoundingRect() const override { return gfx::Rect(); }
  gfx::Rect GetAndResetOverlayDamage() override { return gfx::Rect(); }
  bool NeedsSurfaceDamageRectList() const override { return true; }
  void ProcessForOverlays(DisplayResourceProvider* resource_provider,
                          AggregatedRenderPassList* render_passes,
                          const SkM44& output_color_matrix,
                          const FilterOperationsMap& render_pass_filters,
                          const FilterOperationsMap& render_pass_backdrop_filters,
                          std::vector<gfx::Rect> surface_damage_rect_list,
                          OutputSurfaceOverlayPlane* output_surface_plane,
                          std::vector<DCLayerOverlay>* candidates, gfx::Rect* damage_rect,
                          std::vector<gfx::Rect>* content_bounds) override {}
  void AdjustOutputSurfaceOverlay(
      std::optional<OutputSurfaceOverlayPlane>* output_surface_plane) override {}
};

TEST(OverlayProcessorInterfaceTest, DisplaysWithoutDirectCompositionGetTheStub) {
  FakeOutputSurface output;
  RendererSettings settings;
  DebugRendererSettings debug_settings;
  // An arbitrary non-null value rather than a window that was created; the loop needs one missing
  // and one present handle.
  HWND window = reinterpret_cast<HWND>(0x1234);
  // The capabilities stay as FakeOutputSurface builds them. A window alone is therefore not enough
  // to leave the stub: the factory test for OverlayProcessorWin makes the same call with
  // supports_dc_layers set and gets the other class.
  for (HWND handle : {static_cast<HWND>(nullptr), window}) {
    std::unique_ptr<OverlayProcessorInterface> processor =
        OverlayProcessorInterface::CreateOverlayProcessor(
            &output, handle, output.capabilities(), nullptr, nullptr, settings, &debug_settings);
    ASSERT_TRUE(processor);
    // Together these answers identify the stub without a cast. The result code is its own
    // constant, while DisableSplittingQuads is not overridden there and comes from the base class.
    EXPECT_FALSE(processor->IsOverlaySupported());
    EXPECT_FALSE(processor->NeedsSurfaceDamageRectList());
    EXPECT_FALSE(processor->DisableSplittingQuads());
    EXPECT_EQ(processor->GetCALayerErrorCode(), OverlayProcessorStub::kCALayerResult);
  }
}

TEST(OverlayProcessorInterfaceTest, TheStubLeavesTheFrameUnchanged) {
  OverlayProcessorStub stub;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(100, 100), gfx::Rect(5, 5));
  AddSolidQuad(root, gfx::Rect(100, 100));
  std::vector<DCLayerOverlay> candidates;
  gfx::Rect damage(5, 5);
  std::vector<gfx::Rect> content_bounds;
  OverlayProcessorInterface::OutputSurfaceOverlayPlane plane;
  // The null provider is fine because the stub's body is empty and reads no argument. The damage
  // is 5x5 in a 100x100 pass, so a processor that widened it to the whole output would fail the
  // comparison below.
  stub.ProcessForOverlays(nullptr, &passes, SkM44(), {}, {}, {gfx::Rect(3, 3)}, &plane,
                          &candidates, &damage, &content_bounds);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0]->quad_list.size(), 1u);
  EXPECT_TRUE(candidates.empty());
  EXPECT_EQ(damage, gfx::Rect(5, 5));
  EXPECT_TRUE(content_bounds.empty());
  EXPECT_EQ(stub.GetAndResetOverlayDamage(), gfx::Rect());
  EXPECT_EQ(stub.GetPreviousFrameOverlaysBoundingRect(), gfx::Rect());
}

TEST(OverlayProcessorInterfaceTest, AProcessorThatDoesNotSayReportsCALayerSuccess) {
  MinimalOverlayProcessor processor;
  EXPECT_EQ(processor.GetCALayerErrorCode(), gfx::kCALayerSuccess);
  EXPECT_FALSE(processor.DisableSplittingQuads());
}

TEST(OverlayProcessorInterfaceTest, TheOutputSurfaceAsAPlane) {
  // The uv rect is the part of the resource that the viewport covers: 50x25 of a 100x100 buffer
  // gives 50/100 = 0.5 and 25/100 = 0.25. An empty viewport still yields a plane, with both rects
  // empty.
  struct Case {
    gfx::Size viewport;
    gfx::Size resource;
    gfx::RectF display_rect;
    gfx::RectF uv_rect;
  } cases[] = {
      {{100, 100}, {100, 100}, {0, 0, 100, 100}, {0, 0, 1, 1}},
      {{50, 25}, {100, 100}, {0, 0, 50, 25}, {0, 0, 0.5f, 0.25f}},
      {{0, 0}, {100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  gpu::Mailbox mailbox = gpu::Mailbox::Generate();
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.viewport.ToString());
    const auto plane = OverlayProcessorInterface::ProcessOutputSurfaceAsOverlay(
        test_case.viewport, test_case.resource, gfx::BufferFormat::BGRA_8888, gfx::ColorSpace(),
        /*has_alpha=*/true, 0.5f, mailbox);
    EXPECT_EQ(plane.display_rect, test_case.display_rect);
    EXPECT_EQ(plane.uv_rect, test_case.uv_rect);
    EXPECT_EQ(plane.transform, gfx::OVERLAY_TRANSFORM_NONE);
    EXPECT_EQ(plane.resource_size, test_case.resource);
    EXPECT_EQ(plane.format, gfx::BufferFormat::BGRA_8888);
    // The has_alpha argument comes back as enable_blending.
    EXPECT_TRUE(plane.enable_blending);
    EXPECT_EQ(plane.opacity, 0.5f);
    EXPECT_EQ(plane.mailbox, mailbox);
    EXPECT_EQ(plane.priority_hint, gfx::OverlayPriorityHint::kRegular);
    EXPECT_TRUE(plane.rounded_corners.IsEmpty());
  }
}

TEST(OverlayProcessorInterfaceTest, RootDamageHistogramsNeverRecordUnderlayBucketTwo) {
  // Zero damage goes to bucket 0 even when the damage is also marked as occluding, and damage that
  // does not occlude goes to 1. For an underlay, occluding damage that is not empty goes to 3,
  // which leaves bucket 2 unused in this table.
  struct Case {
    bool is_overlay;
    bool occluding_damage;
    bool zero_damage;
    const char* histogram;
    int sample;
  } cases[] = {
      {true, false, false, "Loom.DisplayCompositor.RootDamageRect.Overlay", 1},
      {true, true, true, "Loom.DisplayCompositor.RootDamageRect.Overlay", 0},
      {false, true, true, "Loom.DisplayCompositor.RootDamageRect.Underlay", 0},
      {false, false, false, "Loom.DisplayCompositor.RootDamageRect.Underlay", 1},
      {false, true, false, "Loom.DisplayCompositor.RootDamageRect.Underlay", 3},
  };
  for (const Case& test_case : cases) {
    // A new tester for each case counts only samples recorded after its construction, so the two
    // Overlay rows do not add up. ExpectUniqueSample also fails if another bucket of that
    // histogram was hit.
    base::HistogramTester histograms;
    OverlayProcessorInterface::RecordOverlayDamageRectHistograms(
        test_case.is_overlay, test_case.occluding_damage, test_case.zero_damage);
    histograms.ExpectUniqueSample(test_case.histogram, test_case.sample, 1);
  }
}

}  // namespace
}  // namespace loom
