#ifndef PLATFORM_SKIA_GR_YUVA_BACKEND_TEXTURES_H_
#define PLATFORM_SKIA_GR_YUVA_BACKEND_TEXTURES_H_

#include <array>

#include "platform/base/platform_export.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_yuva_info.h"

// The textures a YUV(A) image will be made of: the planes' layout and each plane's format.
class LOOM_PLATFORM_EXPORT GrYUVABackendTextureInfo {
 public:
  GrYUVABackendTextureInfo() = default;
  // Invalid unless the layout is valid and each of its planes has a valid format.
  GrYUVABackendTextureInfo(const SkYUVAInfo& yuva_info,
                           const GrBackendFormat formats[SkYUVAInfo::kMaxPlanes],
                           GrMipmapped mipmapped, GrSurfaceOrigin origin);

  bool isValid() const { return valid_; }
  const SkYUVAInfo& yuvaInfo() const { return yuva_info_; }
  int numPlanes() const { return yuva_info_.numPlanes(); }
  const GrBackendFormat& planeFormat(int i) const { return formats_[i]; }
  GrMipmapped mipmapped() const { return mipmapped_; }
  GrSurfaceOrigin textureOrigin() const { return origin_; }

 private:
  SkYUVAInfo yuva_info_;
  bool valid_ = false;
  std::array<GrBackendFormat, SkYUVAInfo::kMaxPlanes> formats_;
  GrMipmapped mipmapped_ = GrMipmapped::kNo;
  GrSurfaceOrigin origin_ = kTopLeft_GrSurfaceOrigin;
};

#endif  // PLATFORM_SKIA_GR_YUVA_BACKEND_TEXTURES_H_
