#ifndef PLATFORM_SKIA_RASTER_PAINT_SOURCE_H_
#define PLATFORM_SKIA_RASTER_PAINT_SOURCE_H_

#include <memory>

#include "platform/skia/raster/coverage.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_shader.h"

namespace skia_raster {

// Colours of device-placed premultiplied 32-bit pixels (top-left pixel at `origin`);
// transparent outside them. The pixels must outlive the context.
std::unique_ptr<ShaderContext> MakeDeviceImageContext(const SkPixmap& pixels, SkIPoint origin);

// `inner`'s colours passed through `filter`, which must outlive the context.
std::unique_ptr<ShaderContext> FilterShaderContext(std::unique_ptr<ShaderContext> inner,
                                                   const SkColorFilter* filter);

// A shape's coverage (everything, when null) scaled by a shader's alpha.
class MaskedCoverage final : public Coverage {
 public:
  MaskedCoverage(const Coverage* shape, std::unique_ptr<ShaderContext> mask, const SkIRect& bounds);
  bool Row(int y, int x0, int x1, uint8_t* out) const override;
  bool NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const override;
  bool ReadsRowsInOrder() const override { return shape_ && shape_->ReadsRowsInOrder(); }

 private:
  const Coverage* shape_;
  std::unique_ptr<ShaderContext> mask_;
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_PAINT_SOURCE_H_
