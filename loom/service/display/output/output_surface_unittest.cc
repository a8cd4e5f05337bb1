/*
 * Checks the parts of an output surface that work without a real device: the default capabilities,
 * the base versions of optional operations, the stamping of latency records at a swap, and the
 * move of a swap's frame. A minimal subclass stubs the pure virtual methods so that the base class
 * can be created and its defaults observed.
 */
#include "loom/service/display/output/output_surface.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/output/output_surface_frame.h"

namespace loom {
namespace {

// Provides the operations every output must; everything optional keeps the base behaviour.
class MinimalOutputSurface : public OutputSurface {
 public:
  MinimalOutputSurface() : OutputSurface(kSoftware) {}

  // The client is not kept, so this output never reports a swap or a lost buffer to it.
  void BindToClient(OutputSurfaceClient* client) override {}
  void EnsureBackbuffer() override {}
  void DiscardBackbuffer() override {}
  void BindFramebuffer() override {}
  bool IsDisplayedAsOverlayPlane() const override { return false; }
  uint32_t GetOverlayTextureId() const override { return 0; }
  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override {}
  bool HasExternalStencilTest() const override { return false; }
  void ApplyExternalStencil() override {}
  uint32_t GetFramebufferCopyTextureFormat() override { return 0; }
  // The frame is dropped on return together with its latency records.
  void SwapBuffers(OutputSurfaceFrame frame) override {}
  uint32_t UpdateGpuFence() override { return 0; }
  void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) override {}
  void SetDisplayTransformHint(gfx::OverlayTransform transform) override {}
  gfx::OverlayTransform GetDisplayTransform() override { return gfx::OVERLAY_TRANSFORM_NONE; }
};

TEST(OutputSurfaceTest, DefaultCapabilities) {
  const OutputSurface::Capabilities capabilities;
  // The capabilities give the swap parameters a single number, the default limit; the two limits
  // for shorter frame intervals stay unset.
  EXPECT_EQ(capabilities.pending_swap_params.default_limit, 1);
  EXPECT_FALSE(capabilities.pending_swap_params.limit_below_11_5ms);
  EXPECT_FALSE(capabilities.pending_swap_params.limit_below_8_5ms);
  EXPECT_EQ(capabilities.number_of_buffers, 2);
  EXPECT_EQ(capabilities.output_surface_origin, gfx::SurfaceOrigin::kBottomLeft);
  EXPECT_TRUE(capabilities.uses_default_gl_framebuffer);
  EXPECT_TRUE(capabilities.only_invalidates_damage_rect);
  EXPECT_EQ(capabilities.max_render_target_size, 0);
  EXPECT_EQ(capabilities.orientation_mode, OutputSurface::kLogical);
  EXPECT_FALSE(capabilities.skips_draw);
  EXPECT_FALSE(capabilities.supports_post_sub_buffer);
  EXPECT_FALSE(capabilities.supports_dc_layers);
  // The array is value-initialised, so a format that no device fills in reads as unknown.
  for (SkColorType type : capabilities.sk_color_types) EXPECT_EQ(type, kUnknown_SkColorType);
}

TEST(OutputSurfaceTest, OptionalOperationsKeepTheirBaseBehaviour) {
  MinimalOutputSurface output;
  EXPECT_EQ(output.type(), OutputSurface::kSoftware);
  // The type alone creates nothing: this output is of the software type, yet has no context
  // provider.
  EXPECT_EQ(output.context_provider(), nullptr);
  EXPECT_EQ(output.AsSkiaOutputSurface(), nullptr);
  EXPECT_EQ(output.GetSurfaceHandle(), nullptr);
  EXPECT_TRUE(output.GetOverlayMailbox().IsZero());
  EXPECT_EQ(output.GetCurrentFramebufferDamage(), gfx::Rect());
  base::ScopedClosureRunner cache = output.GetCacheBackBufferCb();
  // An empty runner holds no closure, so nothing runs when it goes out of scope.
  EXPECT_FALSE(cache);
  EXPECT_EQ(output.color_matrix(), SkM44());
}

TEST(OutputSurfaceTest, SwapStampsEveryRecordInOrder) {
  gfx::SwapResponse response;
  // Start and end differ, so stamping one in place of the other would be noticed.
  response.timings.swap_start = base::TimeTicks() + base::Milliseconds(10);
  response.timings.swap_end = base::TimeTicks() + base::Milliseconds(12);

  // A swap may carry no latency records; the loop then does nothing and the list stays empty.
  std::vector<ui::LatencyInfo> none;
  OutputSurface::UpdateLatencyInfoOnSwap(response, &none);
  EXPECT_TRUE(none.empty());

  std::vector<ui::LatencyInfo> records(2);
  for (int i = 0; i < 2; ++i) {
    // Distinct ids let the trace below name the record that failed.
    records[i].set_trace_id(i + 1);
    // Each record starts with an earlier stamp and no end, so it is the swap that terminates it.
    records[i].AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT,
                                     base::TimeTicks() + base::Milliseconds(1));
  }
  OutputSurface::UpdateLatencyInfoOnSwap(response, &records);
  for (const ui::LatencyInfo& record : records) {
    SCOPED_TRACE(record.trace_id());
    base::TimeTicks start, end;
    // ASSERT ends the test if a component is absent, before the unset times are compared.
    ASSERT_TRUE(record.FindComponent(ui::INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, &start));
    ASSERT_TRUE(record.FindComponent(ui::INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, &end));
    EXPECT_EQ(start, response.timings.swap_start);
    EXPECT_EQ(end, response.timings.swap_end);
    EXPECT_TRUE(record.terminated());
  }
}

TEST(OutputSurfaceFrameTest, MoveLeavesTheSourceWithoutRecords) {
  OutputSurfaceFrame source;
  // Every field gets a value other than its default, so a field left out of the move would show up
  // in the checks below.
  source.size = gfx::Size(20, 10);
  source.partial_swap_rect = gfx::Rect(5, 5);
  source.content_bounds.emplace_back(1, 1);
  source.latency_info.emplace_back();
  source.top_controls_visible_height_changed = true;
  source.delegated_ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>();

  OutputSurfaceFrame moved(std::move(source));
  // Reading the source after the move is intended here: its lists and metadata are expected to be
  // empty, not merely valid.
  EXPECT_TRUE(source.content_bounds.empty());
  EXPECT_TRUE(source.latency_info.empty());
  EXPECT_FALSE(source.delegated_ink_metadata);
  EXPECT_EQ(moved.size, gfx::Size(20, 10));
  EXPECT_EQ(moved.partial_swap_rect, gfx::Rect(5, 5));
  EXPECT_EQ(moved.content_bounds.size(), 1u);
  EXPECT_EQ(moved.latency_info.size(), 1u);
  EXPECT_TRUE(moved.top_controls_visible_height_changed);
  EXPECT_TRUE(moved.delegated_ink_metadata);

  // The constructor moves by calling the assignment operator; this part calls the operator
  // directly on a frame that already exists.
  OutputSurfaceFrame assigned;
  assigned = std::move(moved);
  // The records have now passed through three frames, and each earlier one has given them up, so a
  // single frame holds them at a time.
  EXPECT_TRUE(moved.latency_info.empty());
  EXPECT_FALSE(moved.delegated_ink_metadata);
  EXPECT_EQ(assigned.latency_info.size(), 1u);
}

}  // namespace
}  // namespace loom
