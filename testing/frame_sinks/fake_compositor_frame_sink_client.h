#ifndef TESTING_FRAME_SINKS_FAKE_COMPOSITOR_FRAME_SINK_CLIENT_H_
#define TESTING_FRAME_SINKS_FAKE_COMPOSITOR_FRAME_SINK_CLIENT_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/time/time.h"

namespace loom {

// The client end of a frame sink, recording what it is sent. `calls()` names every message in
// order, so tests can check the order across kinds.
class FakeCompositorFrameSinkClient : public wire::CompositorFrameSinkClient {
 public:
  struct BeginFrame {
    BeginFrameArgs args;
    std::map<uint32_t, FrameTimingDetails> details;
    // When the client was told.
    base::TimeTicks received;
  };

  FakeCompositorFrameSinkClient();
  FakeCompositorFrameSinkClient(const FakeCompositorFrameSinkClient&) = delete;
  FakeCompositorFrameSinkClient& operator=(const FakeCompositorFrameSinkClient&) = delete;
  ~FakeCompositorFrameSinkClient() override;

  const std::vector<std::string>& calls() const { return calls_; }
  // The resources of each acknowledgement, one entry per ack.
  const std::vector<std::vector<ReturnedResource>>& acks() const { return acks_; }
  // The resources of each ReturnResources message, one entry per message.
  const std::vector<std::vector<ReturnedResource>>& returns() const { return returns_; }
  const std::vector<BeginFrame>& begin_frames() const { return begin_frames_; }
  const std::vector<bool>& paused_changes() const { return paused_changes_; }
  const std::vector<uint32_t>& finished_directives() const { return finished_directives_; }
  void Clear();

  // wire::CompositorFrameSinkClient:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override;
  void OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) override;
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

#endif  // TESTING_FRAME_SINKS_FAKE_COMPOSITOR_FRAME_SINK_CLIENT_H_
