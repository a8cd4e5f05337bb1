// A hostile client beside a well-behaved one, against the running service: whatever the hostile
// one sends or leaves unanswered, the good client's frames keep being drawn and the process lives.

#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/time/time.h"
#include "platform/base/unguessable_token.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gl/gl_bindings.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/hostile_client_pipeline.h"

namespace loom {
namespace {

using HostileClient = HostileClientPipeline::HostileClient;

constexpr gfx::Size kHostileSize = HostileClientPipeline::kClientSize;
// Enough frames that a client holding the display for good, or a frame that costs seconds,
// shows; the timeout leaves room for a sanitizer build on a loaded machine.
constexpr int kGoodFrames = 30;
constexpr base::TimeDelta kHostileTimeout = base::Seconds(60);

void Submit(HostileClient* client, const LocalSurfaceId& surface, CompositorFrame frame,
            const BeginFrameArgs& args) {
  frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
  client->sink()->SubmitCompositorFrame(surface, std::move(frame), std::nullopt, 0);
}

void AnswerWithoutAFrame(HostileClient* client, const BeginFrameArgs& args) {
  client->sink()->DidNotProduceFrame(BeginFrameAck(args, false));
}

// Passes of the client's own, each red inside, with the filters given, shown by quads in its
// root pass.
struct Passes {
  int count = 1;
  gfx::Size size{100, 100};
  cc::FilterOperations filters;
  cc::FilterOperations backdrop_filters;
  int quads_per_pass = 1;
};

SharedQuadState* AddState(CompositorRenderPass* pass, const gfx::Rect& rect,
                          const gfx::Transform& transform) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, 1.0f, SkBlendMode::kSrcOver, 0);
  return state;
}

CompositorFrame MakePassesFrame(const Passes& passes) {
  CompositorFrame frame = CompositorFrameBuilder(kHostileSize).Build();
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  for (int i = 0; i < passes.count; ++i) {
    const auto id = CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(i + 2));
    const gfx::Rect rect(passes.size);
    auto pass = CompositorRenderPass::Create();
    pass->SetNew(id, rect, rect, gfx::Transform());
    pass->filters = passes.filters;
    pass->backdrop_filters = passes.backdrop_filters;
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
        AddState(pass.get(), rect, gfx::Transform()), rect, rect, SK_ColorRED, false);
    frame.render_pass_list.insert(frame.render_pass_list.end() - 1, std::move(pass));
    for (int q = 0; q < passes.quads_per_pass; ++q) {
      gfx::Transform transform;
      transform.Translate(q % 10 * 3, q / 10 % 10 * 3);
      const gfx::Rect shown(100, 100);
      root->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
          AddState(root, shown, transform), shown, shown, id, ResourceId(), gfx::RectF(),
          gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(shown), false, 1.0f);
    }
  }
  return frame;
}

// Submits a frame of these passes for every begin frame, so that every display frame draws
// them again.
HostileClientPipeline::Behaviour SubmitsPasses(Passes passes) {
  return [passes = std::move(passes)](HostileClient* client, const BeginFrameArgs& args) {
    Submit(client, client->embedded_surface(), MakePassesFrame(passes), args);
  };
}

// `count` passes of 100 x 100, each drawing the one before it over a red quad of its own.
CompositorFrame MakeChainedPassesFrame(int count) {
  CompositorFrame frame = CompositorFrameBuilder(kHostileSize).Build();
  const gfx::Rect rect(100, 100);
  for (int i = 0; i < count; ++i) {
    const auto id = CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(i + 2));
    auto pass = CompositorRenderPass::Create();
    pass->SetNew(id, rect, rect, gfx::Transform());
    SharedQuadState* state = AddState(pass.get(), rect, gfx::Transform());
    if (i > 0) {
      pass->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
          state, rect, rect, CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(i + 1)),
          ResourceId(), gfx::RectF(), gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(),
          gfx::RectF(rect), false, 1.0f);
    }
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, SK_ColorRED,
                                                                false);
    frame.render_pass_list.insert(frame.render_pass_list.end() - 1, std::move(pass));
  }
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  root->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      AddState(root, rect, gfx::Transform()), rect, rect,
      CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(count + 1)), ResourceId(),
      gfx::RectF(), gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect), false,
      1.0f);
  return frame;
}

// `count` red 1 x 1 quads over the client's root pass, one state for all of them.
CompositorFrame MakeManyQuadsFrame(int count) {
  CompositorFrame frame = CompositorFrameBuilder(kHostileSize).Build();
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  SharedQuadState* state = AddState(root, gfx::Rect(kHostileSize), gfx::Transform());
  for (int i = 0; i < count; ++i) {
    const gfx::Rect rect(i % 100, i / 100 % 100, 1, 1);
    root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, SK_ColorRED,
                                                                false);
  }
  return frame;
}

cc::FilterOperations Filters(std::initializer_list<cc::FilterOperation> operations) {
  cc::FilterOperations filters;
  for (const cc::FilterOperation& operation : operations) filters.Append(operation);
  return filters;
}

struct HostileCase {
  const char* what;
  HostileClientPipeline::Behaviour behaviour;
  // Its frames cost more than two budgets to receive: it is sent at most one begin frame for
  // every two of the good client's frames drawn.
  bool held_back = false;
  HostileClientPipeline::AckBehaviour on_ack = {};
  // When set: the most of its frames the service may take for each of the good client's frames
  // drawn, however many it sends.
  int most_taken_per_good_frame = 0;
};

// Three frames of 100,000 quads for every begin frame; and, without waiting for begin frames,
// more whenever one is acknowledged, so that six are always on their way: the frames keep
// coming as fast as the service takes them.
constexpr int kHeavyFramesInFlight = 6;
// On the hostile client's thread, a new one for every pipeline.
thread_local int t_heavy_frames_sent = 0;

void SubmitAHeavyFrame(HostileClient* client, const BeginFrameArgs& args) {
  Submit(client, client->embedded_surface(), MakeManyQuadsFrame(100000), args);
  ++t_heavy_frames_sent;
}

void SubmitsThreeHeavyFrames(HostileClient* client, const BeginFrameArgs& args) {
  for (int i = 0; i < 3; ++i) SubmitAHeavyFrame(client, args);
}

void KeepsHeavyFramesInFlight(HostileClient* client) {
  while (t_heavy_frames_sent - client->acknowledgements() < kHeavyFramesInFlight)
    SubmitAHeavyFrame(client, client->last_begin_frame());
}

const HostileCase kCases[] = {
    {"answers every begin frame without a frame", AnswerWithoutAFrame},
    {"15000 quads on parallel planes in one sorting context",
     [](HostileClient* client, const BeginFrameArgs& args) {
       if (client->begin_frames() > 1) return AnswerWithoutAFrame(client, args);
       Submit(client, client->embedded_surface(), MakeParallelPlanesFrame(kHostileSize, 15000),
              args);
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
       Submit(client, kHidden, CompositorFrameBuilder(kHostileSize).Build(), args);
     }},
    {"submits each frame to a new surface nobody embeds",
     [](HostileClient* client, const BeginFrameArgs& args) {
       static const base::UnguessableToken kToken = base::UnguessableToken::Create();
       const auto parent = static_cast<uint32_t>(client->begin_frames() + 1);
       Submit(client, LocalSurfaceId(parent, 1, kToken),
              CompositorFrameBuilder(kHostileSize).Build(), args);
     }},
    {"a blur of sigma 1e9 with a huge drop shadow",
     SubmitsPasses({.filters = Filters({cc::FilterOperation::CreateBlurFilter(1e9f),
                                        cc::FilterOperation::CreateDropShadowFilter(
                                            gfx::Point(3000, 3000), 1e9f, SK_ColorBLACK)})})},
    {"a backdrop blur of sigma 1e9",
     SubmitsPasses({.backdrop_filters = Filters({cc::FilterOperation::CreateBlurFilter(1e9f)})})},
    {"2,000 quads showing one blurred pass",
     SubmitsPasses({.filters = Filters({cc::FilterOperation::CreateBlurFilter(5.0f)}),
                    .quads_per_pass = 2000})},
    {"4,000 quads showing one pass with a backdrop filter",
     SubmitsPasses(
         {.backdrop_filters = Filters({cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f)}),
          .quads_per_pass = 4000})},
    {"a pass of 65536 x 16384", SubmitsPasses({.size = gfx::Size(65536, 16384)})},
    {"eight passes of 4096 x 4096", SubmitsPasses({.count = 8, .size = gfx::Size(4096, 4096)})},
    {"one pass of 4096 x 4096", SubmitsPasses({.size = gfx::Size(4096, 4096)})},
    {"5,000 chained passes",
     [](HostileClient* client, const BeginFrameArgs& args) {
       Submit(client, client->embedded_surface(), MakeChainedPassesFrame(5000), args);
     }},
    {"100,000 quads",
     [](HostileClient* client, const BeginFrameArgs& args) {
       Submit(client, client->embedded_surface(), MakeManyQuadsFrame(100000), args);
     }},
    {"350,000 quads, more than two budgets to receive",
     [](HostileClient* client, const BeginFrameArgs& args) {
       Submit(client, client->embedded_surface(), MakeManyQuadsFrame(350000), args);
     },
     /*held_back=*/true},
    // A frame of 100,000 quads costs one and a half budgets to receive.
    {"three frames of 100,000 quads for every begin frame and more unasked",
     SubmitsThreeHeavyFrames, /*held_back=*/false, KeepsHeavyFramesInFlight,
     /*most_taken_per_good_frame=*/1},
};

// What only a GPU display reads: the texture target of a client's resource.
constexpr uint32_t kNamedTargets[] = {0x84F5 /* rectangle */, 0x806F /* 3-D */,
                                      0x8C1A /* 2-D array */, 0, 0xFFFFFFFF,
                                      GL_TEXTURE_EXTERNAL_OES};

const HostileCase kGpuCases[] = {
    {"names a texture target the display cannot sample, another every frame",
     [](HostileClient* client, const BeginFrameArgs& args) {
       const int frame = client->begin_frames();
       Submit(client, client->embedded_surface(),
              MakeTextureFrame(kHostileSize, static_cast<uint32_t>(frame),
                               kNamedTargets[frame % std::size(kNamedTargets)]),
              args);
     }},
    {"10,000 passes in one frame", SubmitsPasses({.count = 10000})},
};

// Runs `c` beside the good client on `output`; the good client's frames keep being drawn,
// `good_frames` of them within the timeout.
void RunBesideTheGoodClient(const HostileCase& c, HostileClientPipeline::Output output,
                            int good_frames) {
  SCOPED_TRACE(c.what);
  HostileClientPipeline pipeline;
  ASSERT_TRUE(
      pipeline.Start({.frame_rate_limit = false, .output = output}, c.behaviour, c.on_ack));
  // The hostile client has had its say before the good client is counted.
  ASSERT_TRUE(pipeline.WaitForGoodFrames(3, kHostileTimeout));
  ASSERT_GT(pipeline.hostile_begin_frames(), 0);

  const int acknowledged = pipeline.good_frames_acknowledged();
  const int returned = pipeline.good_resources_returned();
  const int hostile_begin_frames = pipeline.hostile_begin_frames();
  const int hostile_acknowledgements = pipeline.hostile_acknowledgements();
  const base::TimeTicks start = base::TimeTicks::Now();
  const base::TimeDelta start_cpu = pipeline.CompositorThreadCpu();
  pipeline.ResetLongestGoodFrameGap();
  EXPECT_TRUE(pipeline.WaitForGoodFrames(good_frames, kHostileTimeout));
  const base::TimeDelta per_frame = (base::TimeTicks::Now() - start) / good_frames;
  const base::TimeDelta cpu_per_frame = (pipeline.CompositorThreadCpu() - start_cpu) / good_frames;
  const int hostile_sent = pipeline.hostile_begin_frames() - hostile_begin_frames;
  const int hostile_taken = pipeline.hostile_acknowledgements() - hostile_acknowledgements;
  std::printf(
      "[ timing ] %s: %.2f ms per good frame (longest %.1f), %.2f ms of compositor-thread CPU, "
      "%.2f hostile begin frames, %.2f hostile frames taken\n",
      c.what, per_frame.InMillisecondsF(), pipeline.longest_good_frame_gap().InMillisecondsF(),
      cpu_per_frame.InMillisecondsF(),
      static_cast<double>(hostile_sent) / good_frames,
      static_cast<double>(hostile_taken) / good_frames);
  if (c.held_back) {
    EXPECT_LE(2 * hostile_sent, good_frames);
  }
  if (c.most_taken_per_good_frame > 0) {
    EXPECT_LE(hostile_taken, c.most_taken_per_good_frame * good_frames);
  }
  // Acknowledgements and returns keep coming, if behind the presentations of a loaded display.
  EXPECT_GT(pipeline.good_frames_acknowledged(), acknowledged);
  if (output != HostileClientPipeline::Output::kSoftware) {
    // Each frame lends a new resource, so the one before goes back.
    EXPECT_GT(pipeline.good_resources_returned(), returned);
  }
}

TEST(HostileClientTest, TheGoodClientKeepsBeingDrawnWithTheFrameRateLimitOff) {
  for (const HostileCase& c : kCases) {
    RunBesideTheGoodClient(c, HostileClientPipeline::Output::kSoftware, kGoodFrames);
  }
}

class HostileClientGpuTest : public testing::TestWithParam<HostileClientPipeline::Output> {};

TEST_P(HostileClientGpuTest, TheGoodClientKeepsBeingDrawnWithTheFrameRateLimitOff) {
  for (const HostileCase& c : kCases) RunBesideTheGoodClient(c, GetParam(), kGoodFrames);
  for (const HostileCase& c : kGpuCases) RunBesideTheGoodClient(c, GetParam(), kGoodFrames);
}

INSTANTIATE_TEST_SUITE_P(Outputs, HostileClientGpuTest,
                         testing::Values(HostileClientPipeline::Output::kGL,
                                         HostileClientPipeline::Output::kSkia),
                         [](const auto& info) {
                           return info.param == HostileClientPipeline::Output::kGL ? "GL"
                                                                                   : "Skia";
                         });

}  // namespace
}  // namespace loom
