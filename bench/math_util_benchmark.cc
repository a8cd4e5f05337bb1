// cc::MathUtil::MapEnclosingClippedRect on each of its paths, and on its fast paths (integer
// translation, axis-aligned scale and translation) side by side with a plain peer of the same
// guard and result. Reports rects per second.

#include <benchmark/benchmark.h>

#include <array>

#include "bench/plain_rect_mapping.h"
#include "platform/cc/base/math_util.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"

namespace {

// Quads of one frame: enough different rects that the loop is not a single repeated value.
constexpr int kRectCount = 64;

std::array<gfx::Rect, kRectCount> MakeRects() {
  std::array<gfx::Rect, kRectCount> rects;
  for (int i = 0; i < kRectCount; ++i) rects[i] = gfx::Rect(i * 7, i * 3, 100 + i, 50 + 2 * i);
  return rects;
}

// Each iteration maps every rect of the frame.
template <typename Map>
void RunMapping(benchmark::State& state, const gfx::Transform& transform, Map map) {
  const std::array<gfx::Rect, kRectCount> rects = MakeRects();
  for (auto _ : state) {
    for (const gfx::Rect& rect : rects) benchmark::DoNotOptimize(map(transform, rect));
  }
  state.SetItemsProcessed(state.iterations() * kRectCount);
}

void RunMapEnclosingClippedRect(benchmark::State& state, const gfx::Transform& transform) {
  RunMapping(state, transform, &cc::MathUtil::MapEnclosingClippedRect);
}

void RunPlainPeer(benchmark::State& state, const gfx::Transform& transform) {
  RunMapping(state, transform, &bench::PlainMapEnclosingRect);
}

gfx::Transform IntegerTranslation() { return gfx::Transform::MakeTranslation(12, -30); }

gfx::Transform AxisAligned() {
  gfx::Transform transform = gfx::Transform::MakeTranslation(12.5f, -30.25f);
  transform.Scale(1.5f, 2.f);
  return transform;
}

void BM_MapEnclosingClippedRect_IntegerTranslation(benchmark::State& state) {
  RunMapEnclosingClippedRect(state, IntegerTranslation());
}

void BM_PlainPeer_IntegerTranslation(benchmark::State& state) {
  RunPlainPeer(state, IntegerTranslation());
}

void BM_MapEnclosingClippedRect_AxisAligned(benchmark::State& state) {
  RunMapEnclosingClippedRect(state, AxisAligned());
}

void BM_PlainPeer_AxisAligned(benchmark::State& state) { RunPlainPeer(state, AxisAligned()); }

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
BENCHMARK(BM_PlainPeer_IntegerTranslation);
BENCHMARK(BM_MapEnclosingClippedRect_AxisAligned);
BENCHMARK(BM_PlainPeer_AxisAligned);
BENCHMARK(BM_MapEnclosingClippedRect_Perspective);
BENCHMARK(BM_MapEnclosingClippedRect_PerspectiveClipped);

}  // namespace
