/*
 * Lets Skia draw a display's frames for a window whose GL surface chooses its own framebuffer
 * object, and presents them with that surface's swap. Reshape() sets the size and colour space and
 * wraps the current object in a Skia surface; BeginPaint() wraps again when the object has
 * changed. SwapBuffers() then copies the drawn frame into the object recorded by the last wrap and
 * swaps.
 */
#include "loom/service/display_embedder/skia_output_device_webview.h"

#include <algorithm>
#include <utility>

#include "loom/service/display_embedder/framebuffer_frame_copy.h"
#include "platform/base/logging.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/gl/gl_bindings.h"
#include "platform/skia/gr_backend_render_target.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_surface.h"

namespace loom {
namespace {

// The storage format the window's framebuffer objects are described with.
constexpr GrGLenum kWebViewFramebufferFormat = 0x8058;  // GL_RGBA8

}  // namespace

SkiaOutputDeviceWebView::SkiaOutputDeviceWebView(
    gpu::SharedContextState* context_state, base::scoped_refptr<gl::GLSurface> gl_surface,
    gpu::MemoryTracker* memory_tracker, SwapCompleteCallback did_swap_buffer_complete_callback)
    : SkiaOutputDevice(context_state->gr_context(), memory_tracker,
                       std::move(did_swap_buffer_complete_callback)),
      context_state_(context_state),
      gl_surface_(std::move(gl_surface)) {
  capabilities_.uses_default_gl_framebuffer = true;
  capabilities_.output_surface_origin = gl_surface_->GetOrigin();
  // One swap fewer than there are buffers may be pending: two buffers allow one, three allow two.
  capabilities_.pending_swap_params.default_limit = gl_surface_->GetBufferCount() - 1;
  capabilities_.sk_color_types[static_cast<size_t>(gfx::BufferFormat::RGBA_8888)] =
      kRGBA_8888_SkColorType;
  // BGRA also maps to RGBA, because InitSkiaSurface() makes an RGBA surface whatever format
  // Reshape() was given.
  capabilities_.sk_color_types[static_cast<size_t>(gfx::BufferFormat::BGRA_8888)] =
      kRGBA_8888_SkColorType;
}

SkiaOutputDeviceWebView::~SkiaOutputDeviceWebView() {
  // The Skia surface wraps a framebuffer object of the GL surface, so it is let go first.
  sk_surface_ = nullptr;
  gl_surface_ = nullptr;
}

bool SkiaOutputDeviceWebView::Reshape(const gfx::Size& size, double device_scale_factor,
                                      const gfx::ColorSpace& color_space,
                                      gfx::BufferFormat format, gfx::OverlayTransform) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const bool has_alpha = gfx::AlphaBitsForBufferFormat(format) != 0;
  // When the resize fails, the device keeps its previous size, colour space and Skia surface. Of
  // the format, only whether it has alpha is passed on.
  if (!gl_surface_->Resize(size, static_cast<float>(device_scale_factor), color_space,
                           has_alpha)) {
    return false;
  }
  size_ = size;
  color_space_ = color_space;
  // Wrapped even if the object is unchanged, since BeginPaint() compares object names only and
  // would miss a new size or colour space.
  InitSkiaSurface(gl_surface_->GetBackingFramebufferObject());
  return sk_surface_ != nullptr;
}

// The Skia context draws into memory: what it drew is put into the window's framebuffer object
// before the surface presents it.
void SkiaOutputDeviceWebView::SwapBuffers(PresentationCallback feedback,
                                          OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The base class gets an empty callback because the GL surface's swap below takes the real one.
  StartSwapBuffers(PresentationCallback());
  gfx::Size size;
  if (sk_surface_) {
    size = gfx::Size(std::max(sk_surface_->width(), 0), std::max(sk_surface_->height(), 0));
    // Must come before the swap, which would otherwise present the object without this frame.
    CopyFrameToFramebuffer(sk_surface_.get(), last_frame_buffer_object_,
                           gl_surface_->GetOrigin(), context_state_);
  }
  // The swap runs even without a Skia surface, so the started swap is always finished, then with
  // an empty size.
  const gfx::SwapResult result = gl_surface_->SwapBuffers(std::move(feedback));
  FinishSwapBuffers(gfx::SwapCompletionResult(result), size, std::move(frame));
}

SkSurface* SkiaOutputDeviceWebView::BeginPaint(bool, std::vector<GrBackendSemaphore>*) {
  const unsigned int framebuffer_object = gl_surface_->GetBackingFramebufferObject();
  // The window may move to another object between frames without a reshape. The result is null if
  // wrapping failed.
  if (framebuffer_object != last_frame_buffer_object_) InitSkiaSurface(framebuffer_object);
  return sk_surface_.get();
}

// Nothing is left to do here: the frame reaches the window in SwapBuffers().
void SkiaOutputDeviceWebView::EndPaint() {}

void SkiaOutputDeviceWebView::InitSkiaSurface(unsigned int framebuffer_object) {
  last_frame_buffer_object_ = framebuffer_object;
  GrGLFramebufferInfo framebuffer_info;
  framebuffer_info.fFBOID = framebuffer_object;
  framebuffer_info.fFormat = kWebViewFramebufferFormat;
  // The two zeros are the sample count and the stencil bits: Skia is told of no multisampling and
  // no stencil.
  const GrBackendRenderTarget render_target(size_.width(), size_.height(), 0, 0,
                                            framebuffer_info);
  const GrSurfaceOrigin origin = gl_surface_->GetOrigin() == gfx::SurfaceOrigin::kBottomLeft
                                     ? kBottomLeft_GrSurfaceOrigin
                                     : kTopLeft_GrSurfaceOrigin;
  const SkSurfaceProps props;
  sk_surface_ = SkSurface::MakeFromBackendRenderTarget(gr_context_, render_target, origin,
                                                       kRGBA_8888_SkColorType,
                                                       color_space_.ToSkColorSpace(), &props);
  // Failure shows only as a null surface, which makes Reshape() return false. An abandoned context
  // is one cause, hence its place in the message.
  if (!sk_surface_) {
    LOG(ERROR) << "Couldn't create surface: " << gr_context_->abandoned() << " "
               << kRGBA_8888_SkColorType << " " << framebuffer_object << " "
               << kWebViewFramebufferFormat << " " << color_space_.ToString() << " "
               << size_.ToString();
  }
}

}  // namespace loom
