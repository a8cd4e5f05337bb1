/*
 * Makes images backed by GPU textures and answers questions about that backing. The factories pair
 * a bitmap, which gives the image its size, format and any pixels, with a GpuImage that carries
 * the texture or the means to get it. Promise images start with a description and callbacks,
 * wrapped textures with pixels tied to an existing texture, and snapshots with pixels the image
 * can keep. A factory that takes a release callback calls it before returning null, and otherwise
 * hands it to the GpuImage.
 */
#include <memory>
#include <utility>
#include <vector>

#include "platform/skia/gpu/gl_pixels.h"
#include "platform/skia/gpu/gpu_image.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_yuva_backend_textures.h"
#include "platform/skia/sk_image.h"

// A null result means `release`, if given, has already run, so the caller must not release the
// context again. On success the callbacks and context go to the GpuImage.
sk_sp<SkImage> SkImage::MakePromiseTexture(
    sk_sp<GrContextThreadSafeProxy> proxy, const GrBackendFormat& backend_format,
    SkISize dimensions, GrMipmapped /*mipmapped*/, GrSurfaceOrigin origin,
    SkColorType color_type, SkAlphaType alpha_type, sk_sp<SkColorSpace> color_space,
    PromiseImageTextureFulfillProc fulfill, PromiseImageTextureReleaseProc release,
    PromiseImageTextureContext context) {
  // Only the info is set and no pixels are allocated, since the content comes from the texture.
  // setInfo runs last in the condition, so `color_space` is moved only once the other checks have
  // passed.
  SkBitmap shape;
  if (!proxy || proxy->abandoned() || !backend_format.isValid() || !fulfill ||
      color_type == kUnknown_SkColorType || alpha_type == kUnknown_SkAlphaType ||
      dimensions.isEmpty() ||
      !shape.setInfo(SkImageInfo::Make(dimensions.width(), dimensions.height(), color_type,
                                       alpha_type, std::move(color_space)))) {
    if (release) release(context);
    return nullptr;
  }
  return sk_sp<SkImage>(new SkImage(
      shape, std::make_unique<skia_gpu::GpuImage>(std::move(proxy), origin, fulfill, release,
                                                   context)));
}

sk_sp<SkImage> SkImage::MakePromiseYUVATexture(sk_sp<GrContextThreadSafeProxy> proxy,
                                               const GrYUVABackendTextureInfo& backend_info,
                                               sk_sp<SkColorSpace> image_color_space,
                                               PromiseImageTextureFulfillProc fulfill,
                                               PromiseImageTextureReleaseProc release,
                                               PromiseImageTextureContext contexts[]) {
  const int planes = backend_info.numPlanes();
  // Copied before any check, so the failure path can release every plane's context. `contexts`
  // must therefore hold numPlanes() entries even when the call is going to fail.
  std::vector<PromiseImageTextureContext> plane_contexts(contexts, contexts + planes);
  const SkYUVAInfo& yuva_info = backend_info.yuvaInfo();
  // Without an alpha plane or channel the image is declared opaque. The colour type is BGRA
  // whatever formats the planes have.
  const bool has_alpha = SkYUVAInfo::HasAlpha(yuva_info.planeConfig());
  SkBitmap shape;
  if (!proxy || proxy->abandoned() || !backend_info.isValid() || !fulfill ||
      !shape.setInfo(SkImageInfo::Make(yuva_info.width(), yuva_info.height(),
                                       kBGRA_8888_SkColorType,
                                       has_alpha ? kPremul_SkAlphaType : kOpaque_SkAlphaType,
                                       std::move(image_color_space)))) {
    if (release) {
      for (PromiseImageTextureContext context : plane_contexts) release(context);
    }
    return nullptr;
  }
  return sk_sp<SkImage>(new SkImage(
      shape, std::make_unique<skia_gpu::GpuImage>(std::move(proxy), yuva_info,
                                                   backend_info.textureOrigin(), fulfill, release,
                                                   std::move(plane_contexts))));
}

sk_sp<SkImage> SkImage::MakeFromTexture(GrRecordingContext* context,
                                        const GrBackendTexture& backend_texture,
                                        GrSurfaceOrigin origin, SkColorType color_type,
                                        SkAlphaType alpha_type, sk_sp<SkColorSpace> color_space,
                                        TextureReleaseProc release_proc,
                                        ReleaseContext release_context) {
  sk_sp<skia_gpu::Texture> texture;
  // When a check fails `texture` stays null and `pixels` stays empty, so these failures and a
  // texture that is not found share the one exit below, where `release_proc` runs once.
  if (context && !context->abandoned() && color_type != kUnknown_SkColorType &&
      alpha_type != kUnknown_SkAlphaType) {
    GrDirectContext* direct = context->asDirectContext();
    // A direct context with GL pixels wraps the texture itself. Other contexts, including
    // recording ones that have no direct context, look it up in the store shared through their
    // proxy.
    texture = direct && direct->glPixels()
                  ? skia_gpu::WrapGLTexture(*direct->glPixels(), backend_texture, origin,
                                            skia_gpu::WrapFor::kImage)
                  : context->threadSafeProxy()->textures()->Find(backend_texture);
  }
  SkBitmap pixels;
  if (texture) {
    // Passes `texture` without moving it, because the GpuImage takes it over below.
    pixels = skia_gpu::TexturePixels(
        texture, SkImageInfo::Make(backend_texture.width(), backend_texture.height(), color_type,
                                   alpha_type, std::move(color_space)));
  }
  if (pixels.drawsNothing()) {
    if (release_proc) release_proc(release_context);
    return nullptr;
  }
  return sk_sp<SkImage>(new SkImage(
      pixels, std::make_unique<skia_gpu::GpuImage>(std::move(texture), backend_texture, origin,
                                                   release_proc, release_context)));
}

sk_sp<SkImage> SkImage::MakeGLSnapshot(sk_sp<GrDirectContext> context, const SkBitmap& pixels,
                                       GrSurfaceOrigin origin) {
  SkBitmap copy;
  // Immutable pixels can be shared, as nobody will write to them. Mutable ones are copied, so
  // later drawing into `pixels` does not change the snapshot; null is returned if allocating or
  // reading fails.
  if (pixels.isImmutable()) {
    copy = pixels;
  } else if (!copy.tryAllocPixels(pixels.info()) ||
             !pixels.readPixels(copy.info(), copy.getPixels(), copy.rowBytes(), 0, 0)) {
    return nullptr;
  }
  // Marks the copy as fixed before the image and its GpuImage both receive it.
  copy.setImmutable();
  return sk_sp<SkImage>(new SkImage(
      copy, std::make_unique<skia_gpu::GpuImage>(std::move(context), copy, origin)));
}

bool SkImage::isTextureBacked() const { return gpu_ != nullptr; }

GrBackendTexture SkImage::getBackendTexture(bool /*flush_pending_gr_context_io*/,
                                            GrSurfaceOrigin* origin) const {
  // An image without GPU backing gives a default texture and leaves `*origin` unwritten, so
  // callers should set it beforehand or check isTextureBacked() first.
  if (!gpu_) return GrBackendTexture();
  if (origin) *origin = gpu_->origin();
  return gpu_->backend_texture();
}
