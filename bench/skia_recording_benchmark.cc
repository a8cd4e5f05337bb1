#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/heap_allocation_counter.h"
#include "platform/skia/gpu/recording_canvas.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_m44.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface_props.h"

// What the Skia output pays beyond drawing for one render pass of quads: its calls recorded on
// the compositor thread, then replayed on the GPU thread. The target draws nothing, so the figure
// is the recording and replay alone; the floor makes the same calls straight on such a canvas,
// as the software output does.
namespace {

constexpr int kSize = 512;
constexpr int kQuads = 100;

// One pass as the renderer draws it: each quad in its own state, most of them clipped.
void DrawPass(SkCanvas* canvas) {
  SkPaint paint;
  for (int i = 0; i < kQuads; ++i) {
    const float x = static_cast<float>(i % 10 * 50);
    const float y = static_cast<float>(i / 10 * 50);
    canvas->save();
    canvas->concat(SkM44::Translate(x, y));
    if (i % 4) canvas->clipRect(SkRect::MakeWH(40, 40), SkClipOp::kIntersect, false);
    if (i % 2) {
      canvas->experimental_DrawEdgeAAQuad(SkRect::MakeWH(48, 48), nullptr,
                                          SkCanvas::kAll_QuadAAFlags,
                                          SkColor4f{0.2f, 0.4f, 0.6f, 1.0f}, SkBlendMode::kSrcOver);
    } else {
      paint.setColor(SkColorSetARGB(255, i, (2 * i) & 0xFF, (3 * i) & 0xFF));
      canvas->drawRect(SkRect::MakeWH(48, 48), paint);
    }
    canvas->restore();
  }
}

void BM_RecordAndReplayPass(benchmark::State& state) {
  const SkSurfaceProps props;
  SkCanvas target(kSize, kSize, &props);
  const uint64_t allocations_before = bench::HeapAllocations();
  for (auto _ : state) {
    skia_gpu::RecordingCanvas recorder(kSize, kSize, props);
    DrawPass(&recorder);
    const skia_gpu::OpList ops = recorder.TakeOps();
    skia_gpu::Replay(ops, &target);
    benchmark::DoNotOptimize(target.getSaveCount());
  }
  state.counters["allocations/quad"] =
      static_cast<double>(bench::HeapAllocations() - allocations_before) /
      (static_cast<double>(state.iterations()) * kQuads);
}
BENCHMARK(BM_RecordAndReplayPass);

void BM_FloorCallsOnTarget(benchmark::State& state) {
  const SkSurfaceProps props;
  SkCanvas target(kSize, kSize, &props);
  const uint64_t allocations_before = bench::HeapAllocations();
  for (auto _ : state) {
    DrawPass(&target);
    benchmark::DoNotOptimize(target.getSaveCount());
  }
  state.counters["allocations/quad"] =
      static_cast<double>(bench::HeapAllocations() - allocations_before) /
      (static_cast<double>(state.iterations()) * kQuads);
}
BENCHMARK(BM_FloorCallsOnTarget);

}  // namespace

BENCHMARK_MAIN();
