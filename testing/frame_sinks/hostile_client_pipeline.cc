/*
 * Runs a display service, a browser with one well-behaved client, and a group of hostile sinks in
 * one process, each of the three on its own thread, so that tests can measure what the good client
 * still gets. Start builds them in that order and hands each its pipe ends. From then on the
 * service sends begin frames, a ScriptedClient passes them to its callback, and the callback
 * submits frames back through the sink. Counters written on the client threads are atomics, so a
 * test can poll them from its own thread, while caches and time scales are read by a task on the
 * compositor thread. The destructor takes each side apart on the thread that bound it, clients
 * before the service.
 */
#include "testing/frame_sinks/hostile_client_pipeline.h"

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/display_private.weft.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/skia/skia_renderer.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/bind.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gl/gl_bindings.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/frame_sinks/gpu_display_service.h"
#include "testing/frame_sinks/software_display_service.h"
#include "testing/frame_sinks/thread_test_util.h"

namespace loom {
namespace {

// Client ids 1 and 2 are taken here, so HostileSinkIds counts its clients from 3.
constexpr FrameSinkId kRootId(1, 1);
constexpr FrameSinkId kGoodId(2, 1);

// The hostile sinks, client by client.
std::vector<FrameSinkId> HostileSinkIds(int clients, int sinks_per_client) {
  // The order is relied on: Start, Outside::Start and HostileSide each work from this list, and
  // the pipe ends at index i belong to the id at index i.
  std::vector<FrameSinkId> ids;
  // Two clients with two sinks each give (3,1), (3,2), (4,1), (4,2).
  for (int client = 0; client < clients; ++client) {
    for (int sink = 0; sink < sinks_per_client; ++sink)
      ids.emplace_back(static_cast<uint32_t>(3 + client), static_cast<uint32_t>(1 + sink));
  }
  return ids;
}

// The one rect serves as both the layer's and its visible part, with no clip. Callers pass sorting
// context 0 for a lone flat quad and 1 for planes that share a context.
SharedQuadState* AddState(CompositorRenderPass* pass, const gfx::Rect& rect,
                          const gfx::Transform& transform, int sorting_context_id) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/true, 1.0f, SkBlendMode::kSrcOver, sorting_context_id);
  return state;
}

// A client end that hands every begin frame to `on_begin_frame`, counts acknowledgements
// and returned resources where it is given counters, and runs `on_ack` after each
// acknowledgement where it is given one.
class ScriptedClient : public wire::CompositorFrameSinkClient {
 public:
  using OnBeginFrameCallback =
      std::function<void(const BeginFrameArgs&, const std::map<uint32_t, FrameTimingDetails>&)>;

  // A null counter means that event is not counted, and an empty `on_ack` is skipped. The counters
  // are kept as pointers, so they must outlive the client.
  explicit ScriptedClient(OnBeginFrameCallback on_begin_frame,
                          std::atomic<int>* acknowledged = nullptr,
                          std::atomic<int>* returned = nullptr,
                          std::function<void()> on_ack = {})
      : on_begin_frame_(std::move(on_begin_frame)), acknowledged_(acknowledged),
        returned_(returned), on_ack_(std::move(on_ack)) {}

  // Connects through the browser's manager and asks for begin frames.
  void Connect(wire::FrameSinkManager* manager, const FrameSinkId& id) {
    manager->CreateCompositorFrameSink(id, std::nullopt, sink_.BindNewPipeAndPassReceiver(),
                                       receiver_.BindNewPipeAndPassRemote());
    // Needed for anything to happen: the good client submits only in answer to a begin frame.
    sink_->SetNeedsBeginFrame(true);
  }
  // Binds ends whose other ends another thread handed to the manager, and asks for begin frames.
  void Bind(weft::PendingRemote<wire::CompositorFrameSink> sink,
            weft::PendingReceiver<wire::CompositorFrameSinkClient> client) {
    // Must run on the thread that is to receive the callbacks, since binding ties both ends to the
    // current one. Start therefore calls it in a task on the hostile thread.
    sink_.Bind(std::move(sink));
    receiver_.Bind(std::move(client));
    sink_->SetNeedsBeginFrame(true);
  }

  wire::CompositorFrameSink* sink() { return sink_.get(); }
  // For the root client, whose sink is the associated remote in Outside. `sink_` stays unbound
  // then, so sink() must not be used on such a client.
  weft::PendingRemote<wire::CompositorFrameSinkClient> BindNewPipeAndPassRemote() {
    return receiver_.BindNewPipeAndPassRemote();
  }

  // wire::CompositorFrameSinkClient:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override {
    // Counted before `on_ack_` runs, so a reaction that reads the count sees this acknowledgement
    // in it. Resources that come with it take the same path as those returned on their own.
    if (acknowledged_) ++*acknowledged_;
    ReturnResources(std::move(resources));
    if (on_ack_) on_ack_();
  }
  void OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) override {
    on_begin_frame_(args, details);
  }
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void ReturnResources(std::vector<ReturnedResource> resources) override {
    // Adds the length of the list: an acknowledgement carrying two entries adds 2, an empty one
    // adds nothing.
    if (returned_) *returned_ += static_cast<int>(resources.size());
  }
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t) override {}

 private:
  const OnBeginFrameCallback on_begin_frame_;
  std::atomic<int>* const acknowledged_;
  std::atomic<int>* const returned_;
  const std::function<void()> on_ack_;
  weft::Remote<wire::CompositorFrameSink> sink_;
  // Declared last so that it is destroyed first: the pipe closes before the callbacks and the sink
  // it would reach are gone.
  weft::Receiver<wire::CompositorFrameSinkClient> receiver_{this};
};

// One hostile sink, as the behaviours see it. A begin frame is recorded and then passed to the
// behaviour, which can answer with Submit or go to the sink directly. All of this runs on the
// hostile thread; only the counts are meant for others.
class Hostile final : public HostileClientPipeline::HostileClient {
 public:
  Hostile(HostileClientPipeline::Behaviour behaviour,
          HostileClientPipeline::AckBehaviour on_ack, const FrameSinkId& frame_sink_id,
          const LocalSurfaceId& surface, const gfx::Size& size)
      : behaviour_(std::move(behaviour)),
        on_ack_(std::move(on_ack)),
        frame_sink_id_(frame_sink_id),
        surface_(surface),
        size_(size),
        client_(
            [this](const BeginFrameArgs& args, const auto&) {
              // Raised before the behaviour runs, while `begin_frames_handled_` is raised after
              // it. While the third frame is being made the two read 3 and 2, so equal counts mean
              // no behaviour is at work.
              ++begin_frames_;
              last_begin_frame_ = args;
              behaviour_(this, args);
              ++begin_frames_handled_;
            },
            &acknowledgements_, nullptr,
            [this] {
              if (on_ack_) on_ack_(this);
            }) {}

  ScriptedClient& client() { return client_; }

  wire::CompositorFrameSink* sink() override { return client_.sink(); }
  const FrameSinkId& frame_sink_id() const override { return frame_sink_id_; }
  const LocalSurfaceId& embedded_surface() const override { return surface_; }
  const gfx::Size& size() const override { return size_; }
  int begin_frames() const override { return begin_frames_.load(); }
  int acknowledgements() const override { return acknowledgements_.load(); }
  // Unlike the counts this is no atomic: it is written on the hostile thread and belongs to
  // callbacks running there.
  const BeginFrameArgs& last_begin_frame() const override { return last_begin_frame_; }
  void Submit(const LocalSurfaceId& surface, CompositorFrame frame) override {
    // Counts frames sent, whether or not the service has taken them. A behaviour that submits
    // through sink() instead is not counted.
    ++frames_submitted_;
    sink()->SubmitCompositorFrame(surface, std::move(frame), std::nullopt, 0);
  }
  int frames_submitted() const override { return frames_submitted_.load(); }
  int begin_frames_handled() const override { return begin_frames_handled_.load(); }

 private:
  const HostileClientPipeline::Behaviour behaviour_;
  const HostileClientPipeline::AckBehaviour on_ack_;
  const FrameSinkId frame_sink_id_;
  const LocalSurfaceId surface_;
  const gfx::Size size_;
  std::atomic<int> begin_frames_{0};
  std::atomic<int> acknowledgements_{0};
  std::atomic<int> frames_submitted_{0};
  std::atomic<int> begin_frames_handled_{0};
  BeginFrameArgs last_begin_frame_;
  // Last, because its callbacks use the members above and it holds the address of
  // `acknowledgements_`. It is thus built after them and destroyed before them.
  ScriptedClient client_;
};

}  // namespace

// The display's service, as the output asks.
struct HostileClientPipeline::Service {
  explicit Service(Output output) {
    // Exactly one of the two pointers is set, which manager() relies on. Both GPU renderers share
    // the second service; the choice between them is made by the renderer settings in
    // Outside::Start.
    if (output == Output::kSoftware) {
      software = std::make_unique<SoftwareDisplayService>();
    } else {
      gpu = std::make_unique<GpuDisplayService>();
    }
  }
  FrameSinkManagerImpl& manager() { return software ? software->manager : gpu->manager(); }
  // On the compositor thread; null before the root sink is made.
  const Display* root_display() {
    const RootCompositorFrameSinkImpl* root = manager().GetRootFrameSinkForTesting(kRootId);
    return root ? root->display() : nullptr;
  }

  std::unique_ptr<SoftwareDisplayService> software;
  std::unique_ptr<GpuDisplayService> gpu;
};

// The ends of the hostile client's pipes: the client binds its own, the browser hands the
// others to the manager.
struct HostileClientPipeline::HostileEnds {
  HostileEnds()
      : sink_receiver(sink.InitWithNewPipeAndPassReceiver()),
        client(client_remote.InitWithNewPipeAndPassReceiver()) {}

  // Each remote must stay declared before the receiver made from it. Members are initialised in
  // declaration order, so with the two swapped the remote would be constructed after its pipe was
  // made and lose it.
  weft::PendingRemote<wire::CompositorFrameSink> sink;
  weft::PendingReceiver<wire::CompositorFrameSink> sink_receiver;
  weft::PendingRemote<wire::CompositorFrameSinkClient> client_remote;
  weft::PendingReceiver<wire::CompositorFrameSinkClient> client;
};

// The hostile sinks, on a thread of their own as a process of their own would be: what they
// spend making their frames delays nobody else's.
struct HostileClientPipeline::HostileSide {
  // Each sink gets its own copy of the behaviour and the reaction. All share one local surface id,
  // but their frame sink ids differ, so their surfaces do too.
  HostileSide(const Behaviour& behaviour, const AckBehaviour& on_ack,
              const std::vector<FrameSinkId>& ids, const LocalSurfaceId& surface,
              const gfx::Size& size) {
    for (const FrameSinkId& id : ids)
      hostiles.push_back(std::make_unique<Hostile>(behaviour, on_ack, id, surface, size));
  }
  // Their clients hold pointers to them.
  std::vector<std::unique_ptr<Hostile>> hostiles;
};

// The browser and the good client.
struct HostileClientPipeline::Outside {
  Outside(HostileClientPipeline* pipeline, const Options& options,
          const LocalSurfaceId& hostile_surface)
      : hostile_surface(hostile_surface),
        client_size(options.client_size),
        good(
            [this, pipeline, output = options.output](const BeginFrameArgs& args,
                                     const std::map<uint32_t, FrameTimingDetails>& details) {
              // One begin frame can report several presentations: details for two frames add 2
              // here but note a single moment, that of the begin frame's arrival.
              pipeline->good_frames_presented_ += static_cast<int>(details.size());
              if (!details.empty()) pipeline->NotePresentation();
              // Raised before use, so the first frame carries token 1. On a GPU output the same
              // number is the resource's id.
              ++good_frame_token;
              // A GPU display gets a GPU resource, a new one every frame, so that the last
              // one goes back each time.
              CompositorFrame frame =
                  output == Output::kSoftware
                      ? CompositorFrameBuilder(client_size).Build()
                      : MakeTextureFrame(client_size, good_frame_token, GL_TEXTURE_2D);
              frame.metadata.frame_token = good_frame_token;
              // Answers exactly this begin frame and says that it brought damage.
              frame.metadata.begin_frame_ack = BeginFrameAck(args, true);
              good.sink()->SubmitCompositorFrame(good_surface, std::move(frame), std::nullopt, 0);
            },
            &pipeline->good_frames_acknowledged_, &pipeline->good_resources_returned_) {}

  void Start(weft::PendingRemote<wire::FrameSinkManager> remote, const Options& options,
             std::vector<HostileEnds>* hostile_ends) {
    const Output output = options.output;
    const std::vector<FrameSinkId> hostile_ids =
        HostileSinkIds(options.hostile_clients, options.hostile_sinks_per_client);
    manager.Bind(std::move(remote));
    for (const FrameSinkId& id : {kRootId, kGoodId})
      manager->RegisterFrameSinkId(id, /*report_activation=*/false);
    // The display belongs to the root sink; the clients are made its children so that its begin
    // frames reach them.
    manager->RegisterFrameSinkHierarchy(kRootId, kGoodId);
    std::vector<std::pair<SurfaceId, gfx::Rect>> cells = {
        {SurfaceId(kGoodId, good_surface), gfx::Rect(client_size)}};
    // All hostile sinks are embedded in the same cell, one over the other, to the right of the
    // good client. With a client size of 100x50 the good one is at (0,0), each hostile one at
    // (100,0), and the display is 200x50.
    for (const FrameSinkId& id : hostile_ids) {
      manager->RegisterFrameSinkId(id, /*report_activation=*/false);
      manager->RegisterFrameSinkHierarchy(kRootId, id);
      cells.emplace_back(SurfaceId(id, hostile_surface),
                         gfx::Rect(gfx::Point(client_size.width(), 0), client_size));
    }

    wire::RootCompositorFrameSinkParams params;
    params.frame_sink_id = kRootId;
    params.gpu_compositing = output != Output::kSoftware;
    params.renderer_settings.use_skia_renderer = output == Output::kSkia;
    // Without the limit frames follow one another as fast as the service manages, not at a
    // display's refresh rate.
    params.disable_frame_rate_limit = !options.frame_rate_limit;
    params.compositor_frame_sink = root_sink.BindNewPipeAndPassReceiver();
    params.compositor_frame_sink_client = root_client.BindNewPipeAndPassRemote();
    params.display_private = display_private.BindNewPipeAndPassReceiver();
    // Kept but never bound: nothing here handles the display's messages, while dropping this end
    // would disconnect the service's.
    display_client = params.display_client.InitWithNewPipeAndPassReceiver();
    // Has to precede the calls on `display_private` and `root_sink`: these are associated ends,
    // usable only once their other halves have been sent over a pipe, and `params` carries them.
    manager->CreateRootCompositorFrameSink(std::move(params));
    const gfx::Size display_size(2 * client_size.width(), client_size.height());
    display_private->Resize(display_size);
    display_private->SetDisplayVisible(true);
    // Sent once. It names the clients' surfaces before any of them has a frame; afterwards only
    // the clients submit, and the root client declines its begin frames.
    root_sink->SubmitCompositorFrame(
        LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
        MakeEmbeddingFrame(display_size, cells), std::nullopt, 0);

    good.Connect(manager.get(), kGoodId);
    for (size_t i = 0; i < hostile_ids.size(); ++i) {
      // Takes the service's half of each pair of pipes. The other half stays in `hostile_ends` for
      // the hostile thread, which binds it in Start's last stage.
      manager->CreateCompositorFrameSink(hostile_ids[i], std::nullopt,
                                         std::move((*hostile_ends)[i].sink_receiver),
                                         std::move((*hostile_ends)[i].client_remote));
    }
  }

  const LocalSurfaceId hostile_surface;
  const gfx::Size client_size;

  weft::Remote<wire::FrameSinkManager> manager;
  weft::AssociatedRemote<wire::CompositorFrameSink> root_sink;
  // The browser answers the begin frames it is sent for its root frame's timing details.
  ScriptedClient root_client{[this](const BeginFrameArgs& args, const auto&) {
    root_sink->DidNotProduceFrame(BeginFrameAck(args, false));
  }};
  weft::AssociatedRemote<wire::DisplayPrivate> display_private;
  weft::PendingReceiver<wire::DisplayClient> display_client;
  // Fixed for the whole run: the root frame embeds this very id, so frames submitted under another
  // would not show in the good client's cell.
  const LocalSurfaceId good_surface{1, 1, base::UnguessableToken::Create()};
  uint32_t good_frame_token = 0;
  // Last, since its callback uses the token, the size and the surface id above; it is destroyed
  // before them.
  ScriptedClient good;
};

HostileClientPipeline::HostileClientPipeline() = default;

// The clients go before the service they talk to. The IsRunning checks cover a Start that failed
// midway or was never called, and resetting a side that was not made does nothing.
HostileClientPipeline::~HostileClientPipeline() {
  // Posted, not waited for with a timeout: a thread still busy with a heavy frame must still
  // destroy what it bound, and stopping runs what was posted before it joins.
  if (hostile_thread_.IsRunning()) {
    hostile_thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce([](std::unique_ptr<HostileSide>* side) { side->reset(); },
                                  &hostile_side_));
  }
  hostile_thread_.Stop();
  if (outside_thread_.IsRunning()) {
    outside_thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce([](std::unique_ptr<Outside>* outside) { outside->reset(); },
                                  &outside_));
  }
  outside_thread_.Stop();
  if (compositor_thread_.IsRunning()) {
    compositor_thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce([](std::unique_ptr<Service>* service) { service->reset(); },
                                  &service_));
  }
  compositor_thread_.Stop();
  // Only a pool that Start made is taken away, and only after the three threads have stopped; one
  // found already in place is left alone.
  if (owns_thread_pool_) base::ThreadPoolInstance::Set(nullptr);
}

// The stages are joined by `&&`, so each runs only if the one before it succeeded. After a false
// return the object may be partly built, which the destructor copes with.
bool HostileClientPipeline::Start(const Options& options, Behaviour hostile,
                                  AckBehaviour hostile_on_ack) {
  if (!base::ThreadPoolInstance::Get()) {
    base::ThreadPoolInstance::CreateAndStartWithDefaultParams("service");
    owns_thread_pool_ = true;
  }
  if (!compositor_thread_.Start() || !outside_thread_.Start() || !hostile_thread_.Start())
    return false;
  weft::PendingRemote<wire::FrameSinkManager> remote;
  weft::PendingReceiver<wire::FrameSinkManager> receiver = remote.InitWithNewPipeAndPassReceiver();
  // Made here because two threads need the same token: the browser embeds this surface and the
  // hostile sinks submit to it.
  const LocalSurfaceId hostile_surface(1, 1, base::UnguessableToken::Create());
  // One entry for each hostile sink, so 2 clients with 3 sinks each need 6. The outside stage and
  // the hostile stage each move out their own half.
  std::vector<HostileEnds> ends(
      HostileSinkIds(options.hostile_clients, options.hostile_sinks_per_client).size());
  return test::RunOn(compositor_thread_.task_runner().get(),
                     base::BindOnce(
                         [](HostileClientPipeline* pipeline, Output output,
                            weft::PendingReceiver<wire::FrameSinkManager> receiver) {
                           // Must run on the compositor thread itself, as it asks for the calling
                           // thread's clock. The id can then be read from other threads.
                           pthread_getcpuclockid(pthread_self(), &pipeline->compositor_clock_);
                           pipeline->service_ = std::make_unique<Service>(output);
                           pipeline->service_->manager().BindAndSetClient(
                               std::move(receiver), nullptr,
                               weft::PendingRemote<wire::FrameSinkManagerClient>());
                         },
                         this, options.output, std::move(receiver))) &&
         test::RunOn(outside_thread_.task_runner().get(),
                     base::BindOnce(
                         [](HostileClientPipeline* pipeline, const LocalSurfaceId* surface,
                            weft::PendingRemote<wire::FrameSinkManager> remote,
                            Options options, std::vector<HostileEnds>* ends) {
                           pipeline->outside_ =
                               std::make_unique<Outside>(pipeline, options, *surface);
                           pipeline->outside_->Start(std::move(remote), options, ends);
                         },
                         this, &hostile_surface, std::move(remote), options, &ends)) &&
         test::RunOn(hostile_thread_.task_runner().get(),
                     base::BindOnce(
                         [](HostileClientPipeline* pipeline, Behaviour* hostile,
                            AckBehaviour* on_ack, const LocalSurfaceId* surface,
                            const Options* options, std::vector<HostileEnds>* ends) {
                           pipeline->hostile_side_ = std::make_unique<HostileSide>(
                               *hostile, *on_ack,
                               HostileSinkIds(options->hostile_clients,
                                              options->hostile_sinks_per_client),
                               *surface, options->client_size);
                           std::vector<std::unique_ptr<Hostile>>& hostiles =
                               pipeline->hostile_side_->hostiles;
                           for (size_t i = 0; i < hostiles.size(); ++i) {
                             hostiles[i]->client().Bind(std::move((*ends)[i].sink),
                                                        std::move((*ends)[i].client));
                           }
                         },
                         this, &hostile, &hostile_on_ack, &hostile_surface, &options, &ends));
}

// Meant for the interface's int getters, which Hostile backs with atomics, so it can be called
// from the test's thread while the sinks run. Three sinks at 4, 0 and 2 give 6; before the hostile
// side exists the sum is 0.
int HostileClientPipeline::SumOverHostiles(int (HostileClient::*count)() const) const {
  int sum = 0;
  if (hostile_side_) {
    for (const auto& hostile : hostile_side_->hostiles) sum += (hostile.get()->*count)();
  }
  return sum;
}

// The CPU time the thread has used since it started, so a cost is the difference between two
// readings. Time spent waiting is not in it.
base::TimeDelta HostileClientPipeline::CompositorThreadCpu() const {
  timespec now{};
  // `service_` is tested first because the clock id is set just before it: without a service there
  // may be no clock to read. Zero stands for both failures.
  if (!service_ || clock_gettime(compositor_clock_, &now) != 0) return base::TimeDelta();
  // Whole microseconds, rounded down: 2 s and 1,500,999 ns become 2,001,500 microseconds.
  return base::Seconds(now.tv_sec) + base::Microseconds(now.tv_nsec / 1000);
}

// Asks on the compositor thread, where the renderer works, and waits for the answer. If the task
// cannot be run the sizes keep their defaults.
HostileClientPipeline::ColorCaches HostileClientPipeline::ColorCacheSizes() {
  ColorCaches caches;
  (void)test::RunOn(
      compositor_thread_.task_runner().get(),
      base::BindOnce(
          [](Service* service, ColorCaches* caches) {
            const Display* display = service->root_display();
            const DirectRenderer* renderer = display ? display->renderer_for_testing() : nullptr;
            // A cast of a null renderer gives null, so with no display yet neither branch is
            // taken. GL fills the transform and program counts, Skia the filter count, and a
            // software renderer leaves all at their defaults.
            if (const auto* gl = dynamic_cast<const GLRenderer*>(renderer)) {
              caches->transforms = gl->program_cache_for_testing().color_transform_count();
              caches->programs = gl->program_cache_for_testing().program_count();
            } else if (const auto* skia = dynamic_cast<const SkiaRenderer*>(renderer)) {
              caches->filters = skia->color_filter_cache_size_for_testing();
            }
          },
          service_.get(), &caches));
  return caches;
}

// Reads the scale of the first hostile client only: HostileSinkIds(1, 1) holds just (3,1), so
// client 3 is asked for, however many there are. The result is 0 while there is no display or
// aggregator.
int64_t HostileClientPipeline::HostileTimeScale() {
  int64_t scale = 0;
  (void)test::RunOn(
      compositor_thread_.task_runner().get(),
      base::BindOnce(
          [](Service* service, int64_t* scale) {
            const Display* display = service->root_display();
            const SurfaceAggregator* aggregator =
                display ? display->aggregator_for_testing() : nullptr;
            if (aggregator) {
              *scale = aggregator->time_scales().ScaleOf(HostileSinkIds(1, 1).front().client_id());
            }
          },
          service_.get(), &scale));
  return scale;
}

base::TimeDelta HostileClientPipeline::longest_good_frame_gap() const {
  return base::Microseconds(longest_good_frame_gap_us_.load());
}

void HostileClientPipeline::NotePresentation() {
  const base::TimeTicks now = base::TimeTicks::Now();
  // The first presentation only sets the starting point, as there is no gap before it. The field
  // needs no atomic: it is touched on the good client's thread.
  if (!last_presentation_seen_.is_null()) {
    const int64_t gap = (now - last_presentation_seen_).InMicroseconds();
    int64_t longest = longest_good_frame_gap_us_.load();
    // Keeps the maximum. A failed exchange reloads `longest`, so the loop ends once the gap is
    // stored or one at least as long is there. With 900 stored, a gap of 1200 replaces it and one
    // of 500 changes nothing.
    while (gap > longest && !longest_good_frame_gap_us_.compare_exchange_weak(longest, gap)) {
    }
  }
  last_presentation_seen_ = now;
}

bool HostileClientPipeline::WaitForGoodFrames(int count, base::TimeDelta timeout) {
  // Counts from now, not from the start of the run: with 7 frames already presented and a count of
  // 5, it waits for 12. More may have arrived by the time it returns.
  const int target = good_frames_presented() + count;
  return WaitUntil([this, target] { return good_frames_presented() >= target; }, timeout);
}

// Polls on the calling thread, so the condition may read only what is fit to be read there, such
// as the atomic counts.
bool HostileClientPipeline::WaitUntil(const std::function<bool()>& condition,
                                      base::TimeDelta timeout) {
  const base::TimeTicks give_up = base::TimeTicks::Now() + timeout;
  // The condition is checked before the clock, so one that already holds succeeds even with a zero
  // timeout, and one that came true during the last sleep still counts.
  while (!condition()) {
    if (base::TimeTicks::Now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// One opaque quad over the whole frame, showing the whole texture. Only a fresh mailbox name is
// generated here; no image is created behind it.
CompositorFrame MakeTextureFrame(const gfx::Size& size, uint32_t resource_id,
                                 uint32_t texture_target) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(resource_id);
  resource.size = size;
  resource.format = RGBA_8888;
  resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
  resource.mailbox_holder.texture_target = texture_target;
  // The quad refers to the resource by id, so the frame has to list that same resource.
  CompositorFrame frame = CompositorFrameBuilder(size).SetResources({resource}).Build();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  const gfx::Rect rect(size);
  const float opacity[4] = {1, 1, 1, 1};
  pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      AddState(pass, rect, gfx::Transform(), 0), rect, rect, /*needs_blending=*/false,
      resource.id, /*premultiplied_alpha=*/true, gfx::PointF(), gfx::PointF(1, 1),
      SK_ColorTRANSPARENT, opacity, /*y_flipped=*/false, /*nearest_neighbor=*/false,
      /*secure_output_only=*/false, gfx::ProtectedVideoType::kClear);
  return frame;
}

// Adds `count` planes of 10x10, whatever the frame's size, all tilted alike and in one sorting
// context. Being parallel, no plane cuts through another.
CompositorFrame MakeParallelPlanesFrame(const gfx::Size& size, int count) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  const gfx::Rect rect(10, 10);
  for (int i = 0; i < count; ++i) {
    // Each plane needs its own transform, and so its own shared state. For a count of 3 the planes
    // lie at depths 0, 1 and 2, each turned by the same 10 degrees.
    gfx::Transform transform;
    transform.Translate3d(0, 0, static_cast<float>(i));
    transform.RotateAboutYAxis(10);
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(
        AddState(pass, rect, transform, /*sorting_context_id=*/1), rect, rect, SK_ColorRED, false);
  }
  return frame;
}

}  // namespace loom
