#ifndef TESTING_FRAME_SINKS_TEST_FRAME_SINK_CLIENT_H_
#define TESTING_FRAME_SINKS_TEST_FRAME_SINK_CLIENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/gfx/geometry/size.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/frame_sinks/fake_compositor_frame_sink_client.h"

namespace loom {

// A client of one compositor frame sink over real pipes: the remote that drives the sink, and
// a recording client end. Lives on one sequence.
class TestFrameSinkClient {
 public:
  struct Disconnect {
    uint32_t reason;
    std::string description;
  };

  TestFrameSinkClient();
  TestFrameSinkClient(const TestFrameSinkClient&) = delete;
  TestFrameSinkClient& operator=(const TestFrameSinkClient&) = delete;
  ~TestFrameSinkClient();

  // The two endpoints to create the sink with; each is made once.
  weft::PendingReceiver<wire::CompositorFrameSink> BindSinkReceiver();
  weft::PendingRemote<wire::CompositorFrameSinkClient> BindClientRemote();

  weft::Remote<wire::CompositorFrameSink>& sink() { return sink_; }
  FakeCompositorFrameSinkClient& client() { return client_; }
  // Set once the sink's pipe has closed.
  const std::optional<Disconnect>& disconnect() const { return disconnect_; }

 private:
  weft::Remote<wire::CompositorFrameSink> sink_;
  FakeCompositorFrameSinkClient client_;
  weft::Receiver<wire::CompositorFrameSinkClient> client_receiver_{&client_};
  std::optional<Disconnect> disconnect_;
};

// A frame of `size` that activates at once, lending resources with `resource_ids`.
CompositorFrame MakeTestFrame(const gfx::Size& size, uint32_t frame_token,
                              const std::vector<uint32_t>& resource_ids = {});
// The same with enough quads that its message is read off the compositor thread.
CompositorFrame MakeLargeTestFrame(const gfx::Size& size, uint32_t frame_token,
                                   const std::vector<uint32_t>& resource_ids = {});

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_TEST_FRAME_SINK_CLIENT_H_
