/*
 * Drives the surface with a plain device, or one with a vsync provider, and a client that records
 * acknowledgements and feedback. Time is mocked and moves only when a test advances it, so swap
 * times, latencies and distances to the next refresh can be compared exactly. Because the device
 * posts its acknowledgements, each test runs the pending tasks before it looks for results, and
 * can change or destroy things in between. The last test calls the device directly, to see its
 * canvas and the size it reports.
 */
#include "loom/service/display_embedder/software_output_surface.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display/output/software_output_device.h"
#include "platform/base/bind.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/task_environment.h"
#include "platform/skia/sk_canvas.h"

namespace loom {
namespace {

// Keeps acknowledgements and feedback in order of arrival; the other notifications are ignored.
class RecordingOutputSurfaceClient : public OutputSurfaceClient {
 public:
  void DidReceiveSwapBuffersAck(const gfx::SwapTimings& timings,
                                gfx::GpuFenceHandle release_fence) override {
    acks.push_back(timings);
  }
  void SetNeedsRedrawRect(const gfx::Rect& damage_rect) override {}
  void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses) override {}
  void DidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) override {}
  void DidSwapWithSize(const gfx::Size& pixel_size) override {}
  void DidReceivePresentationFeedback(const gfx::PresentationFeedback& feedback) override {
    feedbacks.push_back(feedback);
  }
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) override {}

  std::vector<gfx::SwapTimings> acks;
  std::vector<gfx::PresentationFeedback> feedbacks;
};

// A mouse event that arrived `age` before now.
ui::LatencyInfo MouseLatency(base::TimeDelta age) {
  ui::LatencyInfo latency(ui::SourceEventType::MOUSE);
  // The mock clock stands still between here and a swap made right after, so the latency measured
  // for the event is exactly `age`.
  const base::TimeTicks original = base::TimeTicks::Now() - age;
  latency.AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, original);
  latency.AddComponentTimestamp(ui::INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, original);
  return latency;
}

// A display refreshing every 10 ms from 3 ms on.
class TenMillisecondVSyncProvider : public gfx::VSyncProvider {
 public:
  // Answers inside the call, so the new grid is already in place when the posted acknowledgement
  // computes its feedback.
  void GetVSyncParameters(UpdateVSyncCallback callback) override {
    std::move(callback).Run(base::TimeTicks() + base::Milliseconds(3), base::Milliseconds(10));
  }
  bool GetVSyncParametersIfAvailable(base::TimeTicks* timebase,
                                     base::TimeDelta* interval) override {
    return false;
  }
  bool SupportGetVSyncParametersIfAvailable() const override { return false; }
  bool IsHWClock() const override { return false; }
};

// Installs the provider that makes SwapBuffers ask for refresh parameters.
class DeviceWithVSync : public SoftwareOutputDevice {
 public:
  DeviceWithVSync() { set_vsync_provider(std::make_unique<TenMillisecondVSyncProvider>()); }
};

class SoftwareOutputSurfaceTest : public testing::Test {
 protected:
  SoftwareOutputSurfaceTest() {
    auto device = std::make_unique<SoftwareOutputDevice>();
    // Borrowed from the surface, which owns the device; it dangles once surface_ is reset.
    device_ = device.get();
    surface_ = std::make_unique<SoftwareOutputSurface>(std::move(device));
    surface_->BindToClient(&client_);
  }

  void Swap(std::vector<ui::LatencyInfo> latency) {
    OutputSurfaceFrame frame;
    frame.latency_info = std::move(latency);
    surface_->SwapBuffers(std::move(frame));
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  RecordingOutputSurfaceClient client_;
  SoftwareOutputDevice* device_ = nullptr;
  // Declared after client_, so the surface is destroyed while its client still exists.
  std::unique_ptr<SoftwareOutputSurface> surface_;
};

TEST_F(SoftwareOutputSurfaceTest, TakesCapabilitiesFromItsDevice) {
  EXPECT_EQ(surface_->type(), OutputSurface::kSoftware);
  EXPECT_EQ(surface_->software_device(), device_);
  // The plain device allows one pending frame, and the surface passes that on as its limit.
  EXPECT_EQ(surface_->capabilities().pending_swap_params.default_limit, 1);
  EXPECT_FALSE(surface_->capabilities().supports_override_platform_size);
  EXPECT_EQ(surface_->GetDisplayTransform(), gfx::OVERLAY_TRANSFORM_NONE);
}

TEST_F(SoftwareOutputSurfaceTest, AcknowledgesSwapsInOrderByAPostedTaskAndRecordsTheirLatency) {
  base::HistogramTester histograms;
  std::vector<ui::LatencyInfo> first;
  first.push_back(MouseLatency(base::Milliseconds(3)));
  Swap(std::move(first));
  const base::TimeTicks first_swap = base::TimeTicks::Now();
  // Moves the clock without running tasks, so both swaps are still unacknowledged when the second
  // is made, and their swap times differ by 1 ms.
  task_environment_.AdvanceClock(base::Milliseconds(1));
  std::vector<ui::LatencyInfo> second;
  second.push_back(MouseLatency(base::Milliseconds(7)));
  Swap(std::move(second));
  const base::TimeTicks second_swap = base::TimeTicks::Now();
  EXPECT_TRUE(client_.acks.empty());

  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.acks.size(), 2u);
  // The acknowledgement ran 1 ms after this swap but still carries the time of the swap itself.
  EXPECT_EQ(client_.acks[0].swap_start, first_swap);
  EXPECT_EQ(client_.acks[0].swap_end, first_swap);
  EXPECT_EQ(client_.acks[1].swap_start, second_swap);
  EXPECT_EQ(client_.feedbacks.size(), 2u);
  // Latency runs to the swap stamp, in microseconds: 3 ms gives 3000 and 7 ms gives 7000. The
  // extra millisecond the first swap waited is not counted.
  histograms.ExpectBucketCount("Event.Latency.EndToEnd.Mouse", 3000, 1);
  histograms.ExpectBucketCount("Event.Latency.EndToEnd.Mouse", 7000, 1);
}

TEST_F(SoftwareOutputSurfaceTest, PresentationFeedbackSnapsToTheRefreshGrid) {
  const base::TimeTicks now = base::TimeTicks::Now();
  // How far the clock is past the last tick of the default grid, which starts at time zero.
  const base::TimeDelta phase = (now - base::TimeTicks()) % base::Microseconds(16666);
  // An empty latency list is still a swap and gets its acknowledgement and feedback.
  Swap({});
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.feedbacks.size(), 1u);
  EXPECT_EQ(client_.feedbacks[0].timestamp, now);
  EXPECT_EQ(client_.feedbacks[0].flags, 0u);
  // A phase of 6666 us leaves 16666 - 6666 = 10000 us to the next tick; exactly on a tick the wait
  // is zero, not a whole interval.
  const base::TimeDelta expected =
      phase.is_zero() ? base::TimeDelta() : base::Microseconds(16666) - phase;
  EXPECT_EQ(client_.feedbacks[0].interval, expected);
}

TEST_F(SoftwareOutputSurfaceTest, VSyncUpdatesMoveTheRefreshGridAndReachTheDisplay) {
  SoftwareOutputSurface surface(std::make_unique<DeviceWithVSync>());
  surface.BindToClient(&client_);
  std::vector<base::TimeDelta> intervals;
  // Must be set before the swap, since SwapBuffers asks the provider for parameters only when
  // there is a callback to pass them to.
  surface.SetUpdateVSyncParametersCallback(
      base::BindRepeating([](std::vector<base::TimeDelta>* out, base::TimeTicks,
                             base::TimeDelta interval) { out->push_back(interval); },
                          &intervals));
  // At 18 ms the phase is (18 - 3) % 10 = 5 ms, so the next tick is 5 ms away, at 23 ms.
  const base::TimeDelta phase =
      (base::TimeTicks::Now() - base::TimeTicks() - base::Milliseconds(3)) % base::Milliseconds(10);
  OutputSurfaceFrame frame;
  surface.SwapBuffers(std::move(frame));
  task_environment_.RunUntilIdle();
  EXPECT_EQ(intervals, std::vector<base::TimeDelta>{base::Milliseconds(10)});
  ASSERT_EQ(client_.feedbacks.size(), 1u);
  // The next tick of the grid 3 ms + n x 10 ms.
  EXPECT_EQ(client_.feedbacks[0].interval,
            phase.is_zero() ? base::TimeDelta() : base::Milliseconds(10) - phase);
}

TEST_F(SoftwareOutputSurfaceTest, DestroyedSurfaceNeverCallsItsClientAgain) {
  Swap({});
  // The acknowledgement is already posted here; its weak pointer is cleared with the surface, so
  // the task runs without reaching the client.
  surface_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(client_.acks.empty());
  EXPECT_TRUE(client_.feedbacks.empty());
}

TEST_F(SoftwareOutputSurfaceTest, DeviceKeepsItsSurfaceForTheSameSizeAndPassesTheSwapSize) {
  surface_->Reshape(gfx::Size(4, 3), 1.0f, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, false);
  SkCanvas* canvas = device_->BeginPaint(gfx::Rect(4, 3));
  ASSERT_TRUE(canvas);
  canvas->clear(SK_ColorRED);
  // Only the scale changes, so the device must return the same canvas with its red pixels intact.
  surface_->Reshape(gfx::Size(4, 3), 2.0f, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, false);
  EXPECT_EQ(device_->BeginPaint(gfx::Rect(4, 3)), canvas);
  SkBitmap pixels;
  ASSERT_TRUE(pixels.tryAllocN32Pixels(1, 1));
  ASSERT_TRUE(canvas->readPixels(pixels, 0, 0));
  EXPECT_EQ(pixels.getColor(0, 0), SK_ColorRED);

  gfx::Size acked_size;
  // Sent straight to the device because the surface's own callback doesn't use the size.
  device_->OnSwapBuffers(
      base::BindOnce([](gfx::Size* out, const gfx::Size& size) { *out = size; }, &acked_size));
  // Resized while the acknowledgement is still queued: it must report 4 x 3, the size at the swap,
  // and not 5 x 5.
  device_->Resize(gfx::Size(5, 5), 1.0f);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(acked_size, gfx::Size(4, 3));
  EXPECT_EQ(device_->BeginPaint(gfx::Rect(5, 5))->imageInfo().width(), 5);

  // An empty viewport has no pixels to paint, so there is no canvas either.
  device_->Resize(gfx::Size(), 1.0f);
  EXPECT_EQ(device_->BeginPaint(gfx::Rect()), nullptr);
}

}  // namespace
}  // namespace loom
