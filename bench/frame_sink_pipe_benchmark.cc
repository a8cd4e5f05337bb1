// The whole client path of one frame over a frame-sink pipe between two threads: the client
// serialises and sends a frame of 100 quads and 20 resources, the compositor thread validates
// and reads it, the sink submits and activates it, and the ack (carrying the previous frame's
// resources) comes back to the client. BM_PipeRoundTrip times the whole path and, in its
// counters, three spans that make it up (microseconds per frame): from the client's call to the
// sink's entry (serialising, writing, the hop, validation and reading), the sink's submission and
// activation until its ack leaves, and from there to the client's ack handler (writing the ack,
// the hop back, validation and reading of the ack). A fourth counter is the client's send call
// alone (serialising, writing and freeing its frame), which overlaps the first span: the
// compositor thread may start while the client still frees its frame. The rest of the sink's
// task after its ack may overlap the client's next send, as it would in use. The other
// benchmarks time the stages alone with the same frame, on one thread (BM_ThreadHops: the two
// hops without a message), and the whole path with client and service on one thread
// (BM_PipeOneThread: each message fresh, as on the pipe, where the stage benchmarks reread one).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/begin_frame/begin_frame_ack.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/frame_sinks/submit_only_sink.h"

namespace loom {
namespace {

constexpr int kQuads = 100;
constexpr int kResources = 20;
constexpr int kFramesPerBatch = 64;
constexpr FrameSinkId kSinkId(1, 1);
constexpr gfx::Size kSize(512, 512);

// 100 quads under 10 shared states, half of them textures of the frame's 20 resources. Two
// consecutive frames lend disjoint resources, so each activation releases the previous set.
CompositorFrame MakeFrame(uint32_t frame_token) {
  CompositorFrame frame;
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.frame_token = frame_token;
  frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
  const uint32_t first_id = 1 + (frame_token % 2) * kResources;
  for (int r = 0; r < kResources; ++r) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(first_id + r);
    resource.size = gfx::Size(64, 64);
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    frame.resource_list.push_back(resource);
  }
  auto pass = CompositorRenderPass::Create(10, kQuads);
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), gfx::Rect(kSize), gfx::Rect(kSize),
               gfx::Transform());
  static constexpr float kOpacity[4] = {1, 1, 1, 1};
  for (int q = 0; q < kQuads; ++q) {
    if (q % 10 == 0) {
      pass->CreateAndAppendSharedQuadState()->SetAll(
          gfx::Transform::MakeTranslation(q, q), gfx::Rect(kSize), gfx::Rect(kSize),
          gfx::MaskFilterInfo(), std::nullopt, true, 1.f, SkBlendMode::kSrcOver, 0);
    }
    SharedQuadState* state = pass->shared_quad_state_list.back();
    const gfx::Rect rect((q % 10) * 40, (q / 10) * 40, 32, 32);
    if (q % 2 == 0) {
      pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
          state, rect, rect, false, ResourceId::FromUnsafeValue(first_id + q / 2 % kResources),
          false, gfx::PointF(), gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpacity, false, false,
          false, gfx::ProtectedVideoType::kClear);
    } else {
      pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, SK_ColorGREEN,
                                                                  false);
    }
  }
  frame.render_pass_list.push_back(std::move(pass));
  return frame;
}

std::vector<CompositorFrame> MakeBatch(uint32_t* next_frame_token) {
  std::vector<CompositorFrame> batch;
  batch.reserve(kFramesPerBatch);
  for (int i = 0; i < kFramesPerBatch; ++i) batch.push_back(MakeFrame((*next_frame_token)++));
  return batch;
}

void ReportPerFrame(benchmark::State& state) {
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerBatch),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A client that counts what comes back and ends the wait for an ack, noting when it arrived.
class AckWaiter : public wire::CompositorFrameSinkClient {
 public:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override {
    acked_ = base::TimeTicks::Now();
    returned_ += resources.size();
    if (quit_) std::move(quit_).Run();
  }
  void OnBeginFrame(BeginFrameArgs, std::map<uint32_t, FrameTimingDetails>) override {}
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void ReturnResources(std::vector<ReturnedResource> resources) override {
    returned_ += resources.size();
  }
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t) override {}

  void WaitForAck() {
    base::RunLoop loop;
    quit_ = loop.QuitClosure();
    loop.Run();
  }
  size_t returned() const { return returned_; }
  base::TimeTicks acked() const { return acked_; }

 private:
  base::RepeatingClosure quit_;
  size_t returned_ = 0;
  base::TimeTicks acked_;
};

// On the compositor thread, what the sink calls to reach its client: notes when the ack leaves
// and sends it on over the client's pipe. The time is written before the ack is, so the client,
// having read the ack, reads it safely.
class TimedClient : public wire::CompositorFrameSinkClient {
 public:
  explicit TimedClient(weft::PendingRemote<wire::CompositorFrameSinkClient> client)
      : client_(std::move(client)) {}

  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override {
    ack_sent_ = base::TimeTicks::Now();
    client_->DidReceiveCompositorFrameAck(std::move(resources));
  }
  void OnBeginFrame(BeginFrameArgs args,
                    std::map<uint32_t, FrameTimingDetails> details) override {
    client_->OnBeginFrame(args, std::move(details));
  }
  void OnBeginFrameSourcePausedChanged(bool paused) override {
    client_->OnBeginFrameSourcePausedChanged(paused);
  }
  void ReturnResources(std::vector<ReturnedResource> resources) override {
    client_->ReturnResources(std::move(resources));
  }
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) override {
    client_->OnCompositorFrameTransitionDirectiveProcessed(sequence_id);
  }

  base::TimeTicks ack_sent() const { return ack_sent_; }

 private:
  weft::Remote<wire::CompositorFrameSinkClient> client_;
  base::TimeTicks ack_sent_;
};

// On the compositor thread, the client's pipe into a sink of the manager: notes when a frame
// has been validated and read, then submits it.
class TimedSink : public SubmitOnlySink {
 public:
  TimedSink(FrameSinkManagerImpl* manager, weft::PendingReceiver<wire::CompositorFrameSink> receiver,
            weft::PendingRemote<wire::CompositorFrameSinkClient> client)
      : client_(std::move(client)),
        support_(&client_, manager, kSinkId, /*is_root=*/false),
        receiver_(this, std::move(receiver)) {}

  void SubmitCompositorFrame(LocalSurfaceId local_surface_id, CompositorFrame frame,
                             std::optional<HitTestRegionList> hit_test_region_list,
                             uint64_t submit_time) override {
    read_ = base::TimeTicks::Now();
    std::ignore = support_.MaybeSubmitCompositorFrame(
        local_surface_id, std::move(frame), std::move(hit_test_region_list), submit_time, {});
  }

  // Both written before the frame's ack leaves, so readable once it has arrived.
  base::TimeTicks read() const { return read_; }
  base::TimeTicks ack_sent() const { return client_.ack_sent(); }

 private:
  TimedClient client_;
  CompositorFrameSinkSupport support_;
  weft::Receiver<wire::CompositorFrameSink> receiver_;
  base::TimeTicks read_;
};

// The service side of the round trip, made and destroyed on the compositor thread.
struct Service {
  std::unique_ptr<FrameSinkManagerImpl> manager;
  std::unique_ptr<TimedSink> timed_sink;
};

// Does nothing with what it is given: the cost of reading is the stub's.
class NullSink : public SubmitOnlySink {
 public:
  void SubmitCompositorFrame(LocalSurfaceId, CompositorFrame frame,
                             std::optional<HitTestRegionList>, uint64_t) override {
    quads_ += frame.render_pass_list.back()->quad_list.size();
  }

  size_t quads() const { return quads_; }

 private:
  size_t quads_ = 0;
};

// A proxy over a pipe whose other end the benchmark holds, so messages can be taken out whole.
template <typename Interface>
struct ProxyAndPeer {
  ProxyAndPeer() {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    remote.Bind(weft::PendingRemote<Interface>(std::move(pipe.handle0), 0));
    peer = std::move(pipe.handle1);
  }
  weft::Message Take() {
    weft::Message message;
    peer.get()->TakeMessageIf([](const weft::Message&) { return true; }, &message);
    return message;
  }

  weft::Remote<Interface> remote;
  weft::ScopedMessagePipeHandle peer;
};

void MakeService(Service* service, weft::PendingReceiver<wire::CompositorFrameSink> receiver,
                 weft::PendingRemote<wire::CompositorFrameSinkClient> client) {
  service->manager = std::make_unique<FrameSinkManagerImpl>(FrameSinkManagerImpl::InitParams());
  service->timed_sink = std::make_unique<TimedSink>(service->manager.get(), std::move(receiver),
                                                    std::move(client));
}

// Runs `task` on `runner` and returns once it has run: at once if that is this thread.
void RunOnService(base::SingleThreadTaskRunner* runner, base::OnceClosure task) {
  if (runner->BelongsToCurrentThread()) return std::move(task).Run();
  CHECK(base::test::RunOn(runner, std::move(task)));
}

// Sends frames to a service on `service_runner` and waits for each ack. With the service on the
// client's own thread the path has every stage, each message fresh, and no thread hop.
void RunRoundTrips(benchmark::State& state, base::SingleThreadTaskRunner* service_runner) {
  Service service;
  AckWaiter client;
  weft::Receiver<wire::CompositorFrameSinkClient> client_receiver(&client);
  weft::Remote<wire::CompositorFrameSink> sink;
  RunOnService(service_runner,
               base::BindOnce(&MakeService, &service, sink.BindNewPipeAndPassReceiver(),
                              client_receiver.BindNewPipeAndPassRemote()));

  const LocalSurfaceId local_surface_id(1, 1, base::UnguessableToken::Create());
  uint32_t frame_token = 1;
  // Per stage, summed over all frames.
  base::TimeDelta send, to_sink, in_sink, back;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CompositorFrame> batch = MakeBatch(&frame_token);
    state.ResumeTiming();
    for (CompositorFrame& frame : batch) {
      const base::TimeTicks start = base::TimeTicks::Now();
      sink->SubmitCompositorFrame(local_surface_id, std::move(frame), std::nullopt, 0);
      const base::TimeTicks sent = base::TimeTicks::Now();
      client.WaitForAck();
      send += sent - start;
      to_sink += service.timed_sink->read() - start;
      in_sink += service.timed_sink->ack_sent() - service.timed_sink->read();
      back += client.acked() - service.timed_sink->ack_sent();
    }
  }
  if (client.returned() + kResources !=
      static_cast<size_t>(state.iterations()) * kFramesPerBatch * kResources) {
    state.SkipWithError("resources were not returned");
  }
  ReportPerFrame(state);
  const double frames = static_cast<double>(state.iterations() * kFramesPerBatch);
  auto per_frame_us = [frames](base::TimeDelta total) {
    return benchmark::Counter(total.InMicrosecondsF() / frames);
  };
  state.counters["us_client_send_call"] = per_frame_us(send);
  state.counters["us_call_to_sink"] = per_frame_us(to_sink);
  state.counters["us_in_sink"] = per_frame_us(in_sink);
  state.counters["us_to_client_ack"] = per_frame_us(back);
  sink.reset();
  RunOnService(service_runner, base::BindOnce(
                                   [](Service* service) {
                                     service->timed_sink.reset();
                                     service->manager.reset();
                                   },
                                   &service));
}

void BM_PipeRoundTrip(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  base::Thread compositor("compositor");
  compositor.Start();
  RunRoundTrips(state, compositor.task_runner().get());
  compositor.Stop();
}
BENCHMARK(BM_PipeRoundTrip)->UseRealTime()->MeasureProcessCPUTime();

// The peer of the round trip: the same path with client and service on one thread.
void BM_PipeOneThread(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  RunRoundTrips(state, task_environment.GetMainThreadTaskRunner().get());
}
BENCHMARK(BM_PipeOneThread)->UseRealTime()->MeasureProcessCPUTime();

// The two thread hops alone: a task to the compositor thread that posts the client's wake-up
// back, with no message in it.
void BM_ThreadHops(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  base::Thread compositor("compositor");
  compositor.Start();
  const base::scoped_refptr<base::SingleThreadTaskRunner> client_runner =
      task_environment.GetMainThreadTaskRunner();
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerBatch; ++i) {
      base::RunLoop loop;
      compositor.task_runner()->PostTask(
          FROM_HERE,
          base::BindOnce(
              [](base::SingleThreadTaskRunner* client, base::OnceClosure quit) {
                client->PostTask(FROM_HERE, std::move(quit));
              },
              base::Unretained(client_runner.get()), base::OnceClosure(loop.QuitClosure())));
      loop.Run();
    }
  }
  ReportPerFrame(state);
  compositor.Stop();
}
BENCHMARK(BM_ThreadHops)->UseRealTime()->MeasureProcessCPUTime();

// Client: serialising the frame into its message and queueing it on the pipe.
void BM_Stage1_Serialise(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  ProxyAndPeer<wire::CompositorFrameSink> sink;
  const LocalSurfaceId local_surface_id(1, 1, base::UnguessableToken::Create());
  uint32_t frame_token = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CompositorFrame> batch = MakeBatch(&frame_token);
    state.ResumeTiming();
    for (CompositorFrame& frame : batch) {
      sink.remote->SubmitCompositorFrame(local_surface_id, std::move(frame), std::nullopt, 0);
      benchmark::DoNotOptimize(sink.Take());
    }
  }
  ReportPerFrame(state);
}
BENCHMARK(BM_Stage1_Serialise);

// Compositor thread: checking the message's bytes before anything reads them.
void BM_Stage2_Validate(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  ProxyAndPeer<wire::CompositorFrameSink> sink;
  sink.remote->SubmitCompositorFrame(LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
                                     MakeFrame(1), std::nullopt, 0);
  weft::Message message = sink.Take();
  wire::CompositorFrameSinkRequestValidator validator;
  if (!validator.Accept(&message)) return state.SkipWithError("refused");
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerBatch; ++i) benchmark::DoNotOptimize(validator.Accept(&message));
  }
  ReportPerFrame(state);
}
BENCHMARK(BM_Stage2_Validate);

// Compositor thread: reading the frame out of the validated message.
void BM_Stage3_Read(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  ProxyAndPeer<wire::CompositorFrameSink> sink;
  sink.remote->SubmitCompositorFrame(LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
                                     MakeFrame(1), std::nullopt, 0);
  weft::Message message = sink.Take();
  NullSink impl;
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerBatch; ++i)
      benchmark::DoNotOptimize(wire::CompositorFrameSinkStubDispatch::Accept(&impl, &message));
  }
  if (impl.quads() != static_cast<size_t>(state.iterations()) * kFramesPerBatch * kQuads)
    state.SkipWithError("frames were not read whole");
  ReportPerFrame(state);
}
BENCHMARK(BM_Stage3_Read);

// Compositor thread: the sink's checks, queueing and activation, and the ack that carries the
// previous frame's resources to its client.
void BM_Stage4_SubmitAndActivate(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams()};
  ProxyAndPeer<wire::CompositorFrameSinkClient> client;
  CompositorFrameSinkSupport support(client.remote.get(), &manager, kSinkId, /*is_root=*/false);
  const LocalSurfaceId local_surface_id(1, 1, base::UnguessableToken::Create());
  uint32_t frame_token = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CompositorFrame> batch = MakeBatch(&frame_token);
    state.ResumeTiming();
    for (CompositorFrame& frame : batch) {
      benchmark::DoNotOptimize(support.MaybeSubmitCompositorFrame(
          local_surface_id, std::move(frame), std::nullopt, 0, {}));
      benchmark::DoNotOptimize(client.Take());
    }
  }
  ReportPerFrame(state);
}
BENCHMARK(BM_Stage4_SubmitAndActivate);

// Client: validating and reading the ack with 20 returned resources.
void BM_Stage5_ReceiveAck(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  ProxyAndPeer<wire::CompositorFrameSinkClient> client;
  std::vector<ReturnedResource> resources =
      TransferableResource::ReturnResources(MakeFrame(1).resource_list);
  client.remote->DidReceiveCompositorFrameAck(std::move(resources));
  weft::Message message = client.Take();
  wire::CompositorFrameSinkClientRequestValidator validator;
  AckWaiter impl;
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerBatch; ++i) {
      benchmark::DoNotOptimize(validator.Accept(&message));
      benchmark::DoNotOptimize(
          wire::CompositorFrameSinkClientStubDispatch::Accept(&impl, &message));
    }
  }
  if (impl.returned() != static_cast<size_t>(state.iterations()) * kFramesPerBatch * kResources)
    state.SkipWithError("acks were not read whole");
  ReportPerFrame(state);
}
BENCHMARK(BM_Stage5_ReceiveAck);

}  // namespace
}  // namespace loom
