#ifndef TESTING_FRAME_SINKS_FAKE_FRAME_SINK_SUPPORT_CLIENT_H_
#define TESTING_FRAME_SINKS_FAKE_FRAME_SINK_SUPPORT_CLIENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "loom/service/frame_sinks/frame_sink_support_client.h"

namespace loom {

// The client end of a frame sink, recording what it is sent. `calls()` names every message in
// order, so tests can check the order across kinds.
class FakeFrameSinkSupportClient : public FrameSinkSupportClient {
 public:
  struct BeginFrame {
    BeginFrameArgs args;
    base::flat_map<uint32_t, FrameTimingDetails> details;
  };

  FakeFrameSinkSupportClient();
  FakeFrameSinkSupportClient(const FakeFrameSinkSupportClient&) = delete;
  FakeFrameSinkSupportClient& operator=(const FakeFrameSinkSupportClient&) = delete;
  ~FakeFrameSinkSupportClient() override;

  const std::vector<std::string>& calls() const { return calls_; }
  // The resources of each acknowledgement, one entry per ack.
  const std::vector<std::vector<ReturnedResource>>& acks() const { return acks_; }
  // The resources of each ReturnResources message, one entry per message.
  const std::vector<std::vector<ReturnedResource>>& returns() const { return returns_; }
  const std::vector<BeginFrame>& begin_frames() const { return begin_frames_; }
  const std::vector<bool>& paused_changes() const { return paused_changes_; }
  const std::vector<uint32_t>& finished_directives() const { return finished_directives_; }
  void Clear();

  // FrameSinkSupportClient:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override;
  void OnBeginFrame(BeginFrameArgs args,
                    base::flat_map<uint32_t, FrameTimingDetails> details) override;
  void OnBeginFrameSourcePausedChanged(bool paused) override;
  void ReturnResources(std::vector<ReturnedResource> resources) override;
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) override;

 private:
  std::vector<std::string> calls_;
  std::vector<std::vector<ReturnedResource>> acks_;
  std::vector<std::vector<ReturnedResource>> returns_;
  std::vector<BeginFrame> begin_frames_;
  std::vector<bool> paused_changes_;
  std::vector<uint32_t> finished_directives_;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_FAKE_FRAME_SINK_SUPPORT_CLIENT_H_
