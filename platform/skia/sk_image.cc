/*
 * Creates images from bitmaps, GPU images and generators, and gives them a common way to reach
 * their pixels. bitmap_ describes the image whatever its source, but the pixels may live
 * elsewhere, so readers go through Pixels(), which picks the source. Generated pixels are produced
 * on first use and then kept.
 */
#include "platform/skia/sk_image.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/skia/gpu/gpu_image.h"
#include "platform/skia/raster/pixel_convert.h"
#include "platform/skia/sk_image_generator.h"

namespace {

// Ids start at 1 and stay distinct across threads until the 32-bit counter wraps. Relaxed ordering
// is enough because no other data is published through the counter.
uint32_t NextImageId() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace skia_raster {

// A generator's pixels, written the first time they are wanted; images may be drawn from
// several threads.
class GeneratedPixels {
 public:
  explicit GeneratedPixels(std::unique_ptr<SkImageGenerator> generator)
      : generator_(std::move(generator)) {}

  const SkBitmap& Get() {
    // Threads arriving together wait for a single fill and then read the same bitmap. A failure
    // uses up that one run too: pixels_ stays empty, and later calls return it without trying
    // again.
    std::call_once(once_, [this] {
      const SkImageInfo& info = generator_->getInfo();
      if (!pixels_.tryAllocPixels(info) ||
          !generator_->getPixels(info, pixels_.getPixels(), pixels_.rowBytes())) {
        pixels_.reset();
        return;
      }
      pixels_.setImmutable();
    });
    return pixels_;
  }

 private:
  const std::unique_ptr<SkImageGenerator> generator_;
  std::once_flag once_;
  SkBitmap pixels_;
};

}  // namespace skia_raster

SkImage::SkImage(const SkBitmap& immutable_bitmap)
    : bitmap_(immutable_bitmap), unique_id_(NextImageId()) {}

SkImage::SkImage(const SkBitmap& bitmap, std::unique_ptr<skia_gpu::GpuImage> gpu)
    : bitmap_(bitmap), unique_id_(NextImageId()), gpu_(std::move(gpu)) {}

SkImage::SkImage(const SkBitmap& shape, std::unique_ptr<skia_raster::GeneratedPixels> generated)
    : bitmap_(shape), unique_id_(NextImageId()), generated_(std::move(generated)) {}

SkImage::~SkImage() = default;

const SkBitmap& SkImage::Pixels() const {
  if (gpu_ && gpu_->is_promise()) return gpu_->Fulfill(bitmap_.info());
  if (generated_) return generated_->Get();
  return bitmap_;
}

sk_sp<SkImage> SkImage::MakeFromGenerator(std::unique_ptr<SkImageGenerator> generator) {
  if (!generator) return nullptr;
  SkBitmap shape;
  const SkImageInfo& info = generator->getInfo();
  // Only the info is examined here. A generator that fails later has still produced an image,
  // whose Pixels() is then an empty bitmap.
  if (info.isEmpty() || !skia_raster::IsSupported(info.colorType()) ||
      info.alphaType() == kUnknown_SkAlphaType || !shape.setInfo(info)) {
    return nullptr;
  }
  return sk_sp<SkImage>(new SkImage(
      shape, std::make_unique<skia_raster::GeneratedPixels>(std::move(generator))));
}

sk_sp<SkImage> SkImage::MakeFromBitmap(const SkBitmap& bitmap) {
  if (bitmap.drawsNothing() || !bitmap.getPixels() ||
      !skia_raster::IsSupported(bitmap.colorType()) ||
      bitmap.alphaType() == kUnknown_SkAlphaType) {
    return nullptr;
  }
  // An immutable bitmap is used as it is. A mutable one is copied, since its owner could still
  // change pixels that the image has to keep fixed.
  if (bitmap.isImmutable()) return sk_sp<SkImage>(new SkImage(bitmap));
  SkBitmap copy;
  if (!copy.tryAllocPixels(bitmap.info())) return nullptr;
  // Copies row by row because the two bitmaps may have different row strides, and leaves out any
  // padding after the pixels.
  for (int y = 0; y < bitmap.height(); ++y) {
    std::memcpy(copy.getAddr(0, y), bitmap.getAddr(0, y), bitmap.info().minRowBytes());
  }
  copy.setImmutable();
  return sk_sp<SkImage>(new SkImage(copy));
}

// Defined with the images, so that bitmaps stand below them.
sk_sp<SkImage> SkBitmap::asImage() const { return SkImage::MakeFromBitmap(*this); }

sk_sp<SkImage> SkImage::makeSubset(const SkIRect& subset) const {
  if (subset.isEmpty() || !bounds().contains(subset)) return nullptr;
  // A subset covering everything is this same image with one more reference, so it keeps its id.
  if (subset == bounds()) return sk_ref_sp(const_cast<SkImage*>(this));
  SkBitmap part;
  if (!bitmap_.extractSubset(&part, subset)) return nullptr;
  // A texture's pixels live as long as its image: the part takes a copy.
  if (gpu_ && part.getPixels()) return MakeFromBitmap(part);
  return sk_sp<SkImage>(new SkImage(part));
}
