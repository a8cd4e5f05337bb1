/*
 * Gives surfaces their default behaviour: a plain swap succeeds at once, while resizing, partial
 * swaps, overlay commits and extra layers are refused. Each Async method calls its synchronous
 * counterpart and passes the result on, so with these defaults both callbacks run before the call
 * returns, presentation first and completion second.
 */
#include "platform/gl/gl_surface.h"

#include <utility>

#include "platform/gl/dc_renderer_layer_params.h"

namespace gl {
namespace {

gfx::PresentationFeedback PresentedNow() {
  return gfx::PresentationFeedback(base::TimeTicks::Now(), base::TimeDelta(), 0);
}

}  // namespace

bool GLSurface::Resize(const gfx::Size& size, float scale_factor,
                       const gfx::ColorSpace& color_space, bool has_alpha) {
  return false;
}

gfx::SwapResult GLSurface::SwapBuffers(PresentationCallback callback) {
  // Runs inside the swap call, so the callback must cope with its caller still being on the stack.
  std::move(callback).Run(PresentedNow());
  return gfx::SwapResult::ACK;
}

void GLSurface::SwapBuffersAsync(SwapCompletionCallback completion_callback,
                                 PresentationCallback presentation_callback) {
  // This is a virtual call, so a subclass that overrides only SwapBuffers gets a matching
  // asynchronous form.
  const gfx::SwapResult result = SwapBuffers(std::move(presentation_callback));
  std::move(completion_callback).Run(gfx::SwapCompletionResult(result));
}

gfx::SwapResult GLSurface::PostSubBuffer(int x, int y, int width, int height,
                                         PresentationCallback callback) {
  // A refused request still runs its callback, so a caller waiting for feedback is not left
  // without an answer.
  std::move(callback).Run(gfx::PresentationFeedback::Failure());
  return gfx::SwapResult::FAILED;
}

void GLSurface::PostSubBufferAsync(int x, int y, int width, int height,
                                   SwapCompletionCallback completion_callback,
                                   PresentationCallback presentation_callback) {
  const gfx::SwapResult result =
      PostSubBuffer(x, y, width, height, std::move(presentation_callback));
  std::move(completion_callback).Run(gfx::SwapCompletionResult(result));
}

gfx::SwapResult GLSurface::CommitOverlayPlanes(PresentationCallback callback) {
  std::move(callback).Run(gfx::PresentationFeedback::Failure());
  return gfx::SwapResult::FAILED;
}

void GLSurface::CommitOverlayPlanesAsync(SwapCompletionCallback completion_callback,
                                         PresentationCallback presentation_callback) {
  const gfx::SwapResult result = CommitOverlayPlanes(std::move(presentation_callback));
  std::move(completion_callback).Run(gfx::SwapCompletionResult(result));
}

// The layer is handed over by value, so a refused one is destroyed with the call and cannot be
// offered again.
bool GLSurface::ScheduleDCLayer(std::unique_ptr<ui::DCRendererLayerParams> params) {
  return false;
}

}  // namespace gl
