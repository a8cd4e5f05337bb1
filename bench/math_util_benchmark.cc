#include <benchmark/benchmark.h>

#include "platform/cc/base/math_util.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace {

// Quads of one frame: enough different rects that the loop is not a single repeated value.
constexpr int kRectCount = 64;

gfx::Rect RectAt(int i) { return gfx::Rect(i * 7, i * 3, 100 + i, 50 + 2 * i); }

void RunMapEnclosingClippedRect(benchmark::State& state, const gfx::Transform& transform) {
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cc::MathUtil::MapEnclosingClippedRect(transform, RectAt(i)));
    i = (i + 1) % kRectCount;
  }
}

void BM_MapEnclosingClippedRect_IntegerTranslation(benchmark::State& state) {
  RunMapEnclosingClippedRect(state, gfx::Transform::MakeTranslation(12, -30));
}

void BM_MapEnclosingClippedRect_AxisAligned(benchmark::State& state) {
  gfx::Transform transform = gfx::Transform::MakeTranslation(12.5f, -30.25f);
  transform.Scale(1.5f, 2.f);
  RunMapEnclosingClippedRect(state, transform);
}

void BM_MapEnclosingClippedRect_Perspective(benchmark::State& state) {
  gfx::Transform transform;
  transform.ApplyPerspectiveDepth(800);
  transform.RotateAboutYAxis(30);
  transform.RotateAboutXAxis(10);
  RunMapEnclosingClippedRect(state, transform);
}

// Part of every rect lies behind the viewer, so each call clips.
void BM_MapEnclosingClippedRect_PerspectiveClipped(benchmark::State& state) {
  gfx::Transform transform;
  transform.set_rc(3, 0, -0.01);
  RunMapEnclosingClippedRect(state, transform);
}

BENCHMARK(BM_MapEnclosingClippedRect_IntegerTranslation);
BENCHMARK(BM_MapEnclosingClippedRect_AxisAligned);
BENCHMARK(BM_MapEnclosingClippedRect_Perspective);
BENCHMARK(BM_MapEnclosingClippedRect_PerspectiveClipped);

}  // namespace
