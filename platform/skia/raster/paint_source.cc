/*
 * Supplies the colours and coverage of a draw one device row at a time. One context copies placed
 * pixels, another runs a colour filter over the row of a context it owns, and MaskedCoverage
 * multiplies a shape's row by the alpha a shader context gives for the same span. The shape and
 * the filter are borrowed pointers, so they must outlive the objects that use them.
 */
#include "platform/skia/raster/paint_source.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/skia/raster/pixel_convert.h"

namespace skia_raster {

namespace {

class DeviceImageContext final : public ShaderContext {
 public:
  DeviceImageContext(const SkPixmap& pixels, SkIPoint origin) : pixels_(pixels), origin_(origin) {}

  void ShadeRow(int x, int y, int count, uint32_t* out) const override {
    // Cleared first, so that the early returns and the parts beside the image leave transparent
    // pixels.
    std::fill(out, out + count, 0u);
    int64_t sy = int64_t{y} - origin_.fY;
    if (sy < 0 || sy >= pixels_.height()) return;
    // Widened to 64 bits so that the subtraction cannot overflow. With x = 5, origin 8, count 10
    // and width 4, sx0 is 0 and sx1 is 4: four pixels go to out + 3.
    int64_t sx0 = std::max<int64_t>(int64_t{x} - origin_.fX, 0);
    int64_t sx1 = std::min<int64_t>(int64_t{x} + count - origin_.fX, pixels_.width());
    if (sx0 >= sx1) return;
    const uint32_t* row = pixels_.addr32(0, int(sy));
    std::copy(row + sx0, row + sx1, out + (sx0 - (int64_t{x} - origin_.fX)));
  }

  // Gives a pointer into the pixels only when the whole span lies inside them; a span that sticks
  // out needs ShadeRow's transparent padding.
  const uint32_t* DirectRow(int x, int y, int count) const override {
    int64_t sx = int64_t{x} - origin_.fX;
    int64_t sy = int64_t{y} - origin_.fY;
    if (sy < 0 || sy >= pixels_.height() || sx < 0 || sx + count > pixels_.width()) return nullptr;
    return pixels_.addr32(int(sx), int(sy));
  }

 private:
  SkPixmap pixels_;
  SkIPoint origin_;
};

class FilteredContext final : public ShaderContext {
 public:
  FilteredContext(std::unique_ptr<ShaderContext> inner, const SkColorFilter* filter)
      : inner_(std::move(inner)), filter_(filter) {}

  void ShadeRow(int x, int y, int count, uint32_t* out) const override {
    inner_->ShadeRow(x, y, count, out);
    filter_->FilterRow(out, count);
  }

 private:
  std::unique_ptr<ShaderContext> inner_;
  const SkColorFilter* filter_;
};

}  // namespace

std::unique_ptr<ShaderContext> MakeDeviceImageContext(const SkPixmap& pixels, SkIPoint origin) {
  return std::make_unique<DeviceImageContext>(pixels, origin);
}

std::unique_ptr<ShaderContext> FilterShaderContext(std::unique_ptr<ShaderContext> inner,
                                                   const SkColorFilter* filter) {
  return std::make_unique<FilteredContext>(std::move(inner), filter);
}

MaskedCoverage::MaskedCoverage(const Coverage* shape, std::unique_ptr<ShaderContext> mask,
                               const SkIRect& bounds)
    : Coverage(bounds), shape_(shape), mask_(std::move(mask)) {}

bool MaskedCoverage::Row(int y, int x0, int x1, uint8_t* out) const {
  CoverageCursor cursor;
  return NextRow(y, x0, x1, out, &cursor);
}

bool MaskedCoverage::NextRow(int y, int x0, int x1, uint8_t* out, CoverageCursor* cursor) const {
  int count = x1 - x0;
  // With no shape, or when its NextRow returns false, the span counts as fully covered and the
  // mask's alpha alone decides.
  if (!shape_ || !shape_->NextRow(y, x0, x1, out, cursor)) {
    std::fill(out, out + count, uint8_t{255});
  }
  // Rows of one draw may be shaded on several threads at once.
  thread_local std::vector<uint32_t> colors;
  // The buffer keeps its capacity between rows, so a thread allocates only when a longer span
  // comes.
  colors.resize(size_t(count));
  mask_->ShadeRow(x0, y, count, colors.data());
  // Only the shader's alpha counts: coverage 128 under alpha 128 gives 64.
  for (int i = 0; i < count; ++i) out[i] = uint8_t(MulDiv255(out[i], colors[size_t(i)] >> 24));
  return true;
}

}  // namespace skia_raster
