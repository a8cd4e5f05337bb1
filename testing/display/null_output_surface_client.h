/*
 * Gives an output surface a client to call when the test has no interest in swap acknowledgements,
 * redraw requests, presentation feedback or released overlays; each callback has an empty body and
 * keeps no state.
 */
#ifndef TESTING_DISPLAY_NULL_OUTPUT_SURFACE_CLIENT_H_
#define TESTING_DISPLAY_NULL_OUTPUT_SURFACE_CLIENT_H_

#include <vector>

#include "loom/service/display/output/output_surface_client.h"

namespace loom {

// An output surface's client that ignores everything the surface tells it.
class NullOutputSurfaceClient : public OutputSurfaceClient {
 public:
  // The fence handle arrives by value, so it is released when the call returns.
  void DidReceiveSwapBuffersAck(const gfx::SwapTimings&, gfx::GpuFenceHandle) override {}
  void SetNeedsRedrawRect(const gfx::Rect&) override {}
  void DidReceiveTextureInUseResponses(const std::vector<gpu::TextureInUseResponse>&) override {}
  void DidReceiveCALayerParams(const gfx::CALayerParams&) override {}
  void DidSwapWithSize(const gfx::Size&) override {}
  void DidReceivePresentationFeedback(const gfx::PresentationFeedback&) override {}
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>&) override {}
};

}  // namespace loom

#endif  // TESTING_DISPLAY_NULL_OUTPUT_SURFACE_CLIENT_H_
