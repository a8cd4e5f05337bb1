/*
 * Drives one client through real pipes, with a sink that records frames and a remote that plays
 * the service. The test body runs on the main thread, while creation, sends and destruction of the
 * pair are run on the client's thread through RunOn. Messages arrive as later tasks, so the tests
 * either wait for the sink's event or run one more task before they look. Both tests take the
 * recorded frames out at the end, as the pair is torn down.
 */
#include "tools/demo/demo_client.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/simple_test_tick_clock.h"
#include "platform/base/threading/thread.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/frame_sinks/submit_only_sink.h"
#include "tools/demo/client_progress.h"
#include "tools/demo/demo_task.h"

namespace loom::demo {
namespace {

// Keeps every frame the client submits, and tells when one arrives.
class FrameKeepingSink : public SubmitOnlySink {
 public:
  // Callable only on an rvalue, because it empties the sink; End() does this just before the sink
  // is destroyed.
  std::vector<CompositorFrame> TakeFrames() && { return std::move(frames_); }
  base::WaitableEvent& arrived() { return arrived_; }

  void SubmitCompositorFrame(LocalSurfaceId, CompositorFrame frame,
                             std::optional<HitTestRegionList>, uint64_t) override {
    // Stored before the signal, so a thread woken by the event finds the frame already counted.
    frames_.push_back(std::move(frame));
    arrived_.Signal();
  }

 private:
  std::vector<CompositorFrame> frames_;
  // Automatic reset lets one successful wait use up one signal, so a loop that waits once per
  // round needs a new frame in each round.
  base::WaitableEvent arrived_{base::WaitableEvent::ResetPolicy::kAutomatic};
};

// A client and the sink it submits to, talking over pipes on the thread they live on.
struct ClientAndSink {
  ClientAndSink(int frames, const SurfaceId& surface_id, ClientProgress* progress)
      : client(/*index=*/0, surface_id, gfx::Size(240, 160), /*embedded=*/std::nullopt, frames,
               /*transition=*/false, /*gpu=*/nullptr, /*drain_gate=*/nullptr, progress) {
    // Each direction gets its own pipe: the client receives the sink's remote and its own
    // receiver, while this struct keeps the opposite ends. They are bound in the constructor, so
    // it has to run on the thread that will deliver the messages.
    weft::PendingRemote<wire::CompositorFrameSink> sink_remote;
    sink_receiver.Bind(sink_remote.InitWithNewPipeAndPassReceiver());
    client.Start(std::move(sink_remote), client_remote.BindNewPipeAndPassReceiver());
  }

  static void Create(int frames, ClientProgress* progress, std::unique_ptr<ClientAndSink>* pair) {
    *pair = std::make_unique<ClientAndSink>(
        frames,
        SurfaceId(FrameSinkId(1, 1), LocalSurfaceId(1, 1, base::UnguessableToken::Create())),
        progress);
  }
  // With `presented`, the begin frame carries that frame's presentation feedback.
  void SendBeginFrame(uint64_t sequence, std::optional<uint32_t> presented) {
    // Frames are 16 ms apart on a made-up time line: sequence 2 begins at 32 ms and has its
    // deadline at 48 ms.
    const base::TimeTicks time = base::TimeTicks() + base::Milliseconds(16 * sequence);
    std::map<uint32_t, FrameTimingDetails> details;
    // The key is a frame token. The client numbers its frames from 1, so 1 names its first frame.
    // Only the timestamp is filled in; the other timings keep their defaults.
    if (presented) details[*presented].presentation_feedback.timestamp = time;
    client_remote->OnBeginFrame(
        BeginFrameArgs::Create(1, sequence, time, time + base::Milliseconds(16),
                               base::Milliseconds(16), BeginFrameArgs::NORMAL),
        std::move(details));
  }
  void SendAck() { client_remote->DidReceiveCompositorFrameAck({}); }
  void SendReturn() { client_remote->ReturnResources({}); }
  static void End(std::unique_ptr<ClientAndSink>* pair, std::vector<CompositorFrame>* frames) {
    *frames = std::move((*pair)->sink).TakeFrames();
    // Destroys the client and both pipe ends on the thread they were bound on, which is why End()
    // is posted rather than called from the test body.
    pair->reset();
  }

  // Declaration order matters: the receiver keeps a pointer to the sink, so the sink comes first
  // and is destroyed after it.
  FrameKeepingSink sink;
  weft::Receiver<wire::CompositorFrameSink> sink_receiver{&sink};
  DemoClient client;
  weft::Remote<wire::CompositorFrameSinkClient> client_remote;
};

// What a pass draws and where, leaving out what it says about its damage.
std::string Content(const CompositorRenderPass& pass) {
  // Serialising to JSON turns the comparison into one of strings, and a mismatch prints both
  // contents in full. Rectangle, transform, shared states and quads are written in list order, so
  // a mere reordering counts as a change too.
  base::trace_event::TracedValueJSON value;
  value.SetString("output_rect", pass.output_rect.ToString());
  value.SetString("transform_to_root_target", pass.transform_to_root_target.ToString());
  value.BeginArray("shared_quad_states");
  for (const SharedQuadState* state : pass.shared_quad_state_list) {
    value.BeginDictionary();
    state->AsValueInto(&value);
    value.EndDictionary();
  }
  value.EndArray();
  value.BeginArray("quads");
  for (const DrawQuad* quad : pass.quad_list) {
    value.BeginDictionary();
    quad->AsValueInto(&value);
    value.EndDictionary();
  }
  value.EndArray();
  return value.ToJSON();
}

// A display may keep what it drew of a pass that is cached and says its content is unchanged:
// every such pass of the client's frames must draw exactly what it drew in the first frame, which
// alone carries the damage.
TEST(DemoClientTest, CachedPassesDrawWhatTheyDrewInTheFirstFrame) {
  constexpr int kFrames = 4;
  base::Thread thread("client");
  ASSERT_TRUE(thread.Start());
  base::SequencedTaskRunner* runner = thread.task_runner().get();
  std::unique_ptr<ClientAndSink> pair;
  RunOn(runner, base::BindOnce(&ClientAndSink::Create, kFrames, nullptr, &pair));
  // One round is a begin frame, the wait for its frame, then the acknowledgement. Without the
  // acknowledgement the client would not answer the next begin frame, and the wait would time out.
  // Four rounds match the quota of 4, so the closing frame that lends nothing is not among those
  // compared.
  for (uint64_t sequence = 1; sequence <= kFrames; ++sequence) {
    RunOn(runner, base::BindOnce(&ClientAndSink::SendBeginFrame, base::Unretained(pair.get()),
                                 sequence, std::optional<uint32_t>()));
    ASSERT_TRUE(pair->sink.arrived().TimedWait(base::test::kThreadTimeout));
    RunOn(runner, base::BindOnce(&ClientAndSink::SendAck, base::Unretained(pair.get())));
  }
  std::vector<CompositorFrame> frames;
  RunOn(runner, base::BindOnce(&ClientAndSink::End, &pair, &frames));

  ASSERT_EQ(frames.size(), size_t{kFrames});
  std::map<CompositorRenderPassId, std::string> first_content;
  for (size_t index = 0; index < frames.size(); ++index) {
    SCOPED_TRACE(index);
    const auto& passes = frames[index].render_pass_list;
    // With a single pass the loop below would check nothing and the test would still succeed.
    ASSERT_GT(passes.size(), 1u);
    // The last pass in the list is the root, which is left out because its content may change from
    // frame to frame.
    for (auto it = passes.begin(); it != passes.end() - 1; ++it) {
      const CompositorRenderPass& pass = **it;
      EXPECT_TRUE(pass.cache_render_pass);
      EXPECT_EQ(pass.has_damage_from_contributing_content, index == 0);
      if (index == 0) {
        first_content[pass.id] = Content(pass);
      } else {
        // Passes are matched by id, so a cached pass has to keep its id in later frames; an id
        // first seen after frame 0 fails here.
        ASSERT_TRUE(first_content.contains(pass.id));
        EXPECT_EQ(Content(pass), first_content[pass.id]);
      }
    }
  }
}

// A waiting run goes on while its clients hear from the service: each acknowledgement, return
// of resources and presentation feedback counts as progress, a begin frame alone does not.
TEST(DemoClientTest, EveryAnswerFromTheServiceCountsAsProgress) {
  // This clock moves only when advanced, so the expected times below can be compared exactly.
  base::SimpleTestTickClock clock;
  ClientProgress progress(1, &clock);
  base::Thread thread("client");
  ASSERT_TRUE(thread.Start());
  base::SequencedTaskRunner* runner = thread.task_runner().get();
  std::unique_ptr<ClientAndSink> pair;
  // A quota of 3 leaves the client one more frame to submit at the last step, so what holds it
  // back there is the pending acknowledgement and not the quota.
  RunOn(runner, base::BindOnce(&ClientAndSink::Create, 3, &progress, &pair));
  // The steps are bound to this pointer before any of them runs; the pair must stay alive until
  // End() after the loop.
  ClientAndSink* client = pair.get();
  struct {
    const char* name;
    base::OnceClosure send;
    bool progress;
  } steps[] = {
      {"a begin frame, which the first frame answers",
       base::BindOnce(&ClientAndSink::SendBeginFrame, base::Unretained(client), uint64_t{1},
                      std::optional<uint32_t>()),
       false},
      {"its acknowledgement", base::BindOnce(&ClientAndSink::SendAck, base::Unretained(client)),
       true},
      {"resources back", base::BindOnce(&ClientAndSink::SendReturn, base::Unretained(client)),
       true},
      {"its presentation feedback, and the second frame",
       base::BindOnce(&ClientAndSink::SendBeginFrame, base::Unretained(client), uint64_t{2},
                      std::optional<uint32_t>(1)),
       true},
      {"a begin frame while the second frame waits for its acknowledgement",
       base::BindOnce(&ClientAndSink::SendBeginFrame, base::Unretained(client), uint64_t{3},
                      std::optional<uint32_t>()),
       false},
  };
  const base::TimeTicks began = clock.NowTicks();
  const base::TimeDelta patience = base::Seconds(10);
  base::TimeTicks last_progress = began;
  // The clock gains one second before each step, and progress is expected at steps 2, 3 and 4. The
  // give-up times therefore run 10, 12, 13, 14 and 14 seconds after the start.
  for (auto& step : steps) {
    SCOPED_TRACE(step.name);
    clock.Advance(base::Seconds(1));
    RunOn(runner, std::move(step.send));
    // The message is delivered by a task posted while it was sent.
    RunOn(runner, base::BindOnce([] {}));
    if (step.progress) last_progress = clock.NowTicks();
    EXPECT_EQ(progress.GiveUpTime(began, patience), last_progress + patience);
  }
  std::vector<CompositorFrame> frames;
  RunOn(runner, base::BindOnce(&ClientAndSink::End, &pair, &frames));
  // Three begin frames give two frames, since the third came while the second frame was
  // unacknowledged.
  EXPECT_EQ(frames.size(), 2u);
}

}  // namespace
}  // namespace loom::demo
