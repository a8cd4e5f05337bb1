/*
 * Hosts a display service on a compositor thread and lets another thread drive it step by step.
 * The service and the browser's pipe ends live in State, which is built, used and destroyed
 * through RunOnCompositor. CreateRootSink works on that state directly, so it belongs inside such
 * a task; WaitUntil, WaitForDraw and Pixel block on the compositor thread and must be called from
 * outside it. Passing a ConsumerGpu switches both the drawing and the way pixels are read back.
 */
#include "consumer_browser.h"

#include "consumer_gpu.h"

#include <chrono>
#include <thread>
#include <utility>

#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/display_private.weft.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/display_embedder/server_shared_bitmap_manager.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/time/time.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/win/fake_window.h"

namespace consumer {
namespace {

// The tests' limit for waiting on another thread (base::test::kThreadTimeout), which the installed
// headers leave out: only a hang reaches it.
constexpr base::TimeDelta kTimeout = base::Seconds(90);

// The browser's display client. The window is not layered, so the display draws into it
// itself and never asks for an updater.
class DisplayClient : public loom::wire::DisplayClient {
 public:
  void CreateLayeredWindowUpdater(
      weft::PendingReceiver<loom::wire::LayeredWindowUpdater>) override {}
};

}  // namespace

// What lives on the compositor thread: the service, and the browser's ends of its pipes.
struct ConsumerBrowser::State {
  // The manager is given pointers to `bitmaps` and the output surface provider, so both are
  // declared before it and outlive it.
  State(const gfx::Size& size, ConsumerGpu* gpu)
      : output_surface_provider(gpu ? gpu->CreateOutputSurfaceProvider()
                                    : std::make_unique<loom::OutputSurfaceProviderImpl>(
                                          /*plain_device=*/false)),
        manager(loom::FrameSinkManagerImpl::InitParams(&bitmaps, output_surface_provider.get())),
        window(size.width(), size.height()) {
    weft::PendingRemote<loom::wire::FrameSinkManager> remote;
    // The browser talks to the manager over a pipe, though both are in one process. The client
    // remote is left empty, as nothing here listens to the manager.
    manager.BindAndSetClient(remote.InitWithNewPipeAndPassReceiver(), nullptr,
                             weft::PendingRemote<loom::wire::FrameSinkManagerClient>());
    manager_remote.Bind(std::move(remote));
  }

  loom::ServerSharedBitmapManager bitmaps;
  std::unique_ptr<loom::OutputSurfaceProvider> output_surface_provider;
  loom::FrameSinkManagerImpl manager;
  FakeWindow window;
  weft::Remote<loom::wire::FrameSinkManager> manager_remote;
  weft::AssociatedRemote<loom::wire::DisplayPrivate> display_private;
  DisplayClient display_client;
  // Holds a pointer to `display_client`, so it is declared after it and goes first.
  weft::Receiver<loom::wire::DisplayClient> display_client_receiver{&display_client};
};

ConsumerBrowser::ConsumerBrowser(const gfx::Size& size, ConsumerGpu* gpu)
    : size_(size), gpu_(gpu) {
  // The thread has to be running before the first task is posted. State is built on it so that its
  // pipes are bound where they are used.
  compositor_thread_.Start();
  RunOnCompositor(base::BindOnce(
      [](ConsumerBrowser* self) {
        self->state_ = std::make_unique<State>(self->size_, self->gpu_);
      },
      this));
}

ConsumerBrowser::~ConsumerBrowser() {
  // Goes before Stop, while the thread can still run the task that destroys the state.
  RunOnCompositor(base::BindOnce([](ConsumerBrowser* self) { self->state_.reset(); }, this));
  compositor_thread_.Stop();
}

// Returns whether the task finished within the time limit. Calling it from the compositor thread
// would block the very thread that has to run the task.
bool ConsumerBrowser::RunOnCompositor(base::OnceClosure task) {
  base::WaitableEvent done;
  compositor_thread_.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::OnceClosure task, base::WaitableEvent* done) {
                       // The signal comes after the task, so whatever the task wrote through its
                       // pointers is visible to the caller once the wait succeeds.
                       std::move(task).Run();
                       done->Signal();
                     },
                     std::move(task), base::Unretained(&done)));
  return done.TimedWait(kTimeout);
}

void ConsumerBrowser::CreateRootSink(
    weft::PendingAssociatedReceiver<loom::wire::CompositorFrameSink> sink,
    weft::PendingRemote<loom::wire::CompositorFrameSinkClient> client) {
  // Registered before the sink is created under the same id; both calls go through one remote and
  // so arrive in this order.
  state_->manager_remote->RegisterFrameSinkId(kRootId, /*report_activation=*/false);
  loom::wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = kRootId;
  params.widget = reinterpret_cast<gpu::SurfaceHandle>(state_->window.hwnd());
  params.gpu_compositing = gpu_ != nullptr;
  params.renderer_settings.use_skia_renderer = gpu_ != nullptr;
  params.compositor_frame_sink = std::move(sink);
  params.compositor_frame_sink_client = std::move(client);
  // Binds the remote and sends its other end along with the params, so Resize and
  // SetDisplayVisible can only follow this.
  params.display_private = state_->display_private.BindNewPipeAndPassReceiver();
  params.display_client = state_->display_client_receiver.BindNewPipeAndPassRemote();
  state_->manager_remote->CreateRootCompositorFrameSink(std::move(params));
  state_->display_private->Resize(size_);
  state_->display_private->SetDisplayVisible(true);
}

bool ConsumerBrowser::WaitUntil(base::RepeatingCallback<bool()> condition) {
  const base::TimeTicks give_up = base::TimeTicks::Now() + kTimeout;
  while (base::TimeTicks::Now() < give_up) {
    // Starts as false in every round, so only a condition that ran and held ends the wait. The
    // time limit is checked between rounds.
    bool holds = false;
    RunOnCompositor(base::BindOnce(
        [](const base::RepeatingCallback<bool()>* condition, bool* holds) {
          *holds = condition->Run();
        },
        &condition, &holds));
    if (holds) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool ConsumerBrowser::WaitForDraw() {
  if (gpu_) {
    // A Dawn display presents into a screen of its own, read on the caller's thread.
    const base::TimeTicks give_up = base::TimeTicks::Now() + kTimeout;
    while (DawnScreen().empty()) {
      if (base::TimeTicks::Now() >= give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Without a GPU the display draws by blitting into the fake window, so the first recorded blit
  // means a frame was drawn.
  return WaitUntil(base::BindRepeating(
      [](const State* state) { return !state->window.blits().empty(); }, state_.get()));
}

std::vector<uint32_t> ConsumerBrowser::DawnScreen() {
  gfx::Size size;
  std::vector<uint32_t> pixels;
  // A failed read and an image of another size both give an empty result, which WaitForDraw takes
  // as not drawn yet. Needs a non-null `gpu_`.
  if (!gpu_->ReadDawnWindow(state_->window.hwnd(), &size, &pixels) || size != size_) return {};
  return pixels;
}

uint32_t ConsumerBrowser::Pixel(int x, int y) {
  if (gpu_) {
    const std::vector<uint32_t> screen = DawnScreen();
    // Rows are stored one after another: in a 64 x 48 window, (32, 24) is element 24 * 64 + 32 =
    // 1568. The coordinates must lie inside the window. With no image the result is 0.
    return screen.empty() ? 0 : screen[static_cast<size_t>(y * size_.width() + x)];
  }
  uint32_t pixel = 0;
  RunOnCompositor(base::BindOnce(
      [](State* state, int x, int y, uint32_t* pixel) { *pixel = state->window.pixel(x, y); },
      state_.get(), x, y, &pixel));
  return pixel;
}

// For use in tasks on the compositor thread, where the manager lives.
loom::FrameSinkManagerImpl& ConsumerBrowser::manager() { return state_->manager; }

}  // namespace consumer
