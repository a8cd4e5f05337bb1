/*
 * Each message leaves two records: its name on a list shared by all kinds, and its payload on a
 * list of that kind alone. Begin frame, ack, begin frame gives three names but two begin frames
 * and one ack, so a position in one list is no index into another. Nothing is answered or passed
 * on.
 */
#include "testing/frame_sinks/fake_compositor_frame_sink_client.h"

#include <utility>

namespace loom {

FakeCompositorFrameSinkClient::FakeCompositorFrameSinkClient() = default;
FakeCompositorFrameSinkClient::~FakeCompositorFrameSinkClient() = default;

// Empties the names and the payloads together, so that counts taken afterwards still agree.
void FakeCompositorFrameSinkClient::Clear() {
  calls_.clear();
  acks_.clear();
  returns_.clear();
  begin_frames_.clear();
  paused_changes_.clear();
  finished_directives_.clear();
}

void FakeCompositorFrameSinkClient::DidReceiveCompositorFrameAck(
    std::vector<ReturnedResource> resources) {
  calls_.push_back("DidReceiveCompositorFrameAck");
  acks_.push_back(std::move(resources));
}

void FakeCompositorFrameSinkClient::OnBeginFrame(BeginFrameArgs args,
                                                 std::map<uint32_t, FrameTimingDetails> details) {
  calls_.push_back("OnBeginFrame");
  // The clock is read on arrival, apart from any time the args carry.
  begin_frames_.push_back({args, std::move(details), base::TimeTicks::Now()});
}

void FakeCompositorFrameSinkClient::OnBeginFrameSourcePausedChanged(bool paused) {
  calls_.push_back("OnBeginFrameSourcePausedChanged");
  paused_changes_.push_back(paused);
}

void FakeCompositorFrameSinkClient::ReturnResources(std::vector<ReturnedResource> resources) {
  calls_.push_back("ReturnResources");
  returns_.push_back(std::move(resources));
}

void FakeCompositorFrameSinkClient::OnCompositorFrameTransitionDirectiveProcessed(
    uint32_t sequence_id) {
  calls_.push_back("OnCompositorFrameTransitionDirectiveProcessed");
  finished_directives_.push_back(sequence_id);
}

}  // namespace loom
