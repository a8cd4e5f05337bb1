/*
 * Draws a display's frames into a texture it owns, with no window to present to. Reshape() stores
 * the size, format and colour space and replaces the texture; BeginPaint() wraps that texture in a
 * Skia surface on first use and keeps it for later frames. A swap moves no pixels and just reports
 * completion. The texture's validity is the state the rest hangs on: EnsureBackbuffer() acts when
 * there is none, DiscardBackbuffer() when there is one, and the two keep the memory tracker in
 * step.
 */
#include "loom/service/display_embedder/skia_output_device_offscreen.h"

#include <algorithm>
#include <utility>

#include "platform/gpu/command_buffer/service/skia_utils.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_image_info.h"

namespace loom {

// The base class is initialized first, so it reads the Skia context from the pointer before the
// member takes it over.
SkiaOutputDeviceOffscreen::SkiaOutputDeviceOffscreen(
    base::scoped_refptr<gpu::SharedContextState> context_state, gfx::SurfaceOrigin origin,
    bool has_alpha, gpu::MemoryTracker* memory_tracker,
    SwapCompleteCallback did_swap_buffer_complete_callback)
    : SkiaOutputDevice(context_state->gr_context(), memory_tracker,
                       std::move(did_swap_buffer_complete_callback)),
      context_state_(std::move(context_state)),
      has_alpha_(has_alpha) {
  capabilities_.uses_default_gl_framebuffer = false;
  capabilities_.output_surface_origin = origin;
  capabilities_.supports_post_sub_buffer = true;
  // These formats share one colour type, whatever their channel order, and it must match the one
  // BeginPaint() wraps the texture with.
  for (const gfx::BufferFormat format :
       {gfx::BufferFormat::RGBX_8888, gfx::BufferFormat::RGBA_8888, gfx::BufferFormat::BGRX_8888,
        gfx::BufferFormat::BGRA_8888}) {
    capabilities_.sk_color_types[static_cast<size_t>(format)] = kRGBA_8888_SkColorType;
  }
}

SkiaOutputDeviceOffscreen::~SkiaOutputDeviceOffscreen() {
  // Needs the context state to delete the texture, so it runs before that reference is dropped.
  DiscardBackbuffer();
  sk_color_space_ = nullptr;
  backend_texture_ = GrBackendTexture();
  sk_surface_ = nullptr;
  context_state_ = nullptr;
}

bool SkiaOutputDeviceOffscreen::Reshape(const gfx::Size& size, double,
                                        const gfx::ColorSpace& color_space,
                                        gfx::BufferFormat format, gfx::OverlayTransform) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Must come before EnsureBackbuffer(), which keeps a valid texture and would leave the old size
  // and format in place.
  DiscardBackbuffer();
  size_ = size;
  format_ = format;
  sk_color_space_ = color_space.ToSkColorSpace();
  EnsureBackbuffer();
  return true;
}

// Starts and finishes the swap in one call, so the completion is reported before this returns.
void SkiaOutputDeviceOffscreen::SwapBuffers(PresentationCallback feedback,
                                            OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  StartSwapBuffers(std::move(feedback));
  const gfx::Size size(std::max(size_.width(), 0), std::max(size_.height(), 0));
  FinishSwapBuffers(gfx::SwapCompletionResult(gfx::SwapResult::ACK), size, std::move(frame));
}

// The rectangle is ignored: there is a single texture and nothing to copy, so a partial swap is
// the same as a full one.
void SkiaOutputDeviceOffscreen::PostSubBuffer(const gfx::Rect&, PresentationCallback feedback,
                                              OutputSurfaceFrame frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  SwapBuffers(std::move(feedback), std::move(frame));
}

void SkiaOutputDeviceOffscreen::EnsureBackbuffer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The output surface asks for a backbuffer without discarding first; making another would
  // leak the one in place.
  if (backend_texture_.isValid()) return;
  // An empty size leaves the device without a texture until a later reshape.
  if (size_.width() == 0 || size_.height() == 0) return;
  const SkColorType color_type = capabilities_.sk_color_types[static_cast<size_t>(format_)];
  const GrBackendFormat backend_format =
      gr_context_->threadSafeProxy()->defaultBackendFormat(color_type, GrRenderable::kYes);
  if (has_alpha_) {
    backend_texture_ =
        gr_context_->createBackendTexture(size_.width(), size_.height(), backend_format,
                                          GrMipmapped::kNo, GrRenderable::kYes, GrProtected::kNo);
  } else {
    is_emulated_rgbx_ = true;
    // The texture still has an alpha channel, so it is filled with opaque black; the branch with
    // alpha leaves the contents undefined.
    backend_texture_ = gr_context_->createBackendTexture(
        size_.width(), size_.height(), backend_format, SkColors::kBlack, GrMipmapped::kNo,
        GrRenderable::kYes, GrProtected::kNo);
  }
  // An estimate at four bytes a pixel: 100 by 50 gives 400 * 50 = 20000. It is stored so that the
  // discard frees exactly what was counted here.
  const SkImageInfo info = SkImageInfo::MakeN32Premul(size_.width(), size_.height());
  backbuffer_estimated_size_ = info.computeByteSize(info.minRowBytes());
  memory_type_tracker()->TrackMemAlloc(backbuffer_estimated_size_);
}

void SkiaOutputDeviceOffscreen::DiscardBackbuffer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!backend_texture_.isValid()) return;
  // The surface wraps the texture, so it is released before the texture is deleted.
  sk_surface_ = nullptr;
  gpu::DeleteGrBackendTexture(context_state_.get(), &backend_texture_);
  backend_texture_ = GrBackendTexture();
  memory_type_tracker()->TrackMemFree(backbuffer_estimated_size_);
  backbuffer_estimated_size_ = 0;
}

// Both arguments are ignored. The result is null when Skia can't wrap the texture, as when there
// is no backbuffer.
SkSurface* SkiaOutputDeviceOffscreen::BeginPaint(bool, std::vector<GrBackendSemaphore>*) {
  if (!sk_surface_) {
    const SkSurfaceProps props;
    sk_surface_ = SkSurface::MakeFromBackendTexture(
        gr_context_, backend_texture_,
        capabilities_.output_surface_origin == gfx::SurfaceOrigin::kBottomLeft
            ? kBottomLeft_GrSurfaceOrigin
            : kTopLeft_GrSurfaceOrigin,
        0, kRGBA_8888_SkColorType, sk_color_space_, &props);
  }
  return sk_surface_.get();
}

// The surface draws straight into the texture and is kept for the next frame.
void SkiaOutputDeviceOffscreen::EndPaint() {}

}  // namespace loom
