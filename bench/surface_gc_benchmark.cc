// Cost of a surface garbage collection. Live surfaces form a binary tree of references under
// the root, one frame sink each; 100 surfaces are marked for destruction, either inside the
// tree (live, so they stay) or outside it (dead, so each collection destroys them and they are
// made again outside the timed part). The collection walks the whole live graph, so its cost
// should grow linearly with the number of live surfaces.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/surfaces/surface_reference.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/frame_deadline.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

constexpr int kMarked = 100;
constexpr gfx::Size kSize(64, 64);

class SurfaceGraph {
 public:
  explicit SurfaceGraph(int live_surfaces) : extra_sink_(live_surfaces + 1, 1) {
    std::vector<SurfaceReference> references;
    for (int i = 0; i < live_surfaces; ++i) {
      live_.push_back(Create(FrameSinkId(i + 1, 1), 1, base::UnguessableToken::Create()));
      const SurfaceId& parent =
          i == 0 ? manager_.GetRootSurfaceId() : live_[static_cast<size_t>((i - 1) / 2)];
      references.emplace_back(parent, live_.back());
    }
    // Embedding drops every temporary reference: only the tree keeps the surfaces alive.
    manager_.AddSurfaceReferences(references);
  }

  // Marks surfaces spread over the tree, which all stay alive.
  void MarkLiveSurfaces() {
    const size_t step = live_.size() / kMarked;
    for (size_t i = 0; i < live_.size(); i += step) manager_.MarkSurfaceForDestruction(live_[i]);
  }

  // Makes surfaces that nothing references and marks them.
  void MakeDeadSurfaces() {
    const base::UnguessableToken token = base::UnguessableToken::Create();
    SurfaceId newest;
    for (int i = 0; i < kMarked; ++i) {
      newest = Create(extra_sink_, next_extra_child_++, token);
      manager_.MarkSurfaceForDestruction(newest);
    }
    manager_.DropTemporaryReference(newest);
  }

  SurfaceManager& manager() { return manager_; }

 private:
  SurfaceId Create(const FrameSinkId& sink, uint32_t child, const base::UnguessableToken& token) {
    const SurfaceId id(sink, LocalSurfaceId(1, child, token));
    manager_.CreateSurface(client_.GetWeakPtr(), SurfaceInfo(id, 1.f, kSize));
    return id;
  }

  NullSurfaceClient client_;
  SurfaceManager manager_{nullptr, kDefaultActivationDeadlineInFrames};
  std::vector<SurfaceId> live_;
  const FrameSinkId extra_sink_;
  uint32_t next_extra_child_ = 1;
};

void BM_CollectKeepsLiveMarkedSurfaces(benchmark::State& state) {
  SurfaceGraph graph(static_cast<int>(state.range(0)));
  graph.MarkLiveSurfaces();
  for (auto _ : state) graph.manager().GarbageCollectSurfaces();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollectKeepsLiveMarkedSurfaces)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

void BM_CollectDestroysDeadMarkedSurfaces(benchmark::State& state) {
  SurfaceGraph graph(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    graph.MakeDeadSurfaces();
    state.ResumeTiming();
    graph.manager().GarbageCollectSurfaces();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollectDestroysDeadMarkedSurfaces)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

void BM_CollectWithNothingMarked(benchmark::State& state) {
  SurfaceGraph graph(10'000);
  for (auto _ : state) graph.manager().GarbageCollectSurfaces();
}
BENCHMARK(BM_CollectWithNothingMarked);

}  // namespace
}  // namespace loom
