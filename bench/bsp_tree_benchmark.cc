// Building and walking the sorting tree of one 3-D sorting context, over the quads a client may
// send: planes that all cross each other, and parallel planes, which make the deepest tree.
// The tree takes at most BspTree::kMaxPolygons of them; the argument is the polygons offered.

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

#include "loom/service/display/bsp/bsp_tree.h"
#include "loom/service/display/bsp/bsp_walk_action.h"
#include "loom/service/display/bsp/draw_polygon.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/transform.h"

namespace {

// A 100 x 100 quad turned a different way about the middle for each `i`.
gfx::Transform Crossing(int i) {
  gfx::Transform transform;
  transform.Translate3d(50, 50, static_cast<float>(i % 7));
  transform.RotateAboutYAxis(i * 37 % 180);
  transform.RotateAboutXAxis(i * 53 % 60 - 30);
  transform.Translate(-50, -50);
  return transform;
}

gfx::Transform Parallel(int i) {
  gfx::Transform transform;
  transform.Translate3d(0, 0, static_cast<float>(i));
  transform.RotateAboutYAxis(10);
  return transform;
}

template <gfx::Transform (*Make)(int)>
void BuildAndWalk(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  size_t pieces = 0;
  for (auto _ : state) {
    std::deque<std::unique_ptr<loom::DrawPolygon>> polygons;
    for (int i = 0; i < count; ++i) {
      polygons.push_back(std::make_unique<loom::DrawPolygon>(nullptr, gfx::RectF(100, 100),
                                                             Make(i), i));
    }
    loom::BspTree tree(&polygons);
    std::vector<loom::DrawPolygon*> order;
    loom::BspWalkActionToVector action(&order);
    tree.WalkInOrder(&action);
    pieces = order.size();
    benchmark::DoNotOptimize(order.data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}

}  // namespace

BENCHMARK(BuildAndWalk<Crossing>)->Arg(32)->Arg(64)->Arg(128)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndWalk<Parallel>)->Arg(128)->Arg(40000)->Unit(benchmark::kMillisecond);
