// Cost of a surface garbage collection, and of creating surfaces. Live surfaces form a binary
// tree of references under the root, one frame sink each; 100 surfaces are marked for
// destruction, either inside the tree (live, so they stay) or outside it (dead, so each
// collection destroys them and they are made again outside the timed part). A collection walks
// the whole live graph, so each case reports live surfaces per second: a rate that falls as
// the graph grows shows a cost per surface that grows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/surfaces/surface_reference.h"
#include "platform/base/check.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/frame_deadline.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

constexpr int kMarked = 100;
constexpr gfx::Size kSize(64, 64);

class SurfaceGraph {
 public:
  // Surfaces of new frame sinks, each with an embed token of its own.
  static void CreateSurfaces(SurfaceManager& manager, NullSurfaceClient& client, int count,
                             std::vector<SurfaceId>* ids) {
    for (int i = 0; i < count; ++i) {
      const SurfaceId id(FrameSinkId(static_cast<uint32_t>(i + 1), 1),
                         LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
      CHECK(manager.CreateSurface(client.GetWeakPtr(), SurfaceInfo(id, 1.f, kSize)).surface);
      ids->push_back(id);
    }
  }

  explicit SurfaceGraph(int live_surfaces) : extra_sink_(live_surfaces + 1, 1) {
    CreateSurfaces(manager_, client_, live_surfaces, &live_);
    std::vector<SurfaceReference> references;
    for (size_t i = 0; i < live_.size(); ++i) {
      const SurfaceId& parent = i == 0 ? manager_.GetRootSurfaceId() : live_[(i - 1) / 2];
      references.emplace_back(parent, live_[i]);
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
      newest = SurfaceId(extra_sink_, LocalSurfaceId(1, next_extra_child_++, token));
      CHECK(manager_.CreateSurface(client_.GetWeakPtr(), SurfaceInfo(newest, 1.f, kSize)).surface);
      manager_.MarkSurfaceForDestruction(newest);
    }
    manager_.DropTemporaryReference(newest);
  }

  SurfaceManager& manager() { return manager_; }

 private:
  NullSurfaceClient client_;
  SurfaceManager manager_{nullptr, kDefaultActivationDeadlineInFrames, nullptr};
  std::vector<SurfaceId> live_;
  const FrameSinkId extra_sink_;
  uint32_t next_extra_child_ = 1;
};

void BM_CollectKeepsLiveMarkedSurfaces(benchmark::State& state) {
  SurfaceGraph graph(static_cast<int>(state.range(0)));
  graph.MarkLiveSurfaces();
  for (auto _ : state) graph.manager().GarbageCollectSurfaces();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectKeepsLiveMarkedSurfaces)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);

void BM_CollectDestroysDeadMarkedSurfaces(benchmark::State& state) {
  SurfaceGraph graph(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    graph.MakeDeadSurfaces();
    state.ResumeTiming();
    graph.manager().GarbageCollectSurfaces();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectDestroysDeadMarkedSurfaces)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);

// Creating surfaces, each with a new embed token and so a new allocation group, in an empty
// manager; the manager goes outside the timed part.
void BM_CreateSurfacesWithNewEmbedTokens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    NullSurfaceClient client;
    auto manager =
        std::make_unique<SurfaceManager>(nullptr, kDefaultActivationDeadlineInFrames, nullptr);
    std::vector<SurfaceId> ids;
    ids.reserve(static_cast<size_t>(count));
    state.ResumeTiming();
    SurfaceGraph::CreateSurfaces(*manager, client, count, &ids);
    state.PauseTiming();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateSurfacesWithNewEmbedTokens)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// Nothing marked: the collection returns before looking at any surface, whatever the graph.
void BM_CollectWithNothingMarked(benchmark::State& state) {
  SurfaceManager manager(nullptr, kDefaultActivationDeadlineInFrames, nullptr);
  for (auto _ : state) manager.GarbageCollectSurfaces();
}
BENCHMARK(BM_CollectWithNothingMarked);

}  // namespace
}  // namespace loom
