/*
 * Keeps batched notifications apart from messages about one sink, so a test can tell which way a
 * notice came. The overrides fill two lists, which the accessors lend out by reference and which
 * grow until cleared. A later message may move the elements, so copy an entry to hold it across
 * further traffic.
 */
#ifndef TESTING_FRAME_SINKS_FAKE_FRAME_SINK_BUNDLE_CLIENT_H_
#define TESTING_FRAME_SINKS_FAKE_FRAME_SINK_BUNDLE_CLIENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "loom/public/wire/frame_sink_bundle.weft.h"

namespace loom {

// The client end of a frame-sink bundle, recording every message it is sent.
class FakeFrameSinkBundleClient : public wire::FrameSinkBundleClient {
 public:
  // One FlushNotifications message, its three lists side by side in the order of the arguments;
  // the braces that build it rely on that order.
  struct Flush {
    std::vector<wire::BundledReturnedResources> acks;
    std::vector<wire::BeginFrameInfo> begin_frames;
    std::vector<wire::BundledReturnedResources> reclaimed_resources;
  };

  FakeFrameSinkBundleClient();
  FakeFrameSinkBundleClient(const FakeFrameSinkBundleClient&) = delete;
  FakeFrameSinkBundleClient& operator=(const FakeFrameSinkBundleClient&) = delete;
  ~FakeFrameSinkBundleClient() override;

  const std::vector<Flush>& flushes() const { return flushes_; }
  // The direct messages, as "paused <sink> <0|1>" and "directive <sink> <sequence id>".
  const std::vector<std::string>& direct_messages() const { return direct_messages_; }
  // Empties both lists, so that a test can count from here on.
  void Clear();

  // wire::FrameSinkBundleClient:
  void FlushNotifications(std::vector<wire::BundledReturnedResources> acks,
                          std::vector<wire::BeginFrameInfo> begin_frames,
                          std::vector<wire::BundledReturnedResources> reclaimed_resources) override;
  void OnBeginFrameSourcePausedChanged(uint32_t sink_id, bool paused) override;
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sink_id,
                                                     uint32_t sequence_id) override;

 private:
  std::vector<Flush> flushes_;
  std::vector<std::string> direct_messages_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_FAKE_FRAME_SINK_BUNDLE_CLIENT_H_
