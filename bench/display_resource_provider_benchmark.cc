// Cost of the display resource provider per frame and resource: 10 children each import 100
// resources, every resource is locked and unlocked once, and the declaration after the frame
// returns them all, inside the batching scope that a display holds around a draw. Resources
// are built once outside the timed part. The counters report the time and the heap
// allocations per resource once the provider is warm; the time is wall-clock time, run it pinned.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "bench/heap_allocation_counter.h"
#include "loom/service/display/resources/display_resource_provider.h"
#include "loom/service/display/resources/display_resource_provider_null.h"
#include "platform/base/bind.h"

namespace loom {
namespace {

constexpr int kChildren = 10;
constexpr int kResourcesPerChild = 100;
constexpr int kResourcesPerFrame = kChildren * kResourcesPerChild;

void DropReturns(int* returned, std::vector<ReturnedResource> resources) {
  *returned += static_cast<int>(resources.size());
}

class Frames {
 public:
  Frames() {
    for (int c = 0; c < kChildren; ++c) {
      children_.push_back(provider_.CreateChild(base::BindRepeating(&DropReturns, &returned_), {}));
      std::vector<TransferableResource>& resources = resources_.emplace_back();
      for (int r = 1; r <= kResourcesPerChild; ++r) {
        TransferableResource resource;
        resource.id = ResourceId::FromUnsafeValue(r);
        resource.size = gfx::Size(256, 256);
        resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
        resources.push_back(resource);
      }
    }
    locks_.reserve(kResourcesPerFrame);
  }

  // Returns how many resources went back.
  int DrawFrame() {
    returned_ = 0;
    DisplayResourceProvider::ScopedBatchReturnResources batch(&provider_, true);
    for (int c = 0; c < kChildren; ++c) provider_.ReceiveFromChild(children_[c], resources_[c]);
    for (int c = 0; c < kChildren; ++c) {
      for (const auto& [client_id, local_id] : provider_.GetChildToParentMap(children_[c]))
        locks_.emplace_back(&provider_, local_id);
    }
    locks_.clear();
    for (int c = 0; c < kChildren; ++c) provider_.DeclareUsedResourcesFromChild(children_[c], {});
    return returned_;
  }

  int returned() const { return returned_; }

 private:
  DisplayResourceProviderNull provider_;
  std::vector<int> children_;
  std::vector<std::vector<TransferableResource>> resources_;
  std::vector<DisplayResourceProvider::ScopedReadLockSharedImage> locks_;
  int returned_ = 0;
};

void BM_ImportLockUnlockReturn(benchmark::State& state) {
  Frames frames;
  // Warm: the tables and the spare resources reach their steady size.
  for (int i = 0; i < 3; ++i) frames.DrawFrame();

  const uint64_t allocations_before = bench::HeapAllocations();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frames.DrawFrame();
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  // The batch closes inside DrawFrame, so everything went back in each frame.
  if (frames.returned() != kResourcesPerFrame) state.SkipWithError("not everything went back");
  const double resources = static_cast<double>(state.iterations()) * kResourcesPerFrame;
  state.SetItemsProcessed(static_cast<int64_t>(resources));
  state.counters["ns_per_resource"] = elapsed.count() / resources;
  state.counters["allocs_per_resource"] =
      static_cast<double>(bench::HeapAllocations() - allocations_before) / resources;
}
BENCHMARK(BM_ImportLockUnlockReturn)->UseRealTime();

}  // namespace
}  // namespace loom
