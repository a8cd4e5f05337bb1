#ifndef LOOM_SERVICE_DISPLAY_DISPLAY_CLIENT_H_
#define LOOM_SERVICE_DISPLAY_DISPLAY_CLIENT_H_

#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/ca_layer_params.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// The display's owner, the root frame sink: told of drawing, of the output's loss and of frame
// rate preferences.
class DisplayClient {
 public:
  virtual ~DisplayClient() = default;
  // The display's last action in the call that reports the loss: the client may destroy it.
  virtual void DisplayOutputSurfaceLost() = 0;
  // Before drawing a non-empty frame; the client may read the passes.
  virtual void DisplayWillDrawAndSwap(bool will_draw_and_swap,
                                      AggregatedRenderPassList* render_passes) = 0;
  virtual void DisplayDidDrawAndSwap() = 0;
  virtual void DisplayDidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) = 0;
  virtual void DisplayDidCompleteSwapWithSize(const gfx::Size& pixel_size) = 0;
  virtual void SetWideColorEnabled(bool enabled) = 0;
  virtual void SetPreferredFrameInterval(base::TimeDelta interval) = 0;
  // `type` may be null.
  virtual base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(
      const FrameSinkId& id, wire::CompositorFrameSinkType* type) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DISPLAY_CLIENT_H_
