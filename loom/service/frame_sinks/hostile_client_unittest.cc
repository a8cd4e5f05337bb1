// A hostile client beside a well-behaved one, against the running service: whatever the hostile
// one sends or leaves unanswered, the good client's frames keep being drawn and the process lives.

#include <cstdio>

#include "gtest/gtest.h"
#include "platform/base/time/time.h"
#include "platform/base/unguessable_token.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/hostile_client_pipeline.h"

namespace loom {
namespace {

using HostileClient = HostileClientPipeline::HostileClient;

constexpr gfx::Size kSize = HostileClientPipeline::kClientSize;
// Enough frames that a client holding the display for good, or a frame that costs seconds,
// shows; the timeout leaves room for a sanitizer build on a loaded machine.
constexpr int kGoodFrames = 30;
constexpr base::TimeDelta kTimeout = base::Seconds(60);

void Submit(HostileClient* client, const LocalSurfaceId& surface, CompositorFrame frame,
            const BeginFrameArgs& args) {
  frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
  client->sink()->SubmitCompositorFrame(surface, std::move(frame), std::nullopt, 0);
}

void AnswerWithoutAFrame(HostileClient* client, const BeginFrameArgs& args) {
  client->sink()->DidNotProduceFrame(BeginFrameAck(args, false));
}

struct HostileCase {
  const char* what;
  HostileClientPipeline::Behaviour behaviour;
};

const HostileCase kCases[] = {
    {"answers every begin frame without a frame", AnswerWithoutAFrame},
    {"15000 quads on parallel planes in one sorting context",
     [](HostileClient* client, const BeginFrameArgs& args) {
       if (client->begin_frames() > 1) return AnswerWithoutAFrame(client, args);
       Submit(client, client->embedded_surface(), MakeParallelPlanesFrame(kSize, 15000), args);
     }},
    {"never answers a begin frame", [](HostileClient*, const BeginFrameArgs&) {}},
    {"leaves its second begin frame unanswered",
     [](HostileClient* client, const BeginFrameArgs& args) {
       if (client->begin_frames() != 2) AnswerWithoutAFrame(client, args);
     }},
    // Its frames are never drawn, so the sink withholds its begin frames.
    {"submits every frame to one surface nobody embeds",
     [](HostileClient* client, const BeginFrameArgs& args) {
       static const LocalSurfaceId kHidden(1, 1, base::UnguessableToken::Create());
       Submit(client, kHidden, CompositorFrameBuilder(kSize).Build(), args);
     }},
    {"submits each frame to a new surface nobody embeds",
     [](HostileClient* client, const BeginFrameArgs& args) {
       static const base::UnguessableToken kToken = base::UnguessableToken::Create();
       const auto parent = static_cast<uint32_t>(client->begin_frames() + 1);
       Submit(client, LocalSurfaceId(parent, 1, kToken), CompositorFrameBuilder(kSize).Build(),
              args);
     }},
};

TEST(HostileClientTest, TheGoodClientKeepsBeingDrawnWithTheFrameRateLimitOff) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    HostileClientPipeline pipeline;
    ASSERT_TRUE(pipeline.Start({.frame_rate_limit = false}, c.behaviour));
    // The hostile client has had its say before the good client is counted.
    ASSERT_TRUE(pipeline.WaitForGoodFrames(3, kTimeout));
    ASSERT_GT(pipeline.hostile_begin_frames(), 0);

    const base::TimeTicks start = base::TimeTicks::Now();
    EXPECT_TRUE(pipeline.WaitForGoodFrames(kGoodFrames, kTimeout));
    const base::TimeDelta per_frame = (base::TimeTicks::Now() - start) / kGoodFrames;
    std::printf("[ timing ] %s: %.2f ms per good frame\n", c.what, per_frame.InMillisecondsF());
  }
}

}  // namespace
}  // namespace loom
