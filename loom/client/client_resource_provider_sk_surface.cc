/*
 * Wraps a texture the client already owns in a Skia surface and flushes the drawing when the scope
 * ends. The texture stays the client's to delete, and must last until that flush.
 */
#include "loom/client/client_resource_provider.h"

#include <utility>

#include "platform/frame/resources/resource_format_utils.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_direct_context.h"

namespace loom {

ClientResourceProvider::ScopedSkSurface::ScopedSkSurface(
    GrDirectContext* gr_context, const gpu::Capabilities& capabilities,
    sk_sp<SkColorSpace> color_space, uint32_t texture_id, uint32_t texture_target,
    const gfx::Size& size, ResourceFormat format, const SkSurfaceProps& surface_props,
    int msaa_sample_count) {
  GrGLTextureInfo texture_info;
  texture_info.fTarget = texture_target;
  texture_info.fID = texture_id;
  // The texture id says nothing of its storage, so the format given to Skia is worked out from the
  // resource format and the RGBX capability.
  texture_info.fFormat = TextureStorageFormat(format, capabilities.rgbx_internal_format);
  GrBackendTexture backend_texture(size.width(), size.height(), GrMipmapped::kNo, texture_info);
  SkColorType color_type = ResourceFormatToClosestSkColorType(/*gpu_compositing=*/true, format);
  surface_ = SkSurface::MakeFromBackendTexture(gr_context, backend_texture,
                                               kTopLeft_GrSurfaceOrigin, msaa_sample_count,
                                               color_type, std::move(color_space), &surface_props);
}

ClientResourceProvider::ScopedSkSurface::~ScopedSkSurface() {
  // A refused texture leaves the surface null, and then there is nothing to flush.
  if (surface_) surface_->flushAndSubmit(/*sync_cpu=*/false);
}

}  // namespace loom
