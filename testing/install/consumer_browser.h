#ifndef TESTING_INSTALL_CONSUMER_BROWSER_H_
#define TESTING_INSTALL_CONSUMER_BROWSER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/callback.h"
#include "platform/base/threading/thread.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/gfx/geometry/size.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"

namespace loom {
class FrameSinkManagerImpl;
}

namespace consumer {

class ConsumerGpu;

// A browser and the service it talks to, as an embedder of the installed libraries holds them:
// the frame-sink manager lives on a compositor thread and is reached over a pipe, and the
// display draws into an in-memory window that can be read back: in software, or with Skia over
// Dawn on `gpu` when one is given, which must outlive this. Every object of either side lives on
// the compositor thread; the caller's thread only posts and waits.
class ConsumerBrowser {
 public:
  static constexpr loom::FrameSinkId kRootId{1, 1};

  explicit ConsumerBrowser(const gfx::Size& size, ConsumerGpu* gpu = nullptr);
  ConsumerBrowser(const ConsumerBrowser&) = delete;
  ConsumerBrowser& operator=(const ConsumerBrowser&) = delete;
  ~ConsumerBrowser();

  // Runs `task` on the compositor thread and waits for it; false when it did not run in time.
  bool RunOnCompositor(base::OnceClosure task);

  // Creates the display's root sink over the given pipes, whose other ends stay on the
  // compositor thread. Call on the compositor thread.
  void CreateRootSink(weft::PendingAssociatedReceiver<loom::wire::CompositorFrameSink> sink,
                      weft::PendingRemote<loom::wire::CompositorFrameSinkClient> client);

  // Asks `condition` on the compositor thread until it holds; false when it did not in time.
  bool WaitUntil(base::RepeatingCallback<bool()> condition);
  // Waits until the display has drawn into the window.
  bool WaitForDraw();
  // A pixel of the window (premultiplied, in the platform's order); 0 before the first draw.
  uint32_t Pixel(int x, int y);
  // The service's manager, for in-process checks. Compositor thread only.
  loom::FrameSinkManagerImpl& manager();

 private:
  struct State;

  // What a Dawn display presented into the window last; empty before its first frame.
  std::vector<uint32_t> DawnScreen();

  const gfx::Size size_;
  ConsumerGpu* const gpu_;
  base::Thread compositor_thread_{"compositor"};
  std::unique_ptr<State> state_;
};

}  // namespace consumer

#endif  // TESTING_INSTALL_CONSUMER_BROWSER_H_
