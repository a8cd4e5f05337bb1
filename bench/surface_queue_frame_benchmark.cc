// Cost of queueing a frame into a surface and activating it: 1,000 surfaces in 100 allocation
// groups, each surface queueing one frame per round. Frames are built outside the timed part,
// so the figure is QueueFrame plus activation (and, where there are dependencies, the
// allocation-group and reference bookkeeping), without the client's frame construction.
// The "allocs_per_frame" counter is the number of heap allocations one QueueFrame makes, with
// everything it sets off.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "bench/heap_allocation_counter.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

constexpr int kGroups = 100;
constexpr int kSurfacesPerGroup = 10;
constexpr gfx::Size kSize(256, 256);

enum class Dependencies {
  // The frame activates at once.
  kNone,
  // The frame depends on and shows the newest surface of the next group, which is active:
  // it activates at once, after the group and reference bookkeeping.
  kSatisfied,
  // The frame waits for a surface that does not exist yet and activates by its deadline.
  kPendingUntilDeadline,
};

class SurfaceSet {
 public:
  SurfaceSet() {
    for (int group = 0; group < kGroups; ++group) {
      const FrameSinkId sink(group + 1, 1);
      const base::UnguessableToken token = base::UnguessableToken::Create();
      for (int child = 1; child <= kSurfacesPerGroup; ++child) {
        const SurfaceId id(sink, LocalSurfaceId(1, child, token));
        Surface* surface =
            manager_.CreateSurface(client_.GetWeakPtr(), SurfaceInfo(id, 1.f, kSize)).surface;
        std::ignore =
            surface->QueueFrame(MakeFrame({}, {}), next_index_++, base::ScopedClosureRunner());
        surfaces_.push_back(surface);
      }
      newest_.push_back(surfaces_.back()->surface_id());
      missing_.push_back(SurfaceId(FrameSinkId(kGroups + group + 1, 1),
                                   LocalSurfaceId(1, 1, base::UnguessableToken::Create())));
    }
  }

  std::vector<CompositorFrame> MakeRound(Dependencies dependencies) {
    std::vector<CompositorFrame> frames;
    frames.reserve(surfaces_.size());
    for (size_t i = 0; i < surfaces_.size(); ++i) {
      const size_t next_group = (i / kSurfacesPerGroup + 1) % kGroups;
      switch (dependencies) {
        case Dependencies::kNone:
          frames.push_back(MakeFrame({}, {}));
          break;
        case Dependencies::kSatisfied:
          frames.push_back(MakeFrame({newest_[next_group]}, {SurfaceRange(newest_[next_group])}));
          break;
        case Dependencies::kPendingUntilDeadline:
          frames.push_back(MakeFrame({missing_[next_group]}, {}));
          break;
      }
    }
    return frames;
  }

  // Leaves the moved-from frames in `frames`, for the caller to free outside the timed part.
  void QueueRound(std::vector<CompositorFrame>& frames, Dependencies dependencies) {
    for (size_t i = 0; i < surfaces_.size(); ++i) {
      Surface* surface = surfaces_[i];
      Surface::QueueFrameResult result =
          surface->QueueFrame(std::move(frames[i]), next_index_++, base::ScopedClosureRunner());
      if (dependencies == Dependencies::kPendingUntilDeadline)
        surface->ActivatePendingFrameForDeadline();
      benchmark::DoNotOptimize(result);
    }
  }

 private:
  static CompositorFrame MakeFrame(std::vector<SurfaceId> dependencies,
                                   std::vector<SurfaceRange> referenced_surfaces) {
    return CompositorFrameBuilder(kSize)
        .SetActivationDependencies(std::move(dependencies))
        .SetReferencedSurfaces(std::move(referenced_surfaces))
        .SetDeadline(FrameDeadline(base::TimeTicks::Now(), kDefaultActivationDeadlineInFrames,
                                   BeginFrameArgs::DefaultInterval(), true))
        .Build();
  }

  NullSurfaceClient client_;
  SurfaceManager manager_{nullptr, kDefaultActivationDeadlineInFrames, nullptr};
  std::vector<Surface*> surfaces_;
  std::vector<SurfaceId> newest_;
  std::vector<SurfaceId> missing_;
  uint64_t next_index_ = 2;
};

void BM_QueueFrame(benchmark::State& state, Dependencies dependencies) {
  SurfaceSet surfaces;
  // One round first, so that storage the surfaces reuse has grown to its size.
  std::vector<CompositorFrame> round = surfaces.MakeRound(dependencies);
  surfaces.QueueRound(round, dependencies);
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    round = surfaces.MakeRound(dependencies);
    state.ResumeTiming();
    const uint64_t before = bench::HeapAllocations();
    surfaces.QueueRound(round, dependencies);
    allocations += bench::HeapAllocations() - before;
  }
  const int64_t frames = state.iterations() * kGroups * kSurfacesPerGroup;
  state.SetItemsProcessed(frames);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK_CAPTURE(BM_QueueFrame, NoDependencies, Dependencies::kNone);
BENCHMARK_CAPTURE(BM_QueueFrame, SatisfiedDependency, Dependencies::kSatisfied);
BENCHMARK_CAPTURE(BM_QueueFrame, PendingUntilDeadline, Dependencies::kPendingUntilDeadline);

}  // namespace
}  // namespace loom
