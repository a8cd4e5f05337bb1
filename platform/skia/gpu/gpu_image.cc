/*
 * Gives an image its pixels or GL texture from one of three sources: a texture it wraps, a promise
 * whose procedure is called on the first Fulfill, or a bitmap uploaded when backend_texture is
 * asked for. The constructor used decides which members are set, and the later paths depend on
 * them. Both lazy steps run under lock_ and leave their results in backend_texture_ and
 * fulfilled_. The destructor deletes a GL texture made here and hands the contexts to the release
 * procedure.
 */
#include "platform/skia/gpu/gpu_image.h"

#include <utility>

#include "platform/skia/gpu/gl_pixels.h"
#include "platform/skia/gpu/yuva_planes.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_context_thread_safe_proxy.h"
#include "platform/skia/sk_promise_image_texture.h"

namespace skia_gpu {

SkBitmap TexturePixels(const sk_sp<Texture>& texture, const SkImageInfo& info) {
  SkBitmap result;
  const SkBitmap& pixels = texture->pixels;
  // A larger texture is accepted: an 80 by 50 info on a 100 by 50 texture sees the first 80
  // columns, stepping by the texture's own row bytes.
  if (pixels.width() < info.width() || pixels.height() < info.height()) return result;
  // A texture holds its channels as written, as a GPU's does: the image says whether alpha is
  // applied to them, and drawing premultiplies what is not.
  SkImageInfo view = SkImageInfo::Make(info.width(), info.height(), pixels.colorType(),
                                       info.alphaType(), info.refColorSpace());
  // The view borrows the texture's memory, so whoever uses the result must keep the texture alive.
  if (!result.installPixels(view, pixels.getPixels(), pixels.rowBytes())) result.reset();
  return result;
}

// proxy_ and fulfill_proc_ stay null here, so is_promise() is false and Fulfill, which uses both
// unchecked, must not be called.
GpuImage::GpuImage(sk_sp<Texture> texture, const GrBackendTexture& backend_texture,
                   GrSurfaceOrigin origin, ReleaseProc release_proc, void* release_context)
    : origin_(origin),
      release_proc_(release_proc),
      release_contexts_{release_context},
      backend_texture_(backend_texture) {
  textures_.push_back(std::move(texture));
}

GpuImage::GpuImage(sk_sp<GrContextThreadSafeProxy> proxy, GrSurfaceOrigin origin,
                   PromiseFulfillProc fulfill_proc, PromiseReleaseProc release_proc,
                   PromiseContext context)
    : origin_(origin),
      proxy_(std::move(proxy)),
      fulfill_proc_(fulfill_proc),
      release_proc_(release_proc),
      release_contexts_{context} {}

GpuImage::GpuImage(sk_sp<GrContextThreadSafeProxy> proxy, const SkYUVAInfo& yuva_info,
                   GrSurfaceOrigin origin, PromiseFulfillProc fulfill_proc,
                   PromiseReleaseProc release_proc, std::vector<PromiseContext> contexts)
    : origin_(origin),
      proxy_(std::move(proxy)),
      fulfill_proc_(fulfill_proc),
      release_proc_(release_proc),
      release_contexts_(std::move(contexts)),
      yuva_info_(yuva_info) {}

GpuImage::GpuImage(sk_sp<GrDirectContext> context, const SkBitmap& pixels, GrSurfaceOrigin origin)
    : origin_(origin),
      release_proc_(nullptr),
      gl_context_(std::move(context)),
      gl_pixels_(pixels) {}

GpuImage::~GpuImage() {
  // A nonzero name is stored only after gl_context_ was found non-null, so only glPixels() has to
  // be tested again.
  if (owned_gl_texture_ && gl_context_->glPixels()) {
    gl_context_->glPixels()->DeleteTexture(owned_gl_texture_);
  }
  if (!release_proc_) return;
  for (void* context : release_contexts_) release_proc_(context);
}

GrBackendTexture GpuImage::backend_texture() {
  base::AutoLock hold(lock_);
  GLPixels* gl = gl_context_ ? gl_context_->glPixels() : nullptr;
  // Only images built from a bitmap have gl_context_; the others return the texture they hold,
  // valid or not.
  if (backend_texture_.isValid() || !gl) return backend_texture_;
  GrGLTextureInfo info;
  info.fTarget = GL_TEXTURE_2D;
  info.fID = gl->CreateTexture(gl_pixels_.width(), gl_pixels_.height(), &info.fFormat);
  if (!info.fID) return backend_texture_;
  owned_gl_texture_ = info.fID;
  if (gl->Write({info.fID, info.fFormat, 0, origin_}, gl_pixels_.bounds(), gl_pixels_,
                skia_raster::RowOrder::kTopDown)) {
    backend_texture_ = GrBackendTexture(gl_pixels_.width(), gl_pixels_.height(),
                                        GrMipmapped::kNo, info);
  }
  return backend_texture_;
}

sk_sp<Texture> GpuImage::FulfillOne(PromiseContext context, SkISize size,
                                    GrBackendTexture* backend) {
  sk_sp<SkPromiseImageTexture> promised = fulfill_proc_(context);
  if (!promised) return nullptr;
  *backend = promised->backendTexture();
  // The size must match exactly, unlike in TexturePixels, which also takes a larger texture.
  if (backend->width() != size.width() || backend->height() != size.height()) return nullptr;
  return proxy_->textures()->Find(*backend);
}

const SkBitmap& GpuImage::Fulfill(const SkImageInfo& info) {
  base::AutoLock hold(lock_);
  if (fulfill_attempted_) return fulfilled_;
  // Set before anything can fail, so a broken promise or an abandoned context is a final answer
  // and the procedure is not called again. Later calls also get the first call's result whatever
  // info they pass, and fulfilled_ no longer changes, so the returned reference stays good after
  // the lock is released.
  fulfill_attempted_ = true;
  if (proxy_->abandoned()) return fulfilled_;
  if (!yuva_info_) {
    GrBackendTexture backend;
    sk_sp<Texture> texture = FulfillOne(release_contexts_[0], info.dimensions(), &backend);
    if (!texture) return fulfilled_;
    backend_texture_ = backend;
    fulfilled_ = TexturePixels(texture, info);
    // fulfilled_ points into this texture's memory, so the reference is kept as long as the image.
    textures_.push_back(std::move(texture));
    return fulfilled_;
  }
  SkISize sizes[SkYUVAInfo::kMaxPlanes];
  // There must be at least this many contexts, since plane i uses release_contexts_[i] unchecked.
  const int count = yuva_info_->planeDimensions(sizes);
  std::vector<SkBitmap> planes;
  for (int i = 0; i < count; ++i) {
    GrBackendTexture backend;
    sk_sp<Texture> texture = FulfillOne(release_contexts_[i], sizes[i], &backend);
    if (!texture) return fulfilled_;
    // Only the size, alpha type and colour space of this info count; the view keeps the texture's
    // colour type.
    planes.push_back(TexturePixels(texture, SkImageInfo::MakeN32Premul(sizes[i].width(),
                                                                       sizes[i].height())));
    textures_.push_back(std::move(texture));
  }
  SkBitmap composed;
  // Composing into a local leaves fulfilled_ empty on failure.
  if (ComposeYUVA(*yuva_info_, planes, &composed)) {
    fulfilled_ = std::move(composed);
  }
  // The composed pixels are a copy: the plane textures need not be kept.
  textures_.clear();
  return fulfilled_;
}

}  // namespace skia_gpu
