#include "testing/frame_sinks/hostile_cases.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/base/test/run_on.h"
#include "platform/base/unguessable_token.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/color_primaries.h"
#include "platform/gfx/color_space.h"
#include "platform/gl/gl_bindings.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {
namespace {

using HostileClient = HostileClientPipeline::HostileClient;

void Submit(HostileClient* client, const LocalSurfaceId& surface, CompositorFrame frame,
            const BeginFrameArgs& args) {
  frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
  client->Submit(surface, std::move(frame));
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

// Takes the frame's root pass out, to go back last once `passes` more are in: a hostile client
// builds its frames as fast as it can, each pass allocated at its size and appended, so that
// the service, not the client, sets how fast they come.
std::unique_ptr<CompositorRenderPass> TakeRoot(CompositorFrame& frame, int passes) {
  std::unique_ptr<CompositorRenderPass> root = std::move(frame.render_pass_list.back());
  frame.render_pass_list.pop_back();
  frame.render_pass_list.reserve(frame.render_pass_list.size() + static_cast<size_t>(passes) + 1);
  return root;
}

CompositorFrame MakePassesFrame(const Passes& passes, const gfx::Size& size) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  std::unique_ptr<CompositorRenderPass> root = TakeRoot(frame, passes.count);
  for (int i = 0; i < passes.count; ++i) {
    const auto id = CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(i + 2));
    const gfx::Rect rect(passes.size);
    auto pass = CompositorRenderPass::Create(1, 1);
    pass->SetNew(id, rect, rect, gfx::Transform());
    pass->filters = passes.filters;
    pass->backdrop_filters = passes.backdrop_filters;
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
        AddState(pass.get(), rect, gfx::Transform()), rect, rect, SK_ColorRED, false);
    frame.render_pass_list.push_back(std::move(pass));
    for (int q = 0; q < passes.quads_per_pass; ++q) {
      gfx::Transform transform;
      transform.Translate(q % 10 * 3, q / 10 % 10 * 3);
      const gfx::Rect shown(100, 100);
      root->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
          AddState(root.get(), shown, transform), shown, shown, id, ResourceId(), gfx::RectF(),
          gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(shown), false, 1.0f);
    }
  }
  frame.render_pass_list.push_back(std::move(root));
  return frame;
}

// Submits a frame of these passes for every begin frame, so that every display frame draws
// them again.
HostileClientPipeline::Behaviour SubmitsPasses(Passes passes) {
  return [passes = std::move(passes)](HostileClient* client, const BeginFrameArgs& args) {
    Submit(client, client->embedded_surface(), MakePassesFrame(passes, client->size()), args);
  };
}

// `count` passes of 100 x 100, each drawing the one before it over a red quad of its own.
CompositorFrame MakeChainedPassesFrame(const gfx::Size& size, int count) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  std::unique_ptr<CompositorRenderPass> root = TakeRoot(frame, count);
  const gfx::Rect rect(100, 100);
  for (int i = 0; i < count; ++i) {
    const auto id = CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(i + 2));
    auto pass = CompositorRenderPass::Create(1, 2);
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
    frame.render_pass_list.push_back(std::move(pass));
  }
  root->CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>()->SetNew(
      AddState(root.get(), rect, gfx::Transform()), rect, rect,
      CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(count + 1)), ResourceId(),
      gfx::RectF(), gfx::Size(), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect), false,
      1.0f);
  frame.render_pass_list.push_back(std::move(root));
  return frame;
}

// `count` red 1 x 1 quads over the client's root pass, one state for all of them.
CompositorFrame MakeManyQuadsFrame(const gfx::Size& size, int count,
                                   SkBlendMode blend_mode = SkBlendMode::kSrcOver) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  SharedQuadState* state = AddState(root, gfx::Rect(size), gfx::Transform());
  state->blend_mode = blend_mode;
  for (int i = 0; i < count; ++i) {
    const gfx::Rect rect(i % 100, i / 100 % 100, 1, 1);
    root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, SK_ColorRED,
                                                                false);
  }
  return frame;
}

// `contexts` sorting contexts of `planes` quads each over all of the client's root pass, on
// vertical planes at many angles through many points: each crosses most of the others.
CompositorFrame MakeCrossingPlanesFrame(const gfx::Size& size, int contexts, int planes) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  const gfx::Rect rect(size);
  const float width = static_cast<float>(size.width());
  for (int context = 1; context <= contexts; ++context) {
    for (int i = 0; i < planes; ++i) {
      gfx::Transform transform;
      transform.Translate3d(width * (0.25f + 0.5f * static_cast<float>(i * 7 % planes) / planes),
                            0, 0);
      transform.RotateAboutYAxis(180.0 * i / planes);
      transform.Translate3d(-width / 2, 0, 0);
      SharedQuadState* state = AddState(root, rect, transform);
      state->sorting_context_id = context;
      root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, SK_ColorRED,
                                                                  false);
    }
  }
  return frame;
}

// `count` quads over all of the client's root pass, each showing `surface`.
CompositorFrame MakeEmbeddingsFrame(const gfx::Size& size, const SurfaceId& surface, int count) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  const gfx::Rect rect(size);
  SharedQuadState* state = AddState(root, rect, gfx::Transform());
  for (int i = 0; i < count; ++i) {
    root->CreateAndAppendDrawQuad<SurfaceDrawQuad>()->SetNew(
        state, rect, rect, SurfaceRange(surface), SK_ColorWHITE,
        /*stretch_content_to_fill_bounds=*/false);
  }
  return frame;
}

// Sends `count` quads with every begin frame, from each of its sinks.
HostileClientPipeline::Behaviour SubmitsManyQuads(int count) {
  return [count](HostileClient* client, const BeginFrameArgs& args) {
    Submit(client, client->embedded_surface(), MakeManyQuadsFrame(client->size(), count), args);
  };
}

cc::FilterOperations Filters(std::initializer_list<cc::FilterOperation> operations) {
  cc::FilterOperations filters;
  for (const cc::FilterOperation& operation : operations) filters.Append(operation);
  return filters;
}

// Three frames of 100,000 quads for every begin frame; and, without waiting for begin frames,
// more whenever one is acknowledged, so that six are always on their way: the frames keep
// coming as fast as the service takes them.
constexpr int kHeavyFramesInFlight = 6;
// On the hostile client's thread, a new one for every pipeline.
thread_local int t_heavy_frames_sent = 0;

void SubmitAHeavyFrame(HostileClient* client, const BeginFrameArgs& args) {
  Submit(client, client->embedded_surface(), MakeManyQuadsFrame(client->size(), 100000), args);
  ++t_heavy_frames_sent;
}

void SubmitsThreeHeavyFrames(HostileClient* client, const BeginFrameArgs& args) {
  for (int i = 0; i < 3; ++i) SubmitAHeavyFrame(client, args);
}

void KeepsHeavyFramesInFlight(HostileClient* client) {
  while (t_heavy_frames_sent - client->acknowledgements() < kHeavyFramesInFlight)
    SubmitAHeavyFrame(client, client->last_begin_frame());
}

// Quads a frame of new colour conversions draws, side by side.
constexpr int kNewConversionQuads = 10;

gfx::Rect ConversionQuadRect(const gfx::Size& size, int index) {
  const int width = std::max(size.width() / kNewConversionQuads, 1);
  return gfx::Rect(index * width, 0, width, size.height());
}

// sRGB's primaries as custom ones, their first entry nudged by `n` millionths: a colour space
// no frame named before for each `n`.
gfx::ColorSpace NudgedSRGB(int n) {
  const gfx::ColorMatrix3 srgb =
      *gfx::StandardPrimariesToXYZD50(gfx::ColorSpace::PrimaryID::kBT709);
  gfx::ColorSpace::PrimaryMatrix matrix;
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(srgb[i]);
  matrix[0] += 1e-6f * static_cast<float>(n);
  return gfx::ColorSpace::CreateCustom(matrix, gfx::ColorSpace::TransferID::kSRGB);
}

// A resource the display does not know, lent under `id`.
TransferableResource LentResource(uint32_t id, const gfx::Size& size, ResourceFormat format) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(id);
  resource.size = size;
  resource.format = format;
  resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
  resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
  return resource;
}

// Clients of a case that name new colour spaces together; each names its own.
constexpr int kMostConversionClients = 16;

// Textures over the client's frame, each lent in a colour space of its own that no frame of any
// client named before.
void SubmitsNewColorSpaces(HostileClient* client, const BeginFrameArgs& args) {
  const int frame = client->begin_frames();
  const int client_index =
      static_cast<int>(client->frame_sink_id().client_id()) % kMostConversionClients;
  CompositorFrame built = CompositorFrameBuilder(client->size()).Build();
  CompositorRenderPass* root = built.render_pass_list.back().get();
  const float opacity[4] = {1, 1, 1, 1};
  for (int i = 0; i < kNewConversionQuads; ++i) {
    const int n = frame * kNewConversionQuads + i + 1;
    const gfx::Rect rect = ConversionQuadRect(client->size(), i);
    TransferableResource resource = LentResource(static_cast<uint32_t>(n), rect.size(), RGBA_8888);
    resource.color_space = NudgedSRGB(n * kMostConversionClients + client_index);
    built.resource_list.push_back(resource);
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        AddState(root, rect, gfx::Transform()), rect, rect, /*needs_blending=*/false, resource.id,
        /*premultiplied_alpha=*/true, gfx::PointF(), gfx::PointF(1, 1), SK_ColorTRANSPARENT,
        opacity, /*y_flipped=*/false, /*nearest_neighbor=*/false, /*secure_output_only=*/false,
        gfx::ProtectedVideoType::kClear);
  }
  Submit(client, client->embedded_surface(), std::move(built), args);
}

// Video quads over the client's frame, each with an offset of its own that no frame named
// before.
void SubmitsNewYUVOffsets(HostileClient* client, const BeginFrameArgs& args) {
  const int frame = client->begin_frames();
  CompositorFrame built = CompositorFrameBuilder(client->size()).Build();
  CompositorRenderPass* root = built.render_pass_list.back().get();
  for (int i = 0; i < kNewConversionQuads; ++i) {
    const int n = frame * kNewConversionQuads + i + 1;
    const gfx::Rect rect = ConversionQuadRect(client->size(), i);
    ResourceId planes[3];
    for (int p = 0; p < 3; ++p) {
      built.resource_list.push_back(
          LentResource(static_cast<uint32_t>(3 * n + p), rect.size(), RED_8));
      planes[p] = built.resource_list.back().id;
    }
    root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
        AddState(root, rect, gfx::Transform()), rect, rect, /*needs_blending=*/false,
        gfx::RectF(gfx::Rect(rect.size())), gfx::RectF(gfx::Rect(rect.size())), rect.size(),
        rect.size(), planes[0], planes[1], planes[2], ResourceId(), gfx::ColorSpace::CreateREC709(),
        /*resource_offset=*/1e-6f * static_cast<float>(n), /*resource_multiplier=*/1.f,
        /*bits_per_channel=*/8);
  }
  Submit(client, client->embedded_surface(), std::move(built), args);
}

// What only a GPU display reads: the texture target of a client's resource.
constexpr uint32_t kNamedTargets[] = {
    0x84F5 /* rectangle */, 0x806F /* 3-D */, 0x8C1A /* 2-D array */, 0, 0xFFFFFFFF,
    GL_TEXTURE_EXTERNAL_OES};

// Waits for `good_frames` more of the good client's frames, one presentation at a time, and for
// `hostile_frames` of the hostile client's taken if it submitted any meanwhile, and adds up in
// `run` the stretches in which the hostile client was sent begin frames or had its frames taken.
[[nodiscard]] bool WatchTheGoodFrames(HostileClientPipeline& pipeline, int good_frames,
                                      int hostile_frames, HostileRun& run) {
  const int first = pipeline.good_frames_presented();
  const int submitted_before = pipeline.hostile_frames_submitted();
  const int taken_before = pipeline.hostile_acknowledgements();
  const auto done = [&] {
    return pipeline.good_frames_presented() - first >= good_frames &&
           (pipeline.hostile_frames_submitted() == submitted_before ||
            pipeline.hostile_acknowledgements() - taken_before >= hostile_frames);
  };
  int presented = first;
  int begin_frames = pipeline.hostile_begin_frames();
  int taken = taken_before;
  base::TimeTicks last = base::TimeTicks::Now();
  base::TimeDelta while_hostile;
  while (!done()) {
    if (!pipeline.WaitUntil([&] { return pipeline.good_frames_presented() > presented; },
                            base::test::kThreadTimeout)) {
      return false;
    }
    const base::TimeTicks now = base::TimeTicks::Now();
    const int now_presented = pipeline.good_frames_presented();
    const int now_begin_frames = pipeline.hostile_begin_frames();
    const int now_taken = pipeline.hostile_acknowledgements();
    if (now_begin_frames > begin_frames || now_taken > taken) {
      while_hostile += now - last;
      run.good_frames_while_hostile += now_presented - presented;
      run.hostile_frames_taken_while_hostile += now_taken - taken;
    }
    last = now;
    presented = now_presented;
    begin_frames = now_begin_frames;
    taken = now_taken;
  }
  run.good_frames = presented - first;
  if (run.good_frames_while_hostile > 0)
    run.per_good_frame_while_hostile = while_hostile / run.good_frames_while_hostile;
  return true;
}

}  // namespace

std::span<const HostileCase> HostileCases() {
  // Made at the first call: a program may ask while its own statics are made.
  static const HostileCase kCases[] = {
      {"answers every begin frame without a frame", AnswerWithoutAFrame},
      {"15000 quads on parallel planes in one sorting context",
       [](HostileClient* client, const BeginFrameArgs& args) {
         if (client->begin_frames() > 1) return AnswerWithoutAFrame(client, args);
         Submit(client, client->embedded_surface(), MakeParallelPlanesFrame(client->size(), 15000),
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
         Submit(client, kHidden, CompositorFrameBuilder(client->size()).Build(), args);
       }},
      {"submits each frame to a new surface nobody embeds",
       [](HostileClient* client, const BeginFrameArgs& args) {
         static const base::UnguessableToken kToken = base::UnguessableToken::Create();
         const auto parent = static_cast<uint32_t>(client->begin_frames() + 1);
         Submit(client, LocalSurfaceId(parent, 1, kToken),
                CompositorFrameBuilder(client->size()).Build(), args);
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
      // Within what a client may keep of passes, dearer than its share, all changed in every
      // frame: the display holds each frame it draws until the drawing is done.
      {"24 blurred passes of 480 x 270, all changed every frame",
       SubmitsPasses({.count = 24,
                      .size = gfx::Size(480, 270),
                      .filters = Filters({cc::FilterOperation::CreateBlurFilter(8.0f)})})},
      {"5,000 chained passes",
       [](HostileClient* client, const BeginFrameArgs& args) {
         Submit(client, client->embedded_surface(), MakeChainedPassesFrame(client->size(), 5000), args);
       }},
      {"100,000 quads",
       [](HostileClient* client, const BeginFrameArgs& args) {
         Submit(client, client->embedded_surface(), MakeManyQuadsFrame(client->size(), 100000), args);
       }},
      {"350,000 quads, more than two budgets to receive",
       [](HostileClient* client, const BeginFrameArgs& args) {
         Submit(client, client->embedded_surface(), MakeManyQuadsFrame(client->size(), 350000), args);
       },
       /*held_back=*/true},
      // A frame of 100,000 quads costs one and a half budgets to receive.
      {"three frames of 100,000 quads for every begin frame and more unasked",
       SubmitsThreeHeavyFrames, /*held_back=*/false, KeepsHeavyFramesInFlight,
       /*most_taken_per_good_frame=*/1},
      // Each fits a client's budget; together they are many displays' worth.
      {"50 clients of 2,000 quads each", SubmitsManyQuads(2000), false, {}, 0, /*clients=*/50},
      {"30,000 quads with a non-separable blend mode",
       [](HostileClient* client, const BeginFrameArgs& args) {
         Submit(client, client->embedded_surface(),
                MakeManyQuadsFrame(client->size(), 30000, SkBlendMode::kHue), args);
       }},
      {"8 sorting contexts of 40 crossing planes",
       [](HostileClient* client, const BeginFrameArgs& args) {
         Submit(client, client->embedded_surface(), MakeCrossingPlanesFrame(client->size(), 8, 40),
                args);
       },
       false, {}, 0, 1, 1, false, /*mispriced=*/true},
      {"one client's 10 sinks of 5,000 quads each", SubmitsManyQuads(5000), false, {}, 0,
       /*clients=*/1, /*sinks_per_client=*/10},
      // Its first sink shows the second's surface again and again.
      {"a 3,001-quad surface embedded 50 times",
       [](HostileClient* client, const BeginFrameArgs& args) {
         const FrameSinkId& id = client->frame_sink_id();
         if (id.sink_id() == 2) {
           return Submit(client, client->embedded_surface(),
                         MakeManyQuadsFrame(client->size(), 3001), args);
         }
         const SurfaceId shown(FrameSinkId(id.client_id(), 2), client->embedded_surface());
         Submit(client, client->embedded_surface(), MakeEmbeddingsFrame(client->size(), shown, 50),
                args);
       },
       false, {}, 0, /*clients=*/1, /*sinks_per_client=*/2},
      {"a new custom colour space on every texture of every frame", SubmitsNewColorSpaces, false,
       {}, 0, 1, 1, /*names_new_conversions=*/true},
      // Together they ask for more new conversions than the display makes in a frame.
      {"ten clients, each a new custom colour space on every texture of every frame",
       SubmitsNewColorSpaces, false, {}, 0, /*clients=*/10},
      {"a new YUV offset on every video quad of every frame", SubmitsNewYUVOffsets, false, {}, 0, 1,
       1, /*names_new_conversions=*/true},
  };
  return kCases;
}

std::span<const HostileCase> GpuHostileCases() {
  static const HostileCase kGpuCases[] = {
      {"names a texture target the display cannot sample, another every frame",
       [](HostileClient* client, const BeginFrameArgs& args) {
         const int frame = client->begin_frames();
         Submit(client, client->embedded_surface(),
                MakeTextureFrame(client->size(), static_cast<uint32_t>(frame),
                                 kNamedTargets[frame % std::size(kNamedTargets)]),
                args);
       }},
      {"10,000 passes in one frame", SubmitsPasses({.count = 10000})},
  };
  return kGpuCases;
}

HostileRun RunBesideTheGoodClient(const HostileCase& c, HostileClientPipeline::Output output,
                                  const gfx::Size& client_size, int good_frames,
                                  int hostile_frames) {
  HostileRun run;
  HostileClientPipeline pipeline;
  if (!pipeline.Start({.frame_rate_limit = false,
                       .output = output,
                       .client_size = client_size,
                       .hostile_clients = c.clients,
                       .hostile_sinks_per_client = c.sinks_per_client},
                      c.behaviour, c.on_ack)) {
    run.failure = "the service and its clients to start";
    return run;
  }
  // The hostile client has had its say before the good client is counted. A run that is to see
  // its frames taken starts once it was through with a begin frame and the service took the
  // frame it sent, if any: a client that builds its frame for longer than the measured stretch
  // lasts would otherwise never be measured. Otherwise its first begin frame will do.
  if (!pipeline.WaitForGoodFrames(3, base::test::kThreadTimeout) ||
      !pipeline.WaitUntil(
          [&pipeline, hostile_frames] {
            if (hostile_frames == 0) return pipeline.hostile_begin_frames() > 0;
            return pipeline.hostile_begin_frames_handled() > 0 &&
                   (pipeline.hostile_frames_submitted() == 0 ||
                    pipeline.hostile_acknowledgements() > 0);
          },
          base::test::kThreadTimeout)) {
    run.failure = "the good client's first frames and the hostile client's first say";
    return run;
  }
  const int acknowledged = pipeline.good_frames_acknowledged();
  const int returned = pipeline.good_resources_returned();
  const int hostile_begin_frames = pipeline.hostile_begin_frames();
  const int hostile_acknowledgements = pipeline.hostile_acknowledgements();
  run.color_caches_at_start = pipeline.ColorCacheSizes();
  const base::TimeTicks start = base::TimeTicks::Now();
  const base::TimeDelta start_cpu = pipeline.CompositorThreadCpu();
  pipeline.ResetLongestGoodFrameGap();
  if (!WatchTheGoodFrames(pipeline, good_frames, hostile_frames, run)) {
    run.failure = "the good client's frames to be presented";
    return run;
  }
  run.per_good_frame = (base::TimeTicks::Now() - start) / run.good_frames;
  run.compositor_cpu_per_good_frame =
      (pipeline.CompositorThreadCpu() - start_cpu) / run.good_frames;
  run.longest_good_frame_gap = pipeline.longest_good_frame_gap();
  run.hostile_begin_frames = pipeline.hostile_begin_frames() - hostile_begin_frames;
  run.hostile_frames_taken = pipeline.hostile_acknowledgements() - hostile_acknowledgements;
  run.good_frames_acknowledged = pipeline.good_frames_acknowledged() - acknowledged;
  run.good_resources_returned = pipeline.good_resources_returned() - returned;
  run.color_caches_at_end = pipeline.ColorCacheSizes();
  run.hostile_time_scale = pipeline.HostileTimeScale();
  return run;
}

}  // namespace loom
