#include <utility>

#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_surface.h"

sk_sp<SkSurface> SkSurface::MakeFromBackendRenderTarget(GrRecordingContext* context,
                                                        const GrBackendRenderTarget& render_target,
                                                        GrSurfaceOrigin origin,
                                                        SkColorType color_type,
                                                        sk_sp<SkColorSpace> color_space,
                                                        const SkSurfaceProps* props) {
  if (!render_target.isValid()) return nullptr;
  sk_sp<SkSurface> surface = MakeRenderTarget(
      context, SkBudgeted::kNo,
      SkImageInfo::Make(render_target.width(), render_target.height(), color_type,
                        kPremul_SkAlphaType, std::move(color_space)),
      1, origin, props);
  if (surface) surface->backend_render_target_ = render_target;
  return surface;
}

GrSemaphoresSubmitted SkSurface::flush(const GrFlushInfo& info,
                                       const GrBackendSurfaceMutableState* new_state) {
  const GrSemaphoresSubmitted submitted = flush(BackendSurfaceAccess::kNoAccess, info);
  if (new_state && backend_render_target_.backend() == GrBackendApi::kVulkan)
    backend_render_target_.setVkImageLayout(new_state->vk_image_layout());
  return submitted;
}
