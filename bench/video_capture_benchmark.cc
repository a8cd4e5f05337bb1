#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/beside_floor.h"
#include "loom/service/frame_sinks/video_capture/capturable_frame_sink.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_manager.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/media/capture/video_capture_oracle.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_info.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

// A full-HD display frame (an opaque and two translucent full-screen layers) drawn by the
// software renderer, captured at 60 Hz into I420 with a 64x64 cursor overlay: the copy read back
// during the draw, converted, overlaid and delivered. Per captured frame, the process's CPU time
// (the renderer's raster threads draw too) of the plain draw ("draw_ms") and what capturing adds
// to it ("capture_ms"), the two draws taken in turns whose order alternates, and the captured
// frame's over the plain one's ("ratio"), as the minimum, median and maximum of repetitions. The
// heap's thresholds are set as the GPU service sets them when it starts
// (gpu_process_heap_at_start.cc, linked in), so that the figure does not depend on what the process
// allocated before.
namespace loom {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr base::TimeDelta kFrameInterval = base::Seconds(1) / 60;

base::TimeDelta ProcessCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return base::Seconds(now.tv_sec) + base::Microseconds(now.tv_nsec / 1000);
}

// The display's root sink as the capturer sees it; copy requests wait for the next draw.
class Sink : public CapturableFrameSink {
 public:
  const FrameSinkId& GetFrameSinkId() const override { return id_; }
  void AttachCaptureClient(Client*) override {}
  void DetachCaptureClient(Client*) override {}
  gfx::Rect GetCopyOutputRequestRegion(const VideoCaptureSubTarget&) const override {
    return gfx::Rect(kWidth, kHeight);
  }
  void OnClientCaptureStarted() override {}
  void OnClientCaptureStopped() override {}
  void RequestCopyOfOutput(PendingCopyOutputRequest pending) override {
    requests.push_back(std::move(pending.copy_output_request));
  }
  const CompositorFrameMetadata* GetLastActivatedFrameMetadata() const override {
    return &metadata;
  }

  std::vector<std::unique_ptr<CopyOutputRequest>> requests;
  CompositorFrameMetadata metadata;

 private:
  const FrameSinkId id_{1, 1};
};

class Manager : public FrameSinkVideoCapturerManager {
 public:
  explicit Manager(Sink* sink) : sink_(sink) {}
  CapturableFrameSink* FindCapturableFrameSink(const VideoCaptureTarget&) const override {
    return sink_;
  }
  void OnCapturerConnectionLost(FrameSinkVideoCapturerImpl*) override {}

 private:
  Sink* const sink_;
};

// Releases every frame at once, as a consumer that encodes in place would.
class Consumer : public wire::FrameSinkVideoConsumer {
 public:
  void OnFrameCaptured(media::wire::VideoBufferHandle, media::wire::VideoFrameInfo, gfx::Rect,
                       weft::PendingRemote<wire::FrameSinkVideoConsumerFrameCallbacks>) override {
    ++frames;
  }
  void OnFrameWithEmptyRegion() override {}
  void OnStopped() override {}
  void OnLog(std::string) override {}

  int frames = 0;
  weft::Receiver<wire::FrameSinkVideoConsumer> receiver{this};
};

class CapturedDisplay {
 public:
  CapturedDisplay() {
    layers_.push_back(Layer(255));
    layers_.push_back(Layer(128));
    layers_.push_back(Layer(96));
    capturer_ = std::make_unique<FrameSinkVideoCapturerImpl>(
        &manager_, nullptr, capturer_remote_.BindNewPipeAndPassReceiver(),
        std::make_unique<media::VideoCaptureOracle>(/*enable_auto_throttling=*/false), false);
    capturer_->SetFormat(media::PIXEL_FORMAT_I420);
    capturer_->SetMinCapturePeriod(kFrameInterval);
    capturer_->SetResolutionConstraints(gfx::Size(kWidth, kHeight), gfx::Size(kWidth, kHeight),
                                        false);
    capturer_->ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
    capturer_->CreateOverlay(0, cursor_.BindNewPipeAndPassReceiver());
    SkBitmap cursor;
    if (cursor.tryAllocPixels(SkImageInfo::MakeN32Premul(64, 64))) {
      cursor.eraseColor(SkColorSetARGB(200, 250, 220, 40));
      capturer_->GetOverlaysInOrder()[0]->SetImageAndBounds(
          cursor, gfx::RectF(0.5f, 0.5f, 64.0f / kWidth, 64.0f / kHeight));
    }
    capturer_->Start(consumer_.receiver.BindNewPipeAndPassRemote(),
                     wire::BufferFormatPreference::kDefault);
    // The start's own capture.
    DrawAndCapture();
  }

  ~CapturedDisplay() {
    capturer_.reset();
    task_environment_.RunUntilIdle();
  }

  void Draw() {
    AggregatedRenderPassList passes = Frame();
    rig_.DrawAndSwap(&passes, gfx::Size(kWidth, kHeight));
  }

  // The next frame's damage, then its draw, which answers the capture's copy.
  void DrawAndCapture() {
    task_environment_.AdvanceClock(kFrameInterval);
    capturer_->OnFrameDamaged(gfx::Size(kWidth, kHeight), gfx::Rect(kWidth, kHeight),
                              base::TimeTicks::Now(), sink_.metadata);
    AggregatedRenderPassList passes = Frame();
    for (auto& request : sink_.requests) passes.back()->copy_requests.push_back(std::move(request));
    sink_.requests.clear();
    rig_.DrawAndSwap(&passes, gfx::Size(kWidth, kHeight));
    task_environment_.RunUntilIdle();
  }

  int frames_captured() const { return consumer_.frames; }

 private:
  AggregatedRenderPassList Frame() {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kWidth, kHeight), gfx::Rect(kWidth, kHeight));
    const float vertex_opacity[4] = {1, 1, 1, 1};
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
      SharedQuadState* state = root->CreateAndAppendSharedQuadState();
      const gfx::Rect rect(kWidth, kHeight);
      const bool opaque = it == layers_.rend() - 1;
      state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, opaque, 1.0f,
                    SkBlendMode::kSrcOver, 0);
      root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
          state, rect, rect, !opaque, *it, true, gfx::PointF(), gfx::PointF(1, 1),
          SK_ColorTRANSPARENT, vertex_opacity, false, true, false, gfx::ProtectedVideoType::kClear);
    }
    return passes;
  }

  // A premultiplied layer of `alpha` with a gradient, so that no row is uniform.
  ResourceId Layer(uint32_t alpha) {
    return rig_.ImportSoftwareResource(gfx::Size(kWidth, kHeight), [alpha](int x, int y) {
      const uint32_t r = (x * alpha / kWidth) & 0xFF;
      const uint32_t g = (y * alpha / kHeight) & 0xFF;
      return (alpha << 24) | (r << 16) | (g << 8) | (alpha / 2);
    });
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  SoftwareRendererRig rig_;
  std::vector<ResourceId> layers_;
  Sink sink_;
  Manager manager_{&sink_};
  weft::Remote<wire::FrameSinkVideoCapturer> capturer_remote_;
  weft::Remote<wire::FrameSinkVideoCaptureOverlay> cursor_;
  Consumer consumer_;
  std::unique_ptr<FrameSinkVideoCapturerImpl> capturer_;
};

void BM_VideoCapture_FullHdI420WithOverlay(benchmark::State& state) {
  CapturedDisplay display;
  const int captured_before = display.frames_captured();
  base::TimeDelta draw;
  base::TimeDelta draw_and_capture;
  bool capture_first = false;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool capture = (turn == 0) == capture_first;
      const base::TimeDelta start = ProcessCpuTime();
      capture ? display.DrawAndCapture() : display.Draw();
      (capture ? draw_and_capture : draw) += ProcessCpuTime() - start;
    }
    capture_first = !capture_first;
  }
  const int captured = display.frames_captured() - captured_before;
  if (captured != state.iterations()) state.SkipWithError("a frame was not captured");
  const double iterations = static_cast<double>(state.iterations());
  state.counters["draw_ms"] = draw.InMillisecondsF() / iterations;
  state.counters["capture_ms"] = (draw_and_capture - draw).InMillisecondsF() / iterations;
  state.counters["ratio"] = draw.is_positive() ? draw_and_capture / draw : 0;
  state.counters["captured"] = captured;
}
BENCHMARK(BM_VideoCapture_FullHdI420WithOverlay)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Apply(bench::RepeatedRatio);

}  // namespace
}  // namespace loom
