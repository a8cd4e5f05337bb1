#include "consumer_browser.h"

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
  explicit State(const gfx::Size& size) : window(size.width(), size.height()) {
    weft::PendingRemote<loom::wire::FrameSinkManager> remote;
    manager.BindAndSetClient(remote.InitWithNewPipeAndPassReceiver(), nullptr,
                             weft::PendingRemote<loom::wire::FrameSinkManagerClient>());
    manager_remote.Bind(std::move(remote));
  }

  loom::ServerSharedBitmapManager bitmaps;
  loom::OutputSurfaceProviderImpl output_surface_provider{/*plain_device=*/false};
  loom::FrameSinkManagerImpl manager{
      loom::FrameSinkManagerImpl::InitParams(&bitmaps, &output_surface_provider)};
  FakeWindow window;
  weft::Remote<loom::wire::FrameSinkManager> manager_remote;
  weft::AssociatedRemote<loom::wire::DisplayPrivate> display_private;
  DisplayClient display_client;
  weft::Receiver<loom::wire::DisplayClient> display_client_receiver{&display_client};
};

ConsumerBrowser::ConsumerBrowser(const gfx::Size& size) : size_(size) {
  compositor_thread_.Start();
  RunOnCompositor(base::BindOnce(
      [](ConsumerBrowser* self) { self->state_ = std::make_unique<State>(self->size_); }, this));
}

ConsumerBrowser::~ConsumerBrowser() {
  RunOnCompositor(base::BindOnce([](ConsumerBrowser* self) { self->state_.reset(); }, this));
  compositor_thread_.Stop();
}

bool ConsumerBrowser::RunOnCompositor(base::OnceClosure task) {
  base::WaitableEvent done;
  compositor_thread_.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::OnceClosure task, base::WaitableEvent* done) {
                       std::move(task).Run();
                       done->Signal();
                     },
                     std::move(task), base::Unretained(&done)));
  return done.TimedWait(kTimeout);
}

void ConsumerBrowser::CreateRootSink(
    weft::PendingAssociatedReceiver<loom::wire::CompositorFrameSink> sink,
    weft::PendingRemote<loom::wire::CompositorFrameSinkClient> client) {
  state_->manager_remote->RegisterFrameSinkId(kRootId, /*report_activation=*/false);
  loom::wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = kRootId;
  params.widget = reinterpret_cast<gpu::SurfaceHandle>(state_->window.hwnd());
  params.gpu_compositing = false;
  params.compositor_frame_sink = std::move(sink);
  params.compositor_frame_sink_client = std::move(client);
  params.display_private = state_->display_private.BindNewPipeAndPassReceiver();
  params.display_client = state_->display_client_receiver.BindNewPipeAndPassRemote();
  state_->manager_remote->CreateRootCompositorFrameSink(std::move(params));
  state_->display_private->Resize(size_);
  state_->display_private->SetDisplayVisible(true);
}

bool ConsumerBrowser::WaitUntil(base::RepeatingCallback<bool()> condition) {
  const base::TimeTicks give_up = base::TimeTicks::Now() + kTimeout;
  while (base::TimeTicks::Now() < give_up) {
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
  return WaitUntil(base::BindRepeating(
      [](const State* state) { return !state->window.blits().empty(); }, state_.get()));
}

uint32_t ConsumerBrowser::Pixel(int x, int y) {
  uint32_t pixel = 0;
  RunOnCompositor(base::BindOnce(
      [](State* state, int x, int y, uint32_t* pixel) { *pixel = state->window.pixel(x, y); },
      state_.get(), x, y, &pixel));
  return pixel;
}

loom::FrameSinkManagerImpl& ConsumerBrowser::manager() { return state_->manager; }

}  // namespace consumer
