/*
 * Every call appends its name to a common list and its argument to the list for its kind, and does
 * nothing else. The two are joined by counting: the second "ReturnResources" among the names
 * belongs to the second entry of the returns. A new override must append to both for that to hold.
 */
#include "testing/frame_sinks/fake_frame_sink_support_client.h"

#include <utility>

namespace loom {

FakeFrameSinkSupportClient::FakeFrameSinkSupportClient() = default;
FakeFrameSinkSupportClient::~FakeFrameSinkSupportClient() = default;

// All six lists go at once; clearing only some would break the match between names and payloads.
void FakeFrameSinkSupportClient::Clear() {
  calls_.clear();
  acks_.clear();
  returns_.clear();
  begin_frames_.clear();
  paused_changes_.clear();
  finished_directives_.clear();
}

void FakeFrameSinkSupportClient::DidReceiveCompositorFrameAck(
    std::vector<ReturnedResource> resources) {
  calls_.push_back("DidReceiveCompositorFrameAck");
  acks_.push_back(std::move(resources));
}

void FakeFrameSinkSupportClient::OnBeginFrame(
    BeginFrameArgs args, base::flat_map<uint32_t, FrameTimingDetails> details) {
  calls_.push_back("OnBeginFrame");
  // Only what the message carried is kept, with no time of arrival.
  begin_frames_.push_back({args, std::move(details)});
}

void FakeFrameSinkSupportClient::OnBeginFrameSourcePausedChanged(bool paused) {
  calls_.push_back("OnBeginFrameSourcePausedChanged");
  paused_changes_.push_back(paused);
}

void FakeFrameSinkSupportClient::ReturnResources(std::vector<ReturnedResource> resources) {
  calls_.push_back("ReturnResources");
  returns_.push_back(std::move(resources));
}

void FakeFrameSinkSupportClient::OnCompositorFrameTransitionDirectiveProcessed(
    uint32_t sequence_id) {
  calls_.push_back("OnCompositorFrameTransitionDirectiveProcessed");
  finished_directives_.push_back(sequence_id);
}

}  // namespace loom
