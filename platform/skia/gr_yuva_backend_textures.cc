/*
 * Copies only the formats of the planes the layout has, and lets one invalid format make the whole
 * description invalid.
 */
#include "platform/skia/gr_yuva_backend_textures.h"

GrYUVABackendTextureInfo::GrYUVABackendTextureInfo(
    const SkYUVAInfo& yuva_info, const GrBackendFormat formats[SkYUVAInfo::kMaxPlanes],
    GrMipmapped mipmapped, GrSurfaceOrigin origin)
    : yuva_info_(yuva_info), mipmapped_(mipmapped), origin_(origin) {
  const int planes = yuva_info.numPlanes();
  valid_ = yuva_info.isValid();
  for (int i = 0; i < planes; ++i) {
    formats_[i] = formats[i];
    valid_ = valid_ && formats[i].isValid();
  }
}
