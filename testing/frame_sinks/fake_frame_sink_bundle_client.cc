/*
 * Flushes are kept whole as structs, while the two messages that name a single sink become short
 * strings on one list. The order among flushes and among direct messages survives, but not the
 * order between the two.
 */
#include "testing/frame_sinks/fake_frame_sink_bundle_client.h"

#include <string>
#include <utility>

namespace loom {

FakeFrameSinkBundleClient::FakeFrameSinkBundleClient() = default;
FakeFrameSinkBundleClient::~FakeFrameSinkBundleClient() = default;

void FakeFrameSinkBundleClient::Clear() {
  flushes_.clear();
  direct_messages_.clear();
}

void FakeFrameSinkBundleClient::FlushNotifications(
    std::vector<wire::BundledReturnedResources> acks,
    std::vector<wire::BeginFrameInfo> begin_frames,
    std::vector<wire::BundledReturnedResources> reclaimed_resources) {
  // One entry per message even if all three lists are empty, so the size counts flushes.
  flushes_.push_back({std::move(acks), std::move(begin_frames), std::move(reclaimed_resources)});
}

void FakeFrameSinkBundleClient::OnBeginFrameSourcePausedChanged(uint32_t sink_id, bool paused) {
  std::string message = "paused ";
  message += std::to_string(sink_id);
  // Sink 7 pausing reads "paused 7 1", and resuming "paused 7 0".
  message += paused ? " 1" : " 0";
  direct_messages_.push_back(std::move(message));
}

void FakeFrameSinkBundleClient::OnCompositorFrameTransitionDirectiveProcessed(
    uint32_t sink_id, uint32_t sequence_id) {
  std::string message = "directive ";
  message += std::to_string(sink_id);
  message += ' ';
  message += std::to_string(sequence_id);
  direct_messages_.push_back(std::move(message));
}

}  // namespace loom
