/*
 * Each report is appended to a list of its own kind, with no shared list to give the order between
 * kinds.
 */
#include "testing/frame_sinks/fake_frame_sink_manager_client.h"

#include <utility>

namespace loom {

FakeFrameSinkManagerClient::FakeFrameSinkManagerClient() = default;
FakeFrameSinkManagerClient::~FakeFrameSinkManagerClient() = default;

void FakeFrameSinkManagerClient::OnFirstSurfaceActivation(SurfaceInfo surface_info) {
  first_activations_.push_back(surface_info);
}

void FakeFrameSinkManagerClient::OnAggregatedHitTestRegionListUpdated(
    FrameSinkId frame_sink_id, std::vector<AggregatedHitTestRegion> hit_test_data) {
  // The regions are moved in, and an update with none still adds an entry.
  hit_test_updates_.push_back({frame_sink_id, std::move(hit_test_data)});
}

void FakeFrameSinkManagerClient::OnFrameTokenChanged(FrameSinkId frame_sink_id,
                                                     uint32_t frame_token,
                                                     base::TimeTicks activation_time) {
  // Repeated tokens are kept, not merged, so the list shows every report.
  frame_tokens_.push_back({frame_sink_id, frame_token, activation_time});
}

}  // namespace loom
