// A full-HD root copy answered with I420 planes through the Skia output surface: the frame is
// painted, the copy queued behind the paint, the frame swapped and flushed, and the planes read
// once the GPU thread answers (the readback is polled as the GPU service polls it, every
// millisecond here). BM_SkiaI420CopyBesideSoftware draws the frame with the copy and without it
// (then drawn by reading one of its pixels), so that the copy alone costs the difference, beside
// the software renderer's way for the same frame: the canvas read into a bitmap, which the result
// converts to BT.709 planes.
// BM_Convert/I420 and BM_Convert/NV12 time that conversion alone, beside libyuv's conversions of
// the same pixels (BT.601, as libyuv has no BT.709 matrix for them): the floor for the
// converter.
// Every benchmark here is timed by one pair of clocks, as its name's "/process_time/real_time"
// says: Time is wall time (steady clock) and paces the iterations; CPU is the whole process's CPU
// time (CLOCK_PROCESS_CPUTIME_ID), since the GPU thread and the rasteriser's threads do part of
// the work of the Skia frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/beside_floor.h"
#include "bench/i420_copy_peer.h"
#include "libyuv/convert_from_argb.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "testing/display/thread_skia_output_surface_dependency.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

using i420_copy_peer::kHeight;
using i420_copy_peer::kWidth;
using i420_copy_peer::Planes;

// The frame both renderers draw: an opaque gradient.
SkBitmap Gradient() {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(kWidth, kHeight)) return bitmap;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      *bitmap.getAddr32(x, y) = 0xFF000000u | uint32_t(x * 255 / kWidth) << 16 |
                                uint32_t(y * 255 / kHeight) << 8 | uint32_t((x + y) & 0xFF);
    }
  }
  return bitmap;
}

// The Skia output surface over a GPU thread of its own, drawing the gradient as the root frame.
class SkiaFrames {
 public:
  SkiaFrames() {
    if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) return;
    controller_ = std::make_unique<DisplayCompositorMemoryAndTaskController>(
        std::make_unique<ThreadSkiaOutputSurfaceDependency>(&gpu_));
    surface_ =
        SkiaOutputSurfaceImpl::Create(controller_.get(), RendererSettings(), &debug_settings_);
    if (!surface_) return;
    surface_->Reshape(gfx::Size(kWidth, kHeight), 1.0f, gfx::ColorSpace::CreateSRGB(),
                      gfx::BufferFormat::RGBA_8888, false);
    geometry_.result_bounds = geometry_.result_selection = geometry_.sampling_bounds =
        gfx::Rect(kWidth, kHeight);
  }
  ~SkiaFrames() {
    surface_.reset();
    controller_.reset();
  }

  bool made() const { return surface_ != nullptr; }

  // Paints, swaps and flushes the frame, with its I420 copy read when `copy`; otherwise until
  // the GPU thread has drawn it. Null when it went through, else what failed.
  const char* Draw(bool copy) {
    SkCanvas* canvas = surface_->BeginPaintCurrentFrame();
    canvas->drawImage(frame_, 0, 0);
    surface_->EndPaint(base::OnceClosure());
    std::unique_ptr<CopyOutputResult> result;
    base::WaitableEvent answered;
    if (copy) {
      surface_->CopyOutput(
          AggregatedRenderPassId(), geometry_, gfx::ColorSpace::CreateSRGB(),
          std::make_unique<CopyOutputRequest>(
              CopyOutputRequest::ResultFormat::I420_PLANES,
              CopyOutputRequest::ResultDestination::kSystemMemory,
              base::BindOnce(
                  [](std::unique_ptr<CopyOutputResult>* out, base::WaitableEvent* answered,
                     std::unique_ptr<CopyOutputResult> in) {
                    *out = std::move(in);
                    answered->Signal();
                  },
                  &result, &answered)),
          gpu::Mailbox());
    }
    surface_->SwapBuffers(OutputSurfaceFrame());
    surface_->Flush();
    if (copy) {
      const bool read =
          answered.TimedWait(base::test::kThreadTimeout) && result && planes_.ReadFrom(*result);
      return read ? nullptr : "no planes";
    }
    // The simulated GPU draws a frame when its pixels are read: one pixel makes it draw.
    base::WaitableEvent drawn;
    surface_->ScheduleGpuTaskForTesting(
        base::BindOnce(
            [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu, base::WaitableEvent* drawn) {
              SkBitmap pixel;
              auto paint = impl_on_gpu->output_device()->BeginScopedPaint(false);
              if (paint && pixel.tryAllocN32Pixels(1, 1) &&
                  paint->sk_surface()->readPixels(pixel.pixmap(), 0, 0)) {
                drawn->Signal();
              }
            },
            static_cast<SkiaOutputSurfaceImpl*>(surface_.get())->impl_on_gpu_for_testing(), &drawn),
        {});
    return drawn.TimedWait(base::test::kThreadTimeout) ? nullptr : "GPU thread stuck";
  }

 private:
  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  DebugRendererSettings debug_settings_;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> controller_;
  std::unique_ptr<SkiaOutputSurface> surface_;
  const sk_sp<SkImage> frame_ = SkImage::MakeFromBitmap(Gradient());
  copy_output::RenderPassGeometry geometry_;
  Planes planes_;
};

// A round is three turns, in an order that rotates each round so that all see the same load:
// the Skia frame without the copy, the same with it, and the software renderer's copy of the
// frame. The copy costs the difference of the first two ("copy_ms", beside "frame_ms"), which is
// set against the software copy ("software_copy_ms") as "ratio".
void BM_SkiaI420CopyBesideSoftware(benchmark::State& state) {
  SkiaFrames skia;
  if (!skia.made()) return state.SkipWithError("no Skia output surface");
  const SkBitmap gradient = Gradient();
  if (gradient.drawsNothing()) return state.SkipWithError("no memory");
  SkCanvas software(gradient);
  Planes planes;
  double seconds[3] = {0, 0, 0};
  int first = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 3; ++turn) {
      const int which = (first + turn) % 3;
      const double start = bench::ProcessCPUSeconds();
      const char* failure =
          which == 2
              ? (i420_copy_peer::SoftwareCopy(software, planes) ? nullptr : "no software copy")
              : skia.Draw(/*copy=*/which == 1);
      seconds[which] += bench::ProcessCPUSeconds() - start;
      if (failure) return state.SkipWithError(failure);
    }
    first = (first + 1) % 3;
  }
  const double rounds = static_cast<double>(state.iterations());
  const double copy = seconds[1] - seconds[0];
  state.counters["frame_ms"] = seconds[0] * 1e3 / rounds;
  state.counters["copy_ms"] = copy * 1e3 / rounds;
  state.counters["software_copy_ms"] = seconds[2] * 1e3 / rounds;
  state.counters["ratio"] = seconds[2] > 0 ? copy / seconds[2] : 0;
}
BENCHMARK(BM_SkiaI420CopyBesideSoftware)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Apply(bench::RepeatedRatio);

enum class YuvLayout { kI420, kNV12 };

// A frame to convert, its copy result and the planes either converter writes.
struct ConvertedFrame {
  explicit ConvertedFrame(const SkBitmap& frame)
      : argb(static_cast<const uint8_t*>(frame.getPixels())),
        stride(int(frame.rowBytes())),
        result(gfx::Rect(kWidth, kHeight), frame, gfx::ColorSpace::CreateSRGB(),
               CopyOutputResult::Format::I420_PLANES) {}

  bool LibyuvI420() {
    return libyuv::ARGBToI420(argb, stride, planes.y.data(), kWidth, planes.u.data(), kWidth / 2,
                              planes.v.data(), kWidth / 2, kWidth, kHeight) == 0;
  }

  const uint8_t* argb;
  int stride;
  const CopyOutputSkBitmapResult result;
  Planes planes;
};

// Null, with the benchmark skipped, when the frame cannot be allocated.
std::unique_ptr<ConvertedFrame> MakeConvertedFrame(benchmark::State& state) {
  const SkBitmap frame = Gradient();
  if (frame.drawsNothing()) {
    state.SkipWithError("no memory");
    return nullptr;
  }
  return std::make_unique<ConvertedFrame>(frame);
}

// The conversion of the frame's pixels alone, by the copy result or by libyuv.
void BM_Convert(benchmark::State& state, YuvLayout layout, bool libyuv) {
  const std::unique_ptr<ConvertedFrame> converted = MakeConvertedFrame(state);
  if (!converted) return;
  const CopyOutputSkBitmapResult& result = converted->result;
  Planes& planes = converted->planes;
  // NV12's interleaved plane, where the I420 planes' U and V would be.
  std::vector<uint8_t> uv(size_t{kWidth} * (kHeight / 2));
  for (auto _ : state) {
    bool ok = true;
    if (layout == YuvLayout::kI420 && libyuv) {
      ok = converted->LibyuvI420();
    } else if (layout == YuvLayout::kI420) {
      ok = planes.ReadFrom(result);
    } else if (libyuv) {
      ok = libyuv::ARGBToNV12(converted->argb, converted->stride, planes.y.data(), kWidth,
                              uv.data(), kWidth, kWidth, kHeight) == 0;
    } else {
      ok = result.ReadNV12Planes(planes.y.data(), kWidth, uv.data(), kWidth);
    }
    if (!ok) {
      state.SkipWithError("no conversion");
      break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_Convert, I420, YuvLayout::kI420, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Convert, I420_libyuv, YuvLayout::kI420, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Convert, NV12, YuvLayout::kNV12, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Convert, NV12_libyuv, YuvLayout::kNV12, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The I420 conversion in turns with libyuv's, so that the ratio sees one load: process CPU
// time, "ratio" the converter's over libyuv's.
void BM_ConvertI420BesideLibyuv(benchmark::State& state) {
  const std::unique_ptr<ConvertedFrame> converted = MakeConvertedFrame(state);
  if (!converted) return;
  const CopyOutputSkBitmapResult& result = converted->result;
  Planes& planes = converted->planes;
  bool ok = true;
  bench::RunBesideFloor(
      state, "convert", [] {},
      [&] {
        ok &= planes.ReadFrom(result);
        benchmark::ClobberMemory();
      },
      [&] {
        ok &= converted->LibyuvI420();
        benchmark::ClobberMemory();
      });
  if (!ok) state.SkipWithError("no conversion");
}
BENCHMARK(BM_ConvertI420BesideLibyuv)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace loom
