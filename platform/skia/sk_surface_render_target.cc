/*
 * Builds surfaces that draw into a render target the caller supplies, and flushes them with an
 * optional change of image layout. A target with GL framebuffer information, on a live direct
 * context that has GL pixel access, gets memory tied to that framebuffer. A valid target that
 * misses one of those conditions gets an ordinary render-target surface instead. Either way the
 * surface keeps the backend target, which flush() consults later to decide whether a Vulkan layout
 * has to be recorded.
 */
#include <memory>
#include <utility>

#include "platform/skia/gpu/gl_pixels.h"
#include "platform/skia/gpu/render_target.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_surface.h"

sk_sp<SkSurface> SkSurface::MakeFromBackendRenderTarget(GrRecordingContext* context,
                                                        const GrBackendRenderTarget& render_target,
                                                        GrSurfaceOrigin origin,
                                                        SkColorType color_type,
                                                        sk_sp<SkColorSpace> color_space,
                                                        const SkSurfaceProps* props) {
  if (!render_target.isValid()) return nullptr;
  // A null context is let through here: it only rules out the GL path, and MakeRenderTarget()
  // receives it as given.
  GrDirectContext* direct = context ? context->asDirectContext() : nullptr;
  GrGLFramebufferInfo framebuffer;
  // getGLFramebufferInfo() comes last because it fills framebuffer, which is read only once the
  // whole condition holds.
  if (direct && !direct->abandoned() && direct->glPixels() &&
      render_target.getGLFramebufferInfo(&framebuffer)) {
    return MakeOverGLFramebuffer(direct, render_target, framebuffer, origin, color_type,
                                 std::move(color_space), props);
  }
  sk_sp<SkSurface> surface = MakeRenderTarget(
      context, SkBudgeted::kNo,
      SkImageInfo::Make(render_target.width(), render_target.height(), color_type,
                        kPremul_SkAlphaType, std::move(color_space)),
      1, origin, props);
  if (surface) surface->backend_render_target_ = render_target;
  return surface;
}

sk_sp<SkSurface> SkSurface::MakeOverGLFramebuffer(GrDirectContext* direct,
                                                  const GrBackendRenderTarget& render_target,
                                                  const GrGLFramebufferInfo& framebuffer,
                                                  GrSurfaceOrigin origin, SkColorType color_type,
                                                  sk_sp<SkColorSpace> color_space,
                                                  const SkSurfaceProps* props) {
  GrContextThreadSafeProxy* proxy = direct->threadSafeProxy().get();
  const SkImageInfo info = SkImageInfo::Make(render_target.width(), render_target.height(),
                                             color_type, kPremul_SkAlphaType,
                                             std::move(color_space));
  // Validity is tested further down, before backendFormat() is taken from the result. Null props
  // stand for default properties.
  const SkSurfaceCharacterization characterization = proxy->createCharacterization(
      0, info, proxy->defaultBackendFormat(color_type, GrRenderable::kYes), 1, origin,
      props ? *props : SkSurfaceProps(), false);
  auto memory = sk_make_sp<skia_gpu::Texture>();
  // In GL's row order, which the write-back's staging copy then takes as it lies.
  if (origin == kBottomLeft_GrSurfaceOrigin) memory->rows = skia_raster::RowOrder::kBottomUp;
  const skia_gpu::GLTarget target{0, framebuffer.fFormat, framebuffer.fFBOID, origin};
  // Only checked readable here: it is read when drawn, as others may write it until then.
  if (!characterization.isValid() ||
      !direct->glPixels()->AllocPixels(render_target.width(), render_target.height(),
                                       kN32_SkColorType, &memory->pixels) ||
      !direct->glPixels()->Read(target, SkIRect(), &memory->pixels, memory->rows)) {
    return nullptr;
  }
  // Set while memory is still held here, since the next statement moves it into the render target.
  memory->format = characterization.backendFormat();
  auto gpu_target = std::make_unique<skia_gpu::RenderTarget>(
      sk_ref_sp(direct), std::move(memory), characterization, 0, nullptr, nullptr);
  // Uses the same framebuffer id, format and origin that the read check above succeeded with.
  gpu_target->set_gl_target(target);
  sk_sp<SkSurface> surface(new SkSurface(std::move(gpu_target)));
  surface->backend_render_target_ = render_target;
  return surface;
}

GrSemaphoresSubmitted SkSurface::flush(const GrFlushInfo& info,
                                       const GrBackendSurfaceMutableState* new_state) {
  const GrSemaphoresSubmitted submitted = flush(BackendSurfaceAccess::kNoAccess, info);
  // Recorded after the flush, and only for a Vulkan target. For another backend new_state is
  // ignored, and it may be null; the flush's own result is returned in each case.
  if (new_state && backend_render_target_.backend() == GrBackendApi::kVulkan)
    backend_render_target_.setVkImageLayout(new_state->vk_image_layout());
  return submitted;
}
