/*
 * Shades rows of pixels from an image. An ImageShader only holds the image and its settings;
 * MakeContext inverts the full matrix and ties the image's pixels to a context. The context then
 * maps device pixels back to the image, handing out image rows in place when the mapping is a
 * whole-pixel shift and using the sampler otherwise.
 */
#include "platform/skia/raster/image_shader.h"

#include <cmath>
#include <utility>

#include "platform/skia/raster/sampler.h"
#include "platform/skia/sk_saturate.h"

namespace skia_raster {

namespace {

class ImageShaderContext final : public ShaderContext {
 public:
  ImageShaderContext(const SkPixmap& pixmap, const SkRect& limit, SkTileMode tile_x,
                     SkTileMode tile_y, const SkSamplingOptions& sampling, const SkMatrix& inverse)
      : pixmap_(pixmap),
        sampler_(pixmap, limit, tile_x, tile_y, sampling),
        inverse_(inverse),
        texels_(limit.roundIn()) {
    // Integer translation over premultiplied platform-order pixels samples texel centres
    // exactly, whatever the filter: rows can be read in place.
    float tx = inverse.getTranslateX();
    float ty = inverse.getTranslateY();
    // BGRA premultiplied pixels already have the output's format; other formats, and images marked
    // opaque, go through the sampler. The size limits keep the shift far inside 64-bit range when
    // a device position is added.
    direct_ = inverse.isTranslate() && tx == std::floor(tx) && ty == std::floor(ty) &&
              std::abs(tx) < 1e9f && std::abs(ty) < 1e9f &&
              pixmap.colorType() == kBGRA_8888_SkColorType &&
              pixmap.alphaType() != kUnpremul_SkAlphaType &&
              pixmap.alphaType() != kOpaque_SkAlphaType;
    dx_ = SkSaturate<int64_t>(tx);
    dy_ = SkSaturate<int64_t>(ty);
    if (direct_) pixels_ = static_cast<const uint8_t*>(pixmap.addr());
  }

  void ShadeRow(int x, int y, int count, uint32_t* out) const override {
    if (const uint32_t* row = DirectRow(x, y, count)) {
      std::copy(row, row + count, out);
      return;
    }
    if (!inverse_.hasPerspective()) {
      // An affine map moves by the same step for each device pixel, so one mapped centre is
      // enough. The loop below uses p + step * i rather than a running sum, which keeps rounding
      // errors from building up.
      SkPoint p = inverse_.mapXY(float(x) + 0.5f, float(y) + 0.5f);
      float du = inverse_.getScaleX();
      float dv = inverse_.getSkewY();
      if (sampler_.SampleRow(p.fX, p.fY, du, dv, count, out)) return;
      for (int i = 0; i < count; ++i) {
        out[i] = sampler_.SamplePM(p.fX + du * float(i), p.fY + dv * float(i));
      }
      return;
    }
    // Perspective divides by a value that can change along the row, so there is no constant step
    // to use.
    for (int i = 0; i < count; ++i) {
      SkPoint p = inverse_.mapXY(float(x + i) + 0.5f, float(y) + 0.5f);
      out[i] = sampler_.SamplePM(p.fX, p.fY);
    }
  }

  const uint32_t* DirectRow(int x, int y, int count) const override {
    if (!direct_) return nullptr;
    int64_t sx = int64_t{x} + dx_;
    int64_t sy = int64_t{y} + dy_;
    // The whole span must lie within the limit: with dx_ -10, x 12 and count 4 it reads texels 2
    // to 5, so the right limit has to be at least 6. Otherwise tiling may apply and the caller
    // gets null.
    if (sy < texels_.fTop || sy >= texels_.fBottom || sx < texels_.fLeft ||
        sx + count > texels_.fRight) {
      return nullptr;
    }
    // Addressed here rather than through the pixmap: this runs once per row of every draw.
    const uint8_t* row = pixels_ + static_cast<size_t>(sy) * pixmap_.rowBytes();
    return reinterpret_cast<const uint32_t*>(row) + sx;
  }

 private:
  SkPixmap pixmap_;
  Sampler sampler_;
  SkMatrix inverse_;
  SkIRect texels_;
  bool direct_ = false;
  const uint8_t* pixels_ = nullptr;
  int64_t dx_ = 0;
  int64_t dy_ = 0;
};

}  // namespace

sk_sp<SkShader> ImageShader::Make(sk_sp<SkImage> image, SkTileMode tile_x, SkTileMode tile_y,
                                  const SkSamplingOptions& sampling, const SkMatrix& local_matrix,
                                  const SkRect& limit) {
  if (!image) return nullptr;
  return sk_sp<SkShader>(
      new ImageShader(std::move(image), tile_x, tile_y, sampling, local_matrix, limit));
}

ImageShader::ImageShader(sk_sp<SkImage> image, SkTileMode tile_x, SkTileMode tile_y,
                         const SkSamplingOptions& sampling, const SkMatrix& local_matrix,
                         const SkRect& limit)
    : image_(std::move(image)),
      tile_x_(tile_x),
      tile_y_(tile_y),
      sampling_(sampling),
      local_matrix_(local_matrix),
      limit_(limit) {}

// The context takes no reference to the image, so the shader must outlive it. A matrix with no
// inverse or an image without readable pixels gives null.
std::unique_ptr<ShaderContext> ImageShader::MakeContext(const SkMatrix& ctm) const {
  SkMatrix inverse;
  if (!SkMatrix::Concat(ctm, local_matrix_).invert(&inverse)) return nullptr;
  SkPixmap pixmap;
  if (!image_->peekPixels(&pixmap)) return nullptr;
  return std::make_unique<ImageShaderContext>(pixmap, limit_, tile_x_, tile_y_, sampling_, inverse);
}

}  // namespace skia_raster

// Defined with the image shader, so that images stand below it.
sk_sp<SkShader> SkImage::makeShader(SkTileMode tile_x, SkTileMode tile_y,
                                    const SkSamplingOptions& sampling,
                                    const SkMatrix* local_matrix) const {
  return skia_raster::ImageShader::Make(sk_ref_sp(const_cast<SkImage*>(this)), tile_x, tile_y,
                                        sampling, local_matrix ? *local_matrix : SkMatrix::I(),
                                        SkRect::Make(bounds()));
}
