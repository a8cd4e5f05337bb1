#ifndef TESTING_SKIA_GPU_TEST_UTIL_H_
#define TESTING_SKIA_GPU_TEST_UTIL_H_

#include <cstdint>
#include <vector>

#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_gl_interface.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_surface.h"

namespace skia_gpu {

// A GLES interface without entries, for the caller to fill.
inline sk_sp<GrGLInterface> MakeGLESInterface() {
  auto interface = sk_make_sp<GrGLInterface>();
  interface->fStandard = kGLES_GrGLStandard;
  return interface;
}

inline sk_sp<GrDirectContext> MakeTestContext() {
  return GrDirectContext::MakeGL(MakeGLESInterface());
}

// Every pixel of the image (premultiplied BGRA words), row by row; empty when unreadable.
inline std::vector<uint32_t> ReadAll(const SkImage& image) {
  std::vector<uint32_t> pixels(size_t(image.width()) * image.height());
  SkImageInfo info = SkImageInfo::MakeN32Premul(image.width(), image.height());
  if (!image.readPixels(info, pixels.data(), info.minRowBytes(), 0, 0)) pixels.clear();
  return pixels;
}

inline std::vector<uint32_t> ReadAll(SkSurface& surface) {
  std::vector<uint32_t> pixels(size_t(surface.width()) * surface.height());
  SkImageInfo info = SkImageInfo::MakeN32Premul(surface.width(), surface.height());
  SkPixmap pixmap(info, pixels.data(), info.minRowBytes());
  if (!surface.readPixels(pixmap, 0, 0)) pixels.clear();
  return pixels;
}

// The pixels of a texture of the context as they are now, read through an image that wraps it.
inline std::vector<uint32_t> ReadTexture(GrDirectContext* context,
                                         const GrBackendTexture& texture) {
  sk_sp<SkImage> image = SkImage::MakeFromTexture(context, texture, kTopLeft_GrSurfaceOrigin,
                                                  kBGRA_8888_SkColorType, kPremul_SkAlphaType,
                                                  nullptr);
  return image ? ReadAll(*image) : std::vector<uint32_t>();
}

}  // namespace skia_gpu

#endif  // TESTING_SKIA_GPU_TEST_UTIL_H_
