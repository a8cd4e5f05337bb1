#include "platform/skia/sk_image.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/skia/gpu/gpu_image.h"
#include "platform/skia/raster/image_shader.h"
#include "platform/skia/raster/pixel_convert.h"

namespace {

uint32_t NextImageId() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

SkImage::SkImage(const SkBitmap& immutable_bitmap)
    : bitmap_(immutable_bitmap), unique_id_(NextImageId()) {}

SkImage::SkImage(const SkBitmap& bitmap, std::unique_ptr<skia_gpu::GpuImage> gpu)
    : bitmap_(bitmap), unique_id_(NextImageId()), gpu_(std::move(gpu)) {}

SkImage::~SkImage() = default;

const SkBitmap& SkImage::Pixels() const {
  if (gpu_ && gpu_->is_promise()) return gpu_->Fulfill(bitmap_.info());
  return bitmap_;
}

sk_sp<SkImage> SkImage::MakeFromBitmap(const SkBitmap& bitmap) {
  if (bitmap.drawsNothing() || !bitmap.getPixels() ||
      !skia_raster::IsSupported(bitmap.colorType()) ||
      bitmap.alphaType() == kUnknown_SkAlphaType) {
    return nullptr;
  }
  if (bitmap.isImmutable()) return sk_sp<SkImage>(new SkImage(bitmap));
  SkBitmap copy;
  if (!copy.tryAllocPixels(bitmap.info())) return nullptr;
  for (int y = 0; y < bitmap.height(); ++y) {
    std::memcpy(copy.getAddr(0, y), bitmap.getAddr(0, y), bitmap.info().minRowBytes());
  }
  copy.setImmutable();
  return sk_sp<SkImage>(new SkImage(copy));
}

sk_sp<SkImage> SkImage::makeSubset(const SkIRect& subset) const {
  if (subset.isEmpty() || !bounds().contains(subset)) return nullptr;
  if (subset == bounds()) return sk_ref_sp(const_cast<SkImage*>(this));
  SkBitmap part;
  if (!bitmap_.extractSubset(&part, subset)) return nullptr;
  return sk_sp<SkImage>(new SkImage(part));
}

sk_sp<SkShader> SkImage::makeShader(SkTileMode tile_x, SkTileMode tile_y,
                                    const SkSamplingOptions& sampling,
                                    const SkMatrix* local_matrix) const {
  return skia_raster::ImageShader::Make(sk_ref_sp(const_cast<SkImage*>(this)), tile_x, tile_y,
                                        sampling, local_matrix ? *local_matrix : SkMatrix::I(),
                                        SkRect::Make(bounds()));
}
