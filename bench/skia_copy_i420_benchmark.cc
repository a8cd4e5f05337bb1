// A full-HD root copy answered with I420 planes through the Skia output surface: the frame is
// painted, the copy queued behind the paint, the frame swapped and flushed, and the planes read
// once the GPU thread answers (the readback is polled as the GPU service polls it, every
// millisecond here).
// BM_SkiaRootFrame is the same frame without the copy, drawn by reading one of its pixels, so
// the copy costs the difference. BM_SoftwareCopyI420 is the software renderer's way for the same
// frame: the canvas read into a bitmap, which the result converts to BT.709 planes.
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

void RunSkiaFrames(benchmark::State& state, bool copy) {
  if (!gl::init::CreateOffscreenGLSurface(gfx::Size())) {
    state.SkipWithError("no EGL");
    return;
  }
  base::test::TaskEnvironment task_environment;
  TestGpuThread gpu;
  DebugRendererSettings debug_settings;
  auto controller = std::make_unique<DisplayCompositorMemoryAndTaskController>(
      std::make_unique<ThreadSkiaOutputSurfaceDependency>(&gpu));
  std::unique_ptr<SkiaOutputSurface> surface =
      SkiaOutputSurfaceImpl::Create(controller.get(), RendererSettings(), &debug_settings);
  if (!surface) {
    state.SkipWithError("no Skia output surface");
    return;
  }
  surface->Reshape(gfx::Size(kWidth, kHeight), 1.0f, gfx::ColorSpace::CreateSRGB(),
                   gfx::BufferFormat::RGBA_8888, false);
  const sk_sp<SkImage> frame = SkImage::MakeFromBitmap(Gradient());
  copy_output::RenderPassGeometry geometry;
  geometry.result_bounds = geometry.result_selection = geometry.sampling_bounds =
      gfx::Rect(kWidth, kHeight);
  Planes planes;
  for (auto _ : state) {
    SkCanvas* canvas = surface->BeginPaintCurrentFrame();
    canvas->drawImage(frame, 0, 0);
    surface->EndPaint(base::OnceClosure());
    std::unique_ptr<CopyOutputResult> result;
    base::WaitableEvent answered;
    if (copy) {
      surface->CopyOutput(
          AggregatedRenderPassId(), geometry, gfx::ColorSpace::CreateSRGB(),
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
    surface->SwapBuffers(OutputSurfaceFrame());
    surface->Flush();
    if (copy) {
      if (!answered.TimedWait(base::test::kThreadTimeout) || !result || !planes.ReadFrom(*result)) {
        state.SkipWithError("no planes");
        break;
      }
      continue;
    }
    // The simulated GPU draws a frame when its pixels are read: one pixel makes it draw.
    base::WaitableEvent drawn;
    surface->ScheduleGpuTaskForTesting(
        base::BindOnce(
            [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu, base::WaitableEvent* drawn) {
              SkBitmap pixel;
              auto paint = impl_on_gpu->output_device()->BeginScopedPaint(false);
              if (paint && pixel.tryAllocN32Pixels(1, 1) &&
                  paint->sk_surface()->readPixels(pixel.pixmap(), 0, 0)) {
                drawn->Signal();
              }
            },
            static_cast<SkiaOutputSurfaceImpl*>(surface.get())->impl_on_gpu_for_testing(), &drawn),
        {});
    if (!drawn.TimedWait(base::test::kThreadTimeout)) {
      state.SkipWithError("GPU thread stuck");
      break;
    }
  }
  surface.reset();
  controller.reset();
}

void BM_SkiaRootFrame(benchmark::State& state) { RunSkiaFrames(state, /*copy=*/false); }
BENCHMARK(BM_SkiaRootFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_SkiaRootFrameWithI420Copy(benchmark::State& state) { RunSkiaFrames(state, /*copy=*/true); }
BENCHMARK(BM_SkiaRootFrameWithI420Copy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The software renderer's copy of the same frame: read the canvas into a new bitmap, which
// the result converts.
void BM_SoftwareCopyI420(benchmark::State& state) {
  i420_copy_peer::RunSoftwareCopy(state, Gradient());
}
BENCHMARK(BM_SoftwareCopyI420)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

enum class YuvLayout { kI420, kNV12 };

// The conversion of the frame's pixels alone, by the copy result or by libyuv.
void BM_Convert(benchmark::State& state, YuvLayout layout, bool libyuv) {
  SkBitmap frame = Gradient();
  if (frame.drawsNothing()) {
    state.SkipWithError("no memory");
    return;
  }
  const auto* argb = static_cast<const uint8_t*>(frame.getPixels());
  const int stride = int(frame.rowBytes());
  const CopyOutputSkBitmapResult result(gfx::Rect(kWidth, kHeight), frame,
                                        gfx::ColorSpace::CreateSRGB(),
                                        CopyOutputResult::Format::I420_PLANES);
  Planes planes;
  // NV12's interleaved plane, where the I420 planes' U and V would be.
  std::vector<uint8_t> uv(size_t{kWidth} * (kHeight / 2));
  for (auto _ : state) {
    bool ok = true;
    if (layout == YuvLayout::kI420 && libyuv) {
      ok = libyuv::ARGBToI420(argb, stride, planes.y.data(), kWidth, planes.u.data(), kWidth / 2,
                              planes.v.data(), kWidth / 2, kWidth, kHeight) == 0;
    } else if (layout == YuvLayout::kI420) {
      ok = planes.ReadFrom(result);
    } else if (libyuv) {
      ok = libyuv::ARGBToNV12(argb, stride, planes.y.data(), kWidth, uv.data(), kWidth, kWidth,
                              kHeight) == 0;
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

}  // namespace
}  // namespace loom
