#include "platform/skia/gpu/gpu_image.h"

#include <utility>

#include "platform/skia/gr_context_thread_safe_proxy.h"
#include "platform/skia/sk_promise_image_texture.h"

namespace skia_gpu {

SkBitmap TexturePixels(const sk_sp<Texture>& texture, const SkImageInfo& info) {
  SkBitmap result;
  const SkBitmap& pixels = texture->pixels;
  if (pixels.width() < info.width() || pixels.height() < info.height()) return result;
  // Textures hold premultiplied pixels, so only an opaque view differs.
  SkAlphaType alpha =
      info.alphaType() == kOpaque_SkAlphaType ? kOpaque_SkAlphaType : kPremul_SkAlphaType;
  SkImageInfo view = SkImageInfo::MakeN32(info.width(), info.height(), alpha, info.refColorSpace());
  if (!result.installPixels(view, pixels.getPixels(), pixels.rowBytes())) result.reset();
  return result;
}

GpuImage::GpuImage(sk_sp<Texture> texture, const GrBackendTexture& backend_texture,
                   GrSurfaceOrigin origin, ReleaseProc release_proc, void* release_context)
    : origin_(origin),
      release_proc_(release_proc),
      release_context_(release_context),
      backend_texture_(backend_texture),
      texture_(std::move(texture)) {}

GpuImage::GpuImage(sk_sp<GrContextThreadSafeProxy> proxy, GrSurfaceOrigin origin,
                   PromiseFulfillProc fulfill_proc, PromiseReleaseProc release_proc,
                   PromiseContext context)
    : origin_(origin),
      proxy_(std::move(proxy)),
      fulfill_proc_(fulfill_proc),
      release_proc_(release_proc),
      release_context_(context) {}

GpuImage::~GpuImage() {
  if (release_proc_) release_proc_(release_context_);
}

GrBackendTexture GpuImage::backend_texture() const {
  std::lock_guard<std::mutex> hold(lock_);
  return backend_texture_;
}

const SkBitmap& GpuImage::Fulfill(const SkImageInfo& info) {
  std::lock_guard<std::mutex> hold(lock_);
  if (fulfill_attempted_) return fulfilled_;
  fulfill_attempted_ = true;
  if (proxy_->abandoned()) return fulfilled_;
  sk_sp<SkPromiseImageTexture> promised = fulfill_proc_(release_context_);
  if (!promised) return fulfilled_;
  const GrBackendTexture& backend_texture = promised->backendTexture();
  if (backend_texture.width() != info.width() || backend_texture.height() != info.height()) {
    return fulfilled_;
  }
  texture_ = proxy_->textures()->Find(backend_texture);
  if (!texture_) return fulfilled_;
  backend_texture_ = backend_texture;
  fulfilled_ = TexturePixels(texture_, info);
  return fulfilled_;
}

}  // namespace skia_gpu
