#ifndef LOOM_SERVICE_HIT_TEST_HIT_TEST_TEST_SUPPORT_H_
#define LOOM_SERVICE_HIT_TEST_HIT_TEST_TEST_SUPPORT_H_

// Test-only helpers for the hit-test unit tests and benchmark: live surfaces whose frames
// activate at once, a display's record of what it aggregated, and a recording delegate.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "loom/service/hit_test/hit_test_aggregator_delegate.h"
#include "loom/service/hit_test/hit_test_manager.h"
#include "loom/service/hit_test/latest_local_surface_id_lookup_delegate.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/check.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/hit_test/aggregated_hit_test_region.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/transform.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/surfaces/fake_surface_client.h"

namespace loom::test {

// Frame sinks with one surface each, a hit-test store observing them, and the display's
// record of which surface of each sink it aggregated last.
class HitTestSurfaces : public LatestLocalSurfaceIdLookupDelegate {
 public:
  HitTestSurfaces()
      : surface_manager_(nullptr, std::nullopt, nullptr), hit_test_manager_(&surface_manager_) {
    surface_manager_.AddObserver(&hit_test_manager_);
  }
  HitTestSurfaces(const HitTestSurfaces&) = delete;
  HitTestSurfaces& operator=(const HitTestSurfaces&) = delete;
  ~HitTestSurfaces() override { surface_manager_.RemoveObserver(&hit_test_manager_); }

  SurfaceManager& surface_manager() { return surface_manager_; }
  HitTestManager& hit_test_manager() { return hit_test_manager_; }

  // A new surface of `frame_sink_id`, which the display now counts as aggregated.
  SurfaceId CreateSurface(const FrameSinkId& frame_sink_id) {
    const SurfaceId id(frame_sink_id, LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
    Surface* surface =
        surface_manager_.CreateSurface(client_.GetWeakPtr(), SurfaceInfo(id, 1.0f, kSize)).surface;
    CHECK(surface);
    aggregated_[frame_sink_id] = id.local_surface_id();
    return id;
  }

  // The current surface of `frame_sink_id`, created on first use.
  SurfaceId SurfaceOf(const FrameSinkId& frame_sink_id) {
    auto it = aggregated_.find(frame_sink_id);
    if (it != aggregated_.end()) return SurfaceId(frame_sink_id, it->second);
    return CreateSurface(frame_sink_id);
  }

  // Submits a frame to the sink's surface the way a frame sink does: hit-test data first,
  // then the frame, which activates at once. Returns the frame's index.
  uint64_t SubmitFrame(const FrameSinkId& frame_sink_id, std::optional<HitTestRegionList> list,
                       int64_t trace_id = -1) {
    const SurfaceId id = SurfaceOf(frame_sink_id);
    const uint64_t frame_index = next_frame_index_++;
    hit_test_manager_.SubmitHitTestRegionList(id, frame_index, std::move(list));
    ActivateFrame(id, frame_index, trace_id);
    return frame_index;
  }

  // Queues a frame with that index, bypassing the hit-test store.
  void ActivateFrame(const SurfaceId& id, uint64_t frame_index, int64_t trace_id = -1) {
    Surface* surface = surface_manager_.GetSurfaceForId(id);
    CHECK(surface);
    CHECK(surface->QueueFrame(MakeFrame(trace_id), frame_index, base::ScopedClosureRunner()) ==
          Surface::QueueFrameResult::kAcceptedActive);
  }

  // Indices above any that SubmitFrame used so far.
  uint64_t TakeFrameIndex() { return next_frame_index_++; }

  void ForgetAggregated(const FrameSinkId& frame_sink_id) { aggregated_.erase(frame_sink_id); }
  // Makes `id` the surface of its sink that the display aggregated last.
  void SetAggregated(const SurfaceId& id) {
    aggregated_[id.frame_sink_id()] = id.local_surface_id();
  }

  LocalSurfaceId GetSurfaceAtAggregation(const FrameSinkId& frame_sink_id) const override {
    auto it = aggregated_.find(frame_sink_id);
    return it == aggregated_.end() ? LocalSurfaceId() : it->second;
  }

 private:
  static constexpr gfx::Size kSize{100, 100};

  static CompositorFrame MakeFrame(int64_t trace_id) {
    return CompositorFrameBuilder(kSize)
        .SetBeginFrameAck(BeginFrameAck(BeginFrameArgs::kManualSourceId,
                                        BeginFrameArgs::kStartingFrameNumber,
                                        /*has_damage=*/true, trace_id))
        .Build();
  }

  FakeSurfaceClient client_;
  SurfaceManager surface_manager_;
  HitTestManager hit_test_manager_;
  std::map<FrameSinkId, LocalSurfaceId> aggregated_;
  uint64_t next_frame_index_ = 2;
};

// Remembers every array it receives.
class RecordingHitTestAggregatorDelegate : public HitTestAggregatorDelegate {
 public:
  struct Update {
    FrameSinkId root_frame_sink_id;
    std::vector<AggregatedHitTestRegion> regions;
  };

  void OnAggregatedHitTestRegionListUpdated(
      const FrameSinkId& root_frame_sink_id,
      const std::vector<AggregatedHitTestRegion>& regions) override {
    updates_.push_back({root_frame_sink_id, regions});
  }

  const std::vector<Update>& updates() const { return updates_; }
  const std::vector<AggregatedHitTestRegion>& last_regions() const {
    CHECK(!updates_.empty());
    return updates_.back().regions;
  }

 private:
  std::vector<Update> updates_;
};

}  // namespace loom::test

#endif  // LOOM_SERVICE_HIT_TEST_HIT_TEST_TEST_SUPPORT_H_
