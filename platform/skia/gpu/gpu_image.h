#ifndef PLATFORM_SKIA_GPU_GPU_IMAGE_H_
#define PLATFORM_SKIA_GPU_GPU_IMAGE_H_

#include <optional>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_yuva_info.h"

class GrContextThreadSafeProxy;
class GrDirectContext;
class SkPromiseImageTexture;

namespace skia_gpu {

using PromiseContext = void*;
using PromiseFulfillProc = sk_sp<SkPromiseImageTexture> (*)(PromiseContext);
using PromiseReleaseProc = void (*)(PromiseContext);

// Pixels of `texture` in the order its memory keeps, seen with `info`'s size, alpha type and
// colour space. Null pixels when the texture is smaller than the info.
SkBitmap TexturePixels(const sk_sp<Texture>& texture, const SkImageInfo& info);

// What ties an image to GPU memory: a texture it wraps, or a promise of one that is fulfilled
// when a recording that draws the image is replayed.
class GpuImage {
 public:
  using ReleaseProc = void (*)(void*);

  // Wraps a texture; `release_proc` runs when the image is gone.
  GpuImage(sk_sp<Texture> texture, const GrBackendTexture& backend_texture,
           GrSurfaceOrigin origin, ReleaseProc release_proc, void* release_context);
  // A promise; `release_proc` runs once when the image is gone, fulfilled or not.
  GpuImage(sk_sp<GrContextThreadSafeProxy> proxy, GrSurfaceOrigin origin,
           PromiseFulfillProc fulfill_proc, PromiseReleaseProc release_proc,
           PromiseContext context);
  // A promise of one texture per plane of `yuva_info`, each asked for with its own context;
  // `release_proc` runs once per context when the image is gone.
  GpuImage(sk_sp<GrContextThreadSafeProxy> proxy, const SkYUVAInfo& yuva_info,
           GrSurfaceOrigin origin, PromiseFulfillProc fulfill_proc,
           PromiseReleaseProc release_proc, std::vector<PromiseContext> contexts);
  // Pixels of a context with GL, put into a new GL texture of that context the first time the
  // texture is asked for; the texture goes with the image.
  GpuImage(sk_sp<GrDirectContext> context, const SkBitmap& pixels, GrSurfaceOrigin origin);
  GpuImage(const GpuImage&) = delete;
  GpuImage& operator=(const GpuImage&) = delete;
  ~GpuImage();

  bool is_promise() const { return fulfill_proc_ != nullptr; }
  GrSurfaceOrigin origin() const { return origin_; }
  // The texture wrapped, the one a fulfilled single-plane promise gave, or the GL texture made
  // for the pixels; invalid before a promise is fulfilled, for planes, and when no GL texture
  // can be made.
  GrBackendTexture backend_texture();

  // The promised pixels: asks for the textures the first time, then keeps the answer. Empty
  // when the promise was not kept (a texture missing, unknown to the context, or of another
  // size than its plane).
  const SkBitmap& Fulfill(const SkImageInfo& info);

 private:
  // The texture the context's procedure gives, when the context knows it at `size`.
  sk_sp<Texture> FulfillOne(PromiseContext context, SkISize size, GrBackendTexture* backend);

  const GrSurfaceOrigin origin_;
  const sk_sp<GrContextThreadSafeProxy> proxy_;
  const PromiseFulfillProc fulfill_proc_ = nullptr;
  const ReleaseProc release_proc_;
  const std::vector<void*> release_contexts_;
  const std::optional<SkYUVAInfo> yuva_info_;
  const sk_sp<GrDirectContext> gl_context_;
  const SkBitmap gl_pixels_;

  mutable base::Lock lock_;
  GrBackendTexture backend_texture_ GUARDED_BY(lock_);
  // The GL texture made for `gl_pixels_`; 0 before.
  GrGLuint owned_gl_texture_ GUARDED_BY(lock_) = 0;
  bool fulfill_attempted_ GUARDED_BY(lock_) = false;
  std::vector<sk_sp<Texture>> textures_ GUARDED_BY(lock_);
  SkBitmap fulfilled_ GUARDED_BY(lock_);
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_GPU_IMAGE_H_
