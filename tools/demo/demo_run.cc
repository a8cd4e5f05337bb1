#include "tools/demo/demo_run.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "loom/service/display/display.h"
#include "loom/service/display/display_observer.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/threading/thread.h"
#include "platform/base/trace_event/trace_recorder.h"
#include "platform/base/unguessable_token.h"
#include "platform/win/fake_window.h"
#include "tools/demo/client_progress.h"
#include "tools/demo/demo_gpu.h"
#include "tools/demo/demo_scene.h"
#include "tools/demo/demo_task.h"
#include "tools/demo/duration_summary.h"

namespace loom::demo {
namespace {

constexpr uint32_t kClientIdBase = 100;

// Counts the frames a display draws, for an output without a window to count them in.
class DrawCounter : public DisplayObserver {
 public:
  // Watches the display of the root sink `root_id`, once it exists.
  void Watch(FrameSinkManagerImpl* manager, const FrameSinkId& root_id) {
    RootCompositorFrameSinkImpl* root = manager->GetRootFrameSinkForTesting(root_id);
    display_ = root ? root->display() : nullptr;
    if (display_) display_->AddObserver(this);
  }
  ~DrawCounter() override {
    if (display_) display_->RemoveObserver(this);
  }
  int draws() const { return draws_; }

  // DisplayObserver:
  void OnDisplayDidFinishFrame(const BeginFrameAck& ack) override { draws_ += ack.has_damage; }
  void OnDisplayDestroyed() override {
    display_->RemoveObserver(this);
    display_ = nullptr;
  }

 private:
  Display* display_ = nullptr;
  int draws_ = 0;
};

// The service as the GPU process holds it: on the compositor thread.
struct Service {
  explicit Service(DemoGpu* gpu)
      : output_surface_provider(
            gpu ? std::make_unique<OutputSurfaceProviderImpl>(
                      gpu->service(), gpu->executor(), gpu->service(), gpu->buffer_manager(),
                      gpu->service()->gpu_image_factory(), /*plain_device=*/false)
                : std::make_unique<OutputSurfaceProviderImpl>(/*plain_device=*/false)),
        manager(FrameSinkManagerImpl::InitParams(&bitmaps, output_surface_provider.get(),
                                                 gpu ? gpu->buffer_contexts() : nullptr)) {}

  ServerSharedBitmapManager bitmaps;
  std::unique_ptr<OutputSurfaceProviderImpl> output_surface_provider;
  FrameSinkManagerImpl manager;
  DrawCounter draw_counter;
};

struct ClientThread {
  explicit ClientThread(int index) : thread("client" + std::to_string(index)) {}
  base::Thread thread;
  std::unique_ptr<DemoClient> client;
};

// Asks the browser for a copy of the display's next frame, which takes one draw, and waits for
// it up to `patience`; empty when none came, and then the request is cancelled.
Image CopyDisplay(base::SingleThreadTaskRunner* browser_runner, DemoBrowser* browser,
                  base::TimeDelta patience) {
  // Shared with the request, which the browser keeps until it is answered or cancelled.
  struct Answer {
    Image copy;
    base::WaitableEvent copied;
  };
  auto answer = std::make_shared<Answer>();
  uint64_t id = 0;
  RunOn(browser_runner, base::BindOnce(
                            [](DemoBrowser* browser, std::shared_ptr<Answer> answer, uint64_t* id) {
                              *id = browser->RequestCopy([answer](const Image& image) {
                                answer->copy = image;
                                answer->copied.Signal();
                              });
                            },
                            browser, answer, &id));
  if (answer->copied.TimedWait(patience)) return answer->copy;
  RunOn(browser_runner, base::BindOnce(&DemoBrowser::CancelCopy, base::Unretained(browser), id));
  // The answer may have come just before the cancellation; after it, nothing changes it.
  return answer->copied.IsSignaled() ? answer->copy : Image();
}

// The durations of the display's aggregations and renderer draws in the recorded events.
void ReadDrawTimes(const std::vector<base::trace_event::RecordedTraceEvent>& events,
                   DemoReport* report) {
  DurationSummary aggregations;
  DurationSummary draws;
  for (const auto& event : events) {
    if (event.phase != TRACE_EVENT_PHASE_COMPLETE) continue;
    if (event.name == "DirectRenderer::DrawFrame") draws.Add(event.duration);
    if (event.name != "Graphics.Pipeline") continue;
    const base::trace_event::TraceArgValue* step = event.FindArg("step");
    const std::string* text = step ? std::get_if<std::string>(step) : nullptr;
    if (text && *text == "SurfaceAggregation") aggregations.Add(event.duration);
  }
  report->aggregation_time = aggregations.Mean();
  report->draw_time = draws.Mean();
}

// Waits until a frame whose capture began at or after `since` has arrived, or until `give_up`.
void WaitForCaptureSince(base::SingleThreadTaskRunner* browser_runner, DemoBrowser* browser,
                         base::TimeTicks since, base::TimeTicks give_up) {
  // The capturer may put off a frame that comes too soon after the last; a refresh asks for one
  // even when nothing changes.
  RunOn(browser_runner,
        base::BindOnce(&DemoBrowser::RefreshCapture, base::Unretained(browser)));
  while (base::TimeTicks::Now() < give_up) {
    bool arrived = false;
    RunOn(browser_runner, base::BindOnce(
                              [](DemoBrowser* browser, base::TimeTicks since, bool* arrived) {
                                *arrived = browser->capture()->last_frame_began() >= since;
                              },
                              browser, since, &arrived));
    if (arrived) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Once the clients are done, keeps a copy of what the display draws and the last frame captured
// of it. The copy draws the frame once more, and so has it captured once more. A client the
// display held back is drawn in its turn, after the clients are done: the display has settled
// once a copy taken after the capture shows what the one before it showed.
void WaitForCaptureToSettle(base::SingleThreadTaskRunner* browser_runner, DemoBrowser* browser,
                            base::TimeDelta patience, DemoReport* report) {
  const base::TimeTicks give_up = base::TimeTicks::Now() + patience;
  report->settled_frame = CopyDisplay(browser_runner, browser, patience);
  for (;;) {
    const base::TimeTicks since = base::TimeTicks::Now();
    WaitForCaptureSince(browser_runner, browser, since, give_up);
    RunOn(browser_runner, base::BindOnce(
                              [](DemoBrowser* browser, DemoReport* report) {
                                report->frames_captured = browser->capture()->frames();
                                report->last_capture = browser->capture()->last_frame();
                              },
                              browser, report));
    if (base::TimeTicks::Now() >= give_up) return;
    Image again = CopyDisplay(browser_runner, browser, give_up - base::TimeTicks::Now());
    if (again.pixels == report->settled_frame.pixels) return;
    report->settled_frame = std::move(again);
  }
}

// Every thread's CPU time: the display, the clients and the GPU threads all spend it on frames.
base::TimeDelta DemoProcessCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return base::Seconds(now.tv_sec) + base::Microseconds(now.tv_nsec / 1000);
}

}  // namespace

DemoReport RunDemo(const DemoOptions& options) {
  DemoReport report;
  // The result of the copy of the display's frame comes back through the thread pool.
  if (!base::ThreadPoolInstance::Get())
    base::ThreadPoolInstance::CreateAndStartWithDefaultParams("demo");
  const SceneLayout layout(options.display_size, options.clients);
  const FrameSinkId root_id(1, 1);
  std::vector<SurfaceId> surfaces;
  std::vector<gfx::Rect> cells;
  for (int i = 0; i < options.clients; ++i) {
    surfaces.emplace_back(FrameSinkId(kClientIdBase + i, 1),
                          LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
    cells.push_back(layout.CellOf(i));
  }

  auto* tracing = base::trace_event::TraceRecorder::GetInstance();
  tracing->Clear();
  tracing->Enable({"benchmark"});

  FakeWindow window(options.display_size.width(), options.display_size.height(),
                    /*layered=*/true);
  std::atomic<bool> drain_gate{false};
  ClientProgress progress(options.clients);
  base::Thread compositor_thread("compositor");
  base::Thread browser_thread("browser");
  compositor_thread.Start();
  browser_thread.Start();
  std::vector<std::unique_ptr<ClientThread>> client_threads;
  for (int i = 0; i < options.clients; ++i) {
    client_threads.push_back(std::make_unique<ClientThread>(i));
    client_threads.back()->thread.Start();
  }
  base::SingleThreadTaskRunner* compositor = compositor_thread.task_runner().get();
  base::SingleThreadTaskRunner* browser_runner = browser_thread.task_runner().get();

  const bool gpu_output = options.output != DemoOutput::kSoftware;
  std::unique_ptr<DemoGpu> gpu;
  if (gpu_output || (options.capture_every > 0 &&
                     options.capture_format == DemoCaptureFormat::kNv12)) {
    gpu = std::make_unique<DemoGpu>(options.skia_backend);
  }
  // A Skia display asked to draw with Vulkan or Dawn draws on screen, with GL where the GPU
  // service refused that back end; the other GPU outputs draw offscreen.
  const bool on_screen =
      options.output == DemoOutput::kSkia && options.skia_backend != gpu::GrContextType::kGL;
  const gpu::GrContextType drawn_with =
      gpu ? gpu->service()->gpu_preferences().gr_context_type : options.skia_backend;
  if (options.on_skia_backend) options.on_skia_backend(drawn_with);
  const bool vulkan = on_screen && drawn_with == gpu::GrContextType::kVulkan;
  const bool dawn = on_screen && drawn_with == gpu::GrContextType::kDawn;
  const HWND display_window = !gpu_output || on_screen ? window.hwnd() : nullptr;
  std::unique_ptr<Service> service;
  weft::PendingRemote<wire::FrameSinkManager> manager_remote;
  weft::PendingReceiver<wire::FrameSinkManager> manager_receiver =
      manager_remote.InitWithNewPipeAndPassReceiver();
  RunOn(compositor, base::BindOnce(
                        [](std::unique_ptr<Service>* service, DemoGpu* gpu,
                           weft::PendingReceiver<wire::FrameSinkManager> receiver) {
                          *service = std::make_unique<Service>(gpu);
                          (*service)->manager.BindAndSetClient(
                              std::move(receiver), nullptr,
                              weft::PendingRemote<wire::FrameSinkManagerClient>());
                        },
                        &service, gpu.get(), std::move(manager_receiver)));

  std::unique_ptr<DemoBrowser> browser;
  RunOn(browser_runner,
        base::BindOnce(
            [](std::unique_ptr<DemoBrowser>* browser, const DemoOptions* options, HWND window,
               weft::PendingRemote<wire::FrameSinkManager> manager, const FrameSinkId* root_id,
               const std::vector<SurfaceId>* surfaces, const std::vector<gfx::Rect>* cells) {
              *browser =
                  std::make_unique<DemoBrowser>(options->display_size, options->output,
                                                reinterpret_cast<gpu::SurfaceHandle>(window),
                                                options->snapshot_every, options->on_snapshot);
              (*browser)->Start(std::move(manager), *root_id, *surfaces, *cells);
              if (options->capture_every > 0) {
                (*browser)->StartCapture(options->capture_format, options->capture_every,
                                         options->on_capture);
              }
            },
            &browser, &options, display_window, std::move(manager_remote), &root_id, &surfaces,
            &cells));
  // The browser's request for the root sink is queued on the compositor thread before this.
  RunOn(compositor, base::BindOnce(
                        [](Service* service, const FrameSinkId* root_id) {
                          service->draw_counter.Watch(&service->manager, *root_id);
                        },
                        service.get(), &root_id));

  const base::TimeDelta cpu_before = DemoProcessCpuTime();
  const base::TimeTicks wall_before = base::TimeTicks::Now();
  for (int i = 0; i < options.clients; ++i) {
    weft::PendingRemote<wire::CompositorFrameSink> sink;
    weft::PendingReceiver<wire::CompositorFrameSinkClient> client;
    RunOn(browser_runner,
          base::BindOnce(&DemoBrowser::CreateClientSink, base::Unretained(browser.get()),
                         surfaces[i].frame_sink_id(), &sink, &client));
    std::optional<SurfaceId> embedded;
    if (i == kEmbeddingClient && options.clients > kEmbeddedClient)
      embedded = surfaces[kEmbeddedClient];
    ClientThread* client_thread = client_threads[i].get();
    RunOn(client_thread->thread.task_runner().get(),
          base::BindOnce(
              [](ClientThread* client_thread, int index, SurfaceId surface, gfx::Size size,
                 std::optional<SurfaceId> embedded, int frames, bool transition,
                 GmbVideoFramePoolContextProvider* gpu, const std::atomic<bool>* drain_gate,
                 ClientProgress* progress, weft::PendingRemote<wire::CompositorFrameSink> sink,
                 weft::PendingReceiver<wire::CompositorFrameSinkClient> client) {
                client_thread->client = std::make_unique<DemoClient>(
                    index, surface, size, embedded, frames, transition, gpu, drain_gate, progress);
                client_thread->client->Start(std::move(sink), std::move(client));
              },
              client_thread, i, surfaces[i], cells[i].size(), embedded, options.frames,
              options.transition,
              // A software display draws shared bitmaps only.
              gpu_output ? gpu->buffer_contexts() : nullptr, &drain_gate, &progress,
              std::move(sink), std::move(client)));
  }

  // The final frame is a copy taken while every client shows its last frame that lends its
  // texture, the same frame on every output; then the clients send the frames that give
  // everything back. Without every client there, the run is cut off, and the copy below still
  // comes, of whatever the display shows.
  const bool all_holding =
      progress.WaitForAll(ClientProgress::Stage::kHoldingLastFrame, options.patience);
  // The window keeps the frame that the copy draws: it shows what the copy shows.
  auto kept = std::make_shared<base::WaitableEvent>();
  if (!gpu_output) {
    RunOn(browser_runner,
          base::BindOnce(
              [](DemoBrowser* browser, std::shared_ptr<base::WaitableEvent> kept) {
                browser->KeepNextDrawnFrame(base::BindOnce(
                    [](std::shared_ptr<base::WaitableEvent> kept) { kept->Signal(); }, kept));
              },
              browser.get(), kept));
  }
  report.final_frame = CopyDisplay(browser_runner, browser.get(), options.patience);
  // The window keeps the frame of the copy's draw: without a copy there was no such draw.
  if (!gpu_output && !report.final_frame.pixels.empty()) kept->TimedWait(options.patience);
  // The copied frame was presented in the same GPU task.
  Image presented;
  if (vulkan) presented = gpu->ReadVulkanWindow(window.hwnd());
  if (dawn) presented = gpu->ReadDawnWindow(window.hwnd());
  drain_gate.store(true, std::memory_order_release);
  report.completed =
      all_holding && progress.WaitForAll(ClientProgress::Stage::kDone, options.patience);
  report.process_cpu = DemoProcessCpuTime() - cpu_before;
  report.wall_time = base::TimeTicks::Now() - wall_before;
  if (options.capture_every > 0)
    WaitForCaptureToSettle(browser_runner, browser.get(), options.patience, &report);

  // Tear down: clients, then the browser, then the service.
  DurationSummary latencies;
  DurationSummary to_receipt;
  DurationSummary to_draw;
  DurationSummary drawing;
  DurationSummary swapping;
  for (auto& client_thread : client_threads) {
    ClientStats stats;
    RunOn(client_thread->thread.task_runner().get(), base::BindOnce(
                                                         [](ClientThread* t, ClientStats* stats) {
                                                           *stats = t->client->stats();
                                                           t->client.reset();
                                                         },
                                                         client_thread.get(), &stats));
    report.frames_dropped += stats.failed_presentations;
    latencies.Merge(stats.latencies);
    to_receipt.Merge(stats.to_receipt);
    to_draw.Merge(stats.to_draw);
    drawing.Merge(stats.drawing);
    swapping.Merge(stats.swapping);
    report.clients.push_back(std::move(stats));
    client_thread->thread.Stop();
  }
  RunOn(browser_runner, base::BindOnce(
                            [](std::unique_ptr<DemoBrowser>* browser, DemoReport* report) {
                              report->frames_drawn = (*browser)->draws();
                              report->last_frame = (*browser)->last_frame();
                              browser->reset();
                            },
                            &browser, &report));
  RunOn(compositor, base::BindOnce(
                        [](std::unique_ptr<Service>* service, DemoReport* report, bool gpu) {
                          // Without a window to count them in, the display counts its draws.
                          if (gpu) report->frames_drawn = (*service)->draw_counter.draws();
                          service->reset();
                        },
                        &service, &report, gpu_output));
  browser_thread.Stop();
  compositor_thread.Stop();
  gpu.reset();

  tracing->Disable();
  report.trace_events_dropped = tracing->dropped_events();
  const std::vector<base::trace_event::RecordedTraceEvent> events = tracing->TakeEvents();
  ReadDrawTimes(events, &report);
  if (gpu_output) {
    // No window shows an offscreen output, nor the GL surface of a refused back end: their last
    // frame is the copy. Vulkan's and Dawn's are what their swap chain's screen showed with it.
    report.last_frame = vulkan || dawn ? std::move(presented) : report.final_frame;
  }
  report.latency_p50 = latencies.Percentile(0.5);
  report.latency_p99 = latencies.Percentile(0.99);
  report.to_receipt_p50 = to_receipt.Percentile(0.5);
  report.to_draw_p50 = to_draw.Percentile(0.5);
  report.drawing_p50 = drawing.Percentile(0.5);
  report.swapping_p50 = swapping.Percentile(0.5);
  return report;
}

}  // namespace loom::demo
