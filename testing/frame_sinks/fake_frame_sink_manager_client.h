/*
 * Three kinds of report each fill a list, read through const accessors. There is no way to clear
 * them: entries add up for the object's life, so a test that looks at one stretch must note the
 * sizes before it.
 */
#ifndef TESTING_FRAME_SINKS_FAKE_FRAME_SINK_MANAGER_CLIENT_H_
#define TESTING_FRAME_SINKS_FAKE_FRAME_SINK_MANAGER_CLIENT_H_

#include <cstdint>
#include <vector>

#include "loom/privileged/wire/frame_sink_manager.weft.h"

namespace loom {

// The browser's end of the frame-sink manager's reports, recording what it is sent.
class FakeFrameSinkManagerClient : public wire::FrameSinkManagerClient {
 public:
  // One hit-test report: the sink it names and the whole region list sent for it. A later report
  // for the same sink adds another entry and leaves this one as it was.
  struct HitTestUpdate {
    FrameSinkId frame_sink_id;
    std::vector<AggregatedHitTestRegion> regions;
  };
  // One token report, its fields in the order of the message's arguments, which the aggregate
  // initialization depends on.
  struct FrameToken {
    FrameSinkId frame_sink_id;
    uint32_t frame_token;
    base::TimeTicks activation_time;
  };

  FakeFrameSinkManagerClient();
  FakeFrameSinkManagerClient(const FakeFrameSinkManagerClient&) = delete;
  FakeFrameSinkManagerClient& operator=(const FakeFrameSinkManagerClient&) = delete;
  ~FakeFrameSinkManagerClient() override;

  const std::vector<SurfaceInfo>& first_activations() const { return first_activations_; }
  const std::vector<HitTestUpdate>& hit_test_updates() const { return hit_test_updates_; }
  const std::vector<FrameToken>& frame_tokens() const { return frame_tokens_; }

  // wire::FrameSinkManagerClient:
  void OnFirstSurfaceActivation(SurfaceInfo surface_info) override;
  void OnAggregatedHitTestRegionListUpdated(
      FrameSinkId frame_sink_id, std::vector<AggregatedHitTestRegion> hit_test_data) override;
  void OnFrameTokenChanged(FrameSinkId frame_sink_id, uint32_t frame_token,
                           base::TimeTicks activation_time) override;

 private:
  std::vector<SurfaceInfo> first_activations_;
  std::vector<HitTestUpdate> hit_test_updates_;
  std::vector<FrameToken> frame_tokens_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_FAKE_FRAME_SINK_MANAGER_CLIENT_H_
