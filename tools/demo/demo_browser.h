#ifndef TOOLS_DEMO_DEMO_BROWSER_H_
#define TOOLS_DEMO_DEMO_BROWSER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/display_private.weft.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/callback.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/skia/sk_color.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "tools/demo/demo_capture.h"
#include "tools/demo/demo_copies.h"
#include "tools/demo/demo_image.h"

namespace loom::demo {

// How the display draws: in software into the browser's layered window, or on the GPU with the
// Skia renderer (offscreen, or on screen with Vulkan or Dawn) or the GL renderer (offscreen).
enum class DemoOutput { kSoftware, kSkia, kGL };

// The browser's side of the demo: it registers the frame sinks, creates the display's root sink
// for its window, composes the clients' surfaces into its own root frame, and draws the pixels
// the display sends it into its layered window. Lives on the browser thread.
class DemoBrowser : public wire::DisplayClient,
                    public wire::LayeredWindowUpdater,
                    public wire::CompositorFrameSinkClient {
 public:
  using SnapshotCallback = std::function<void(int draw_index, const Image& image)>;
  using CopyCallback = PendingCopies::Callback;

  // A software output draws into `window` through the browser; a null `window` makes the
  // display offscreen.
  DemoBrowser(const gfx::Size& display_size, DemoOutput output, gpu::SurfaceHandle window,
              int snapshot_every, SnapshotCallback on_snapshot);
  DemoBrowser(const DemoBrowser&) = delete;
  DemoBrowser& operator=(const DemoBrowser&) = delete;
  ~DemoBrowser() override;

  // Connects to the service's frame-sink manager and builds the display for `clients`.
  void Start(weft::PendingRemote<wire::FrameSinkManager> manager, const FrameSinkId& root_id,
             const std::vector<SurfaceId>& clients, const std::vector<gfx::Rect>& cells);
  // A new frame sink for a client's surface; the client's ends are returned.
  void CreateClientSink(const FrameSinkId& id, weft::PendingRemote<wire::CompositorFrameSink>* sink,
                        weft::PendingReceiver<wire::CompositorFrameSinkClient>* client);

  // Submits the root frame again with a request for a copy of what the display draws of it;
  // `on_copy` gets the pixels, empty when the copy failed. The id cancels the request.
  uint64_t RequestCopy(CopyCallback on_copy);
  // The request's result, should it still come, goes nowhere.
  void CancelCopy(uint64_t id);

  // Captures the root sink's output from now on (see DemoCapture).
  void StartCapture(DemoCaptureFormat format, int every, DemoCapture::CaptureCallback on_capture);

  int draws() const { return draws_; }
  // Keeps the next frame the display draws into the window as last_frame(), then runs `kept`.
  void KeepNextDrawnFrame(base::OnceClosure kept);
  // The frame kept last; empty before.
  const Image& last_frame() const { return last_frame_; }
  // Null unless capturing.
  const DemoCapture* capture() const { return capture_.get(); }
  // Asks the capture for a frame of what the display shows now.
  void RefreshCapture() {
    if (capture_) capture_->RequestRefreshFrame();
  }

  // wire::DisplayClient:
  void CreateLayeredWindowUpdater(
      weft::PendingReceiver<wire::LayeredWindowUpdater> receiver) override;

  // wire::LayeredWindowUpdater:
  void OnAllocatedSharedMemory(gfx::Size pixel_size,
                               base::UnsafeSharedMemoryRegion region) override;
  void Draw(DrawCallback callback) override;

  // wire::CompositorFrameSinkClient, for the browser's own root frame:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override {}
  // The root frame goes at the first begin frame, once the display has its size.
  void OnBeginFrame(BeginFrameArgs args, std::map<uint32_t, FrameTimingDetails> details) override;
  void OnBeginFrameSourcePausedChanged(bool paused) override {}
  void ReturnResources(std::vector<ReturnedResource> resources) override {}
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t sequence_id) override {}

 private:
  void SubmitRootFrame(const BeginFrameArgs& args);
  void DidCopy(uint64_t id, std::unique_ptr<CopyOutputResult> result);
  void CopyPixels(Image* image) const;

  const gfx::Size display_size_;
  const DemoOutput output_;
  const gpu::SurfaceHandle window_;
  const int snapshot_every_;
  const SnapshotCallback on_snapshot_;
  weft::Remote<wire::FrameSinkManager> manager_;
  weft::Receiver<wire::DisplayClient> display_client_receiver_{this};
  weft::Receiver<wire::LayeredWindowUpdater> updater_receiver_{this};
  weft::AssociatedRemote<wire::CompositorFrameSink> root_sink_;
  weft::Receiver<wire::CompositorFrameSinkClient> root_client_receiver_{this};
  weft::AssociatedRemote<wire::DisplayPrivate> display_private_;
  std::vector<SurfaceId> clients_;
  std::vector<gfx::Rect> cells_;
  bool root_frame_submitted_ = false;
  uint32_t next_root_frame_token_ = 1;
  PendingCopies copies_;
  gfx::Size canvas_size_;
  base::WritableSharedMemoryMapping canvas_;
  int draws_ = 0;
  base::OnceClosure keep_next_;
  Image last_frame_;
  FrameSinkId root_id_;
  std::unique_ptr<DemoCapture> capture_;
  const LocalSurfaceId root_local_surface_id_;
  // A copy's result may come after the browser went.
  base::WeakPtrFactory<DemoBrowser> weak_factory_{this};
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_BROWSER_H_
