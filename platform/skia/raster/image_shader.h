#ifndef PLATFORM_SKIA_RASTER_IMAGE_SHADER_H_
#define PLATFORM_SKIA_RASTER_IMAGE_SHADER_H_

#include <memory>

#include "platform/skia/sk_image.h"
#include "platform/skia/sk_shader.h"

namespace skia_raster {

// Shades with an image seen through a local matrix, tiled outside `limit` (the image bounds, or
// the source rectangle of a strict image-rect draw).
class ImageShader final : public SkShader {
 public:
  static sk_sp<SkShader> Make(sk_sp<SkImage> image, SkTileMode tile_x, SkTileMode tile_y,
                              const SkSamplingOptions& sampling, const SkMatrix& local_matrix,
                              const SkRect& limit);

  std::unique_ptr<ShaderContext> MakeContext(const SkMatrix& ctm) const override;

 private:
  ImageShader(sk_sp<SkImage> image, SkTileMode tile_x, SkTileMode tile_y,
              const SkSamplingOptions& sampling, const SkMatrix& local_matrix, const SkRect& limit);

  const sk_sp<SkImage> image_;
  const SkTileMode tile_x_;
  const SkTileMode tile_y_;
  const SkSamplingOptions sampling_;
  const SkMatrix local_matrix_;
  const SkRect limit_;
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_IMAGE_SHADER_H_
