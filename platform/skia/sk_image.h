#ifndef PLATFORM_SKIA_SK_IMAGE_H_
#define PLATFORM_SKIA_SK_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/platform_export.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_shader.h"
#include "platform/skia/sk_tile_mode.h"

class GrContextThreadSafeProxy;
class GrDirectContext;
class GrRecordingContext;
class GrYUVABackendTextureInfo;
class SkImageGenerator;
class SkPromiseImageTexture;

namespace skia_gpu {
class GpuImage;
}  // namespace skia_gpu

namespace skia_raster {
class GeneratedPixels;
}  // namespace skia_raster

// Immutable pixels with their image info; or pixels of a GPU texture, wrapped or promised.
class LOOM_PLATFORM_EXPORT SkImage : public SkRefCnt {
 public:
  using PromiseImageTextureContext = void*;
  using PromiseImageTextureFulfillProc =
      sk_sp<SkPromiseImageTexture> (*)(PromiseImageTextureContext);
  using PromiseImageTextureReleaseProc = void (*)(PromiseImageTextureContext);
  using ReleaseContext = void*;
  using TextureReleaseProc = void (*)(ReleaseContext);

  enum class RescaleGamma : bool { kSrc = false, kLinear = true };
  enum class RescaleMode { kNearest = 0, kRepeatedLinear = 1, kRepeatedCubic = 2 };

  // The planes of an asynchronous read.
  class AsyncReadResult {
   public:
    AsyncReadResult() = default;
    AsyncReadResult(const AsyncReadResult&) = delete;
    AsyncReadResult& operator=(const AsyncReadResult&) = delete;
    virtual ~AsyncReadResult() = default;
    virtual int count() const = 0;
    virtual const void* data(int i) const = 0;
    virtual size_t rowBytes(int i) const = 0;
  };

  // An image of the bitmap's pixels: shared when the bitmap is immutable, a copy otherwise.
  // Null when the bitmap has no pixels or a layout this layer cannot read.
  static sk_sp<SkImage> MakeFromBitmap(const SkBitmap& bitmap);
  // An image whose pixels `generator` writes the first time they are read, once; an image that
  // draws nothing when it cannot. Null for a generator of no pixels or of a layout this layer
  // cannot read.
  static sk_sp<SkImage> MakeFromGenerator(std::unique_ptr<SkImageGenerator> generator);
  // An image of a texture that does not exist yet: `fulfill` is asked for it the first time a
  // recording that draws the image is replayed, and `release` runs once when the image is gone.
  // Null (and `release` run) when the proxy, format, size, colour type or fulfil procedure is
  // missing or invalid. A promise not kept draws nothing.
  static sk_sp<SkImage> MakePromiseTexture(sk_sp<GrContextThreadSafeProxy> proxy,
                                           const GrBackendFormat& backend_format,
                                           SkISize dimensions, GrMipmapped mipmapped,
                                           GrSurfaceOrigin origin, SkColorType color_type,
                                           SkAlphaType alpha_type,
                                           sk_sp<SkColorSpace> color_space,
                                           PromiseImageTextureFulfillProc fulfill,
                                           PromiseImageTextureReleaseProc release,
                                           PromiseImageTextureContext context);
  // The same for an image made of YUV(A) planes, one texture per plane, each asked for with its
  // entry of `contexts` (one per plane); `release` runs once per context. The planes become
  // premultiplied RGB(A) with the layout's matrix and range when they are fulfilled.
  static sk_sp<SkImage> MakePromiseYUVATexture(sk_sp<GrContextThreadSafeProxy> proxy,
                                               const GrYUVABackendTextureInfo& backend_info,
                                               sk_sp<SkColorSpace> image_color_space,
                                               PromiseImageTextureFulfillProc fulfill,
                                               PromiseImageTextureReleaseProc release,
                                               PromiseImageTextureContext contexts[]);
  // An image that reads a texture of the context as it is when drawn; over a context with real
  // GL it is a snapshot instead, the texture as it was when wrapped, since GL writes to it go
  // unseen: wrap again to see them. Null (and `release_proc` run) when the context or texture
  // is not known or the colour type does not fit.
  static sk_sp<SkImage> MakeFromTexture(GrRecordingContext* context,
                                        const GrBackendTexture& backend_texture,
                                        GrSurfaceOrigin origin, SkColorType color_type,
                                        SkAlphaType alpha_type, sk_sp<SkColorSpace> color_space,
                                        TextureReleaseProc release_proc = nullptr,
                                        ReleaseContext release_context = nullptr);

  ~SkImage() override;

  bool isTextureBacked() const;
  // The texture behind the image; invalid for raster images and unfulfilled promises.
  GrBackendTexture getBackendTexture(bool flush_pending_gr_context_io,
                                     GrSurfaceOrigin* origin = nullptr) const;

  int width() const { return bitmap_.width(); }
  int height() const { return bitmap_.height(); }
  SkISize dimensions() const { return bitmap_.dimensions(); }
  SkIRect bounds() const { return bitmap_.bounds(); }
  const SkImageInfo& imageInfo() const { return bitmap_.info(); }
  SkColorType colorType() const { return bitmap_.colorType(); }
  SkAlphaType alphaType() const { return bitmap_.alphaType(); }
  SkColorSpace* colorSpace() const { return bitmap_.colorSpace(); }
  sk_sp<SkColorSpace> refColorSpace() const { return bitmap_.refColorSpace(); }
  bool isOpaque() const { return bitmap_.isOpaque(); }
  uint32_t uniqueID() const { return unique_id_; }

  // The same pixels restricted to `subset`, which must lie inside the bounds; null otherwise.
  sk_sp<SkImage> makeSubset(const SkIRect& subset) const;
  sk_sp<SkShader> makeShader(SkTileMode tile_x, SkTileMode tile_y, const SkSamplingOptions& sampling,
                             const SkMatrix* local_matrix = nullptr) const;
  sk_sp<SkShader> makeShader(SkTileMode tile_x, SkTileMode tile_y, const SkSamplingOptions& sampling,
                             const SkMatrix& local_matrix) const {
    return makeShader(tile_x, tile_y, sampling, &local_matrix);
  }
  sk_sp<SkShader> makeShader(const SkSamplingOptions& sampling,
                             const SkMatrix* local_matrix = nullptr) const {
    return makeShader(SkTileMode::kClamp, SkTileMode::kClamp, sampling, local_matrix);
  }

  bool peekPixels(SkPixmap* pixmap) const { return Pixels().peekPixels(pixmap); }
  [[nodiscard]] bool readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                                int src_x, int src_y) const {
    return Pixels().readPixels(dst_info, dst_pixels, dst_row_bytes, src_x, src_y);
  }
  [[nodiscard]] bool readPixels(const SkPixmap& dst, int src_x, int src_y) const {
    return readPixels(dst.info(), dst.writable_addr(), dst.rowBytes(), src_x, src_y);
  }
  // Resamples the whole image onto `dst`.
  [[nodiscard]] bool scalePixels(const SkPixmap& dst, const SkSamplingOptions& sampling) const {
    return Pixels().pixmap().scalePixels(dst, sampling);
  }

 private:
  friend class SkSurface;

  // `pixels` (a copy unless immutable) with a backend texture that is a GL texture of the
  // context's GL holding them, made when first asked for; null when the copy cannot be had.
  static sk_sp<SkImage> MakeGLSnapshot(sk_sp<GrDirectContext> context, const SkBitmap& pixels,
                                       GrSurfaceOrigin origin);

  explicit SkImage(const SkBitmap& immutable_bitmap);
  SkImage(const SkBitmap& bitmap, std::unique_ptr<skia_gpu::GpuImage> gpu);
  SkImage(const SkBitmap& shape, std::unique_ptr<skia_raster::GeneratedPixels> generated);

  // The pixels to read: a promise's once fulfilled (none before or when it was not kept), a
  // generator's once written.
  const SkBitmap& Pixels() const;

  const SkBitmap bitmap_;
  const uint32_t unique_id_;
  const std::unique_ptr<skia_gpu::GpuImage> gpu_;
  const std::unique_ptr<skia_raster::GeneratedPixels> generated_;
};

#endif  // PLATFORM_SKIA_SK_IMAGE_H_
