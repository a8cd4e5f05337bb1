/*
 * Replaces the GPU side of a GL display with objects that a test can inspect. The provider hands
 * out its own GL, context support and shared image members in place of real ones. A swap on the
 * support is logged, then passed to TestContextSupport with its completion callback wrapped so
 * that it reports a result the test chose. At the other end, the client turns what the output
 * surface tells it into one ordered list of events. Tests read and set the public fields directly.
 */
#ifndef TESTING_DISPLAY_EMBEDDER_RECORDING_CONTEXT_PROVIDER_FOR_TESTING_H_
#define TESTING_DISPLAY_EMBEDDER_RECORDING_CONTEXT_PROVIDER_FOR_TESTING_H_

#include <string>
#include <utility>
#include <vector>

#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display/output/output_surface_client.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "platform/base/bind.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gfx/swap_result.h"
#include "testing/display/test_skia_output_surface.h"
#include "testing/gpu/test_context_support.h"
#include "testing/gpu/test_gles2_interface.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// Keeps each swap's path and flags, completes swaps with `swap_result` as it was when the swap
// was made, and keeps the display transform.
class RecordingContextSupport : public TestContextSupport {
 public:
  void Swap(uint32_t flags, SwapCompletedCallback swap_completed,
            PresentationCallback presentation) override {
    // The entry is made before the base class is called, so a callback run from inside that call
    // already finds it in `swaps`.
    swaps.push_back({"Swap", flags});
    TestContextSupport::Swap(flags, WithResult(std::move(swap_completed)),
                             std::move(presentation));
  }
  void SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                      SwapCompletedCallback swap_completed,
                      PresentationCallback presentation) override {
    swaps.push_back({"SwapWithBounds", flags});
    TestContextSupport::SwapWithBounds(rects, flags, WithResult(std::move(swap_completed)),
                                       std::move(presentation));
  }
  void PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                          SwapCompletedCallback swap_completed,
                          PresentationCallback presentation) override {
    swaps.push_back({"PartialSwapBuffers", flags});
    TestContextSupport::PartialSwapBuffers(
        sub_buffer, flags, WithResult(std::move(swap_completed)), std::move(presentation));
  }
  // Only the latest transform is kept, and the call is not passed on to the base class.
  void SetDisplayTransform(gfx::OverlayTransform transform) override {
    display_transform = transform;
  }

  // One entry per call, in call order: SwapWithBounds with flags 2 adds {"SwapWithBounds", 2}. The
  // rects and the sub-buffer are not kept.
  std::vector<std::pair<std::string, uint32_t>> swaps;
  gfx::SwapResult swap_result = gfx::SwapResult::ACK;
  gfx::OverlayTransform display_transform = gfx::OVERLAY_TRANSFORM_NONE;

 private:
  // Binds the result by value, so the wrapper needs nothing of this object when it runs.
  SwapCompletedCallback WithResult(SwapCompletedCallback swap_completed) const {
    return base::BindOnce(
        [](gfx::SwapResult result, SwapCompletedCallback swap_completed,
           const gfx::SwapResponse& response, gfx::GpuFenceHandle release_fence) {
          // The response arrives const, so a copy is changed; apart from the result, it keeps what
          // the base class reported.
          gfx::SwapResponse with_result = response;
          with_result.result = result;
          std::move(swap_completed).Run(with_result, std::move(release_fence));
        },
        swap_result, std::move(swap_completed));
  }
};

// A real in-process context whose GL calls, swaps and shared images are recorded instead of
// run.
class RecordingProvider : public LoomProcessContextProvider {
 public:
  // The capabilities are copied because ContextCapabilities returns a reference, which has to stay
  // valid as long as the provider does.
  RecordingProvider(TestGpuThread* gpu, DisplayCompositorMemoryAndTaskController* dependency,
                    const gpu::Capabilities& caps)
      : LoomProcessContextProvider(gpu->executor(), nullptr, nullptr, nullptr, nullptr, dependency,
                                   RendererSettings()),
        caps_(caps) {}

  // These getters return the members without asking the base class, so a test can prepare `gl` or
  // `support` before anything has bound the context.
  gpu::gles2::GLES2Interface* ContextGL() override { return &gl; }
  gpu::ContextSupport* ContextSupport() override { return &support; }
  gpu::SharedImageInterface* SharedImageInterface() override { return &sii; }
  const gpu::Capabilities& ContextCapabilities() const override { return caps_; }

  TestGLES2Interface gl;
  RecordingContextSupport support;
  TestSharedImageInterface sii;

 private:
  // Private because the provider is reference counted: hold it in a scoped_refptr, never on the
  // stack.
  ~RecordingProvider() override = default;

  const gpu::Capabilities caps_;
};

// All kinds of event share one list, so a test can check their order across callbacks. Payloads
// sit in lists of their own, matched by count: the second "ack" belongs to timings[1], the second
// "presented" to feedbacks[1]. Callbacks with empty bodies leave no trace.
class RecordingClient : public OutputSurfaceClient {
 public:
  void DidReceiveSwapBuffersAck(const gfx::SwapTimings& timings_in,
                                gfx::GpuFenceHandle release_fence) override {
    events.push_back("ack");
    timings.push_back(timings_in);
  }
  void SetNeedsRedrawRect(const gfx::Rect& damage_rect) override {
    events.push_back("redraw " + damage_rect.ToString());
  }
  void DidReceiveTextureInUseResponses(
      const std::vector<gpu::TextureInUseResponse>& responses) override {}
  void DidReceiveCALayerParams(const gfx::CALayerParams& ca_layer_params) override {}
  void DidSwapWithSize(const gfx::Size& pixel_size) override {
    events.push_back("size " + pixel_size.ToString());
  }
  void DidReceivePresentationFeedback(const gfx::PresentationFeedback& feedback) override {
    events.push_back("presented");
    feedbacks.push_back(feedback);
  }
  void DidReceiveReleasedOverlays(const std::vector<gpu::Mailbox>& released_overlays) override {}

  std::vector<std::string> events;
  std::vector<gfx::SwapTimings> timings;
  std::vector<gfx::PresentationFeedback> feedbacks;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_RECORDING_CONTEXT_PROVIDER_FOR_TESTING_H_
