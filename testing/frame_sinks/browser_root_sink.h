#ifndef TESTING_FRAME_SINKS_BROWSER_ROOT_SINK_H_
#define TESTING_FRAME_SINKS_BROWSER_ROOT_SINK_H_

#include <cstdint>
#include <vector>

#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/display_private.weft.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/frame_sinks/fake_compositor_frame_sink_client.h"

namespace loom {

// The browser's ends of one root sink: its sink, client and display pipes, and the copies of
// what its display drew at each frame submitted through it.
struct BrowserRootSink {
  // Params for a root sink over this struct's ends, drawn with the GL or the Skia renderer when
  // GPU compositing.
  wire::RootCompositorFrameSinkParams MakeParams(const FrameSinkId& id, bool gpu_compositing,
                                                 bool use_skia_renderer);

  void Show(const gfx::Size& display_size);
  // Submits `frame` with the next frame token and a request for a copy of what the display
  // draws, which arrives in `copies` on this sequence.
  void Submit(CompositorFrame frame);
  // Submits, as Submit does, a frame of `size` filled with `color`.
  void SubmitColor(const gfx::Size& size, SkColor color);

  weft::AssociatedRemote<wire::CompositorFrameSink> sink;
  FakeCompositorFrameSinkClient client;
  weft::Receiver<wire::CompositorFrameSinkClient> client_receiver{&client};
  weft::AssociatedRemote<wire::DisplayPrivate> display_private;
  weft::PendingReceiver<wire::DisplayClient> display_client;
  const LocalSurfaceId local_surface_id{1, 1, base::UnguessableToken::Create()};
  uint32_t next_frame_token = 1;
  std::vector<SkBitmap> copies;
};

}  // namespace loom

#endif  // TESTING_FRAME_SINKS_BROWSER_ROOT_SINK_H_
