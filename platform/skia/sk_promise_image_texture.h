/*
 * Wraps a backend texture in a reference-counted object whose texture cannot change after
 * creation, so several owners can share one handle.
 */
#ifndef PLATFORM_SKIA_SK_PROMISE_IMAGE_TEXTURE_H_
#define PLATFORM_SKIA_SK_PROMISE_IMAGE_TEXTURE_H_

#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/sk_ref_cnt.h"

// The texture a promise image's fulfil procedure hands over.
class SkPromiseImageTexture : public SkNVRefCnt<SkPromiseImageTexture> {
 public:
  // Null for an invalid texture.
  static sk_sp<SkPromiseImageTexture> Make(const GrBackendTexture& backend_texture) {
    if (!backend_texture.isValid()) return nullptr;
    // The new object already counts one reference, which this sk_sp adopts; taking another here
    // would leak it.
    return sk_sp<SkPromiseImageTexture>(new SkPromiseImageTexture(backend_texture));
  }

  const GrBackendTexture& backendTexture() const { return backend_texture_; }

 private:
  explicit SkPromiseImageTexture(const GrBackendTexture& backend_texture)
      : backend_texture_(backend_texture) {}

  const GrBackendTexture backend_texture_;
};

#endif  // PLATFORM_SKIA_SK_PROMISE_IMAGE_TEXTURE_H_
