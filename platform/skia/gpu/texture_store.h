#ifndef PLATFORM_SKIA_GPU_TEXTURE_STORE_H_
#define PLATFORM_SKIA_GPU_TEXTURE_STORE_H_

#include <map>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/raster/row_order.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_ref_cnt.h"

namespace skia_gpu {

// The memory of one simulated GPU texture: 32-bit pixels in platform order whatever its GL
// format, or in RGBA order for memory over an RGBA GL texture, the two orders the raster back
// end draws and samples. Their channels are as written; an image over the texture says whether
// alpha is applied to them.
struct Texture : public SkNVRefCnt<Texture> {
  SkBitmap pixels;
  GrBackendFormat format;
  // Bottom-up for the memory a surface draws into over a bottom-left GL texture, which then
  // copies to and from GL in one pass; top-down everywhere else.
  skia_raster::RowOrder rows = skia_raster::RowOrder::kTopDown;
};

// The textures of one GPU context under their GL ids. Shared by the context and its thread-safe
// proxy, so that promise images recorded on another thread find their textures at replay.
class TextureStore : public SkNVRefCnt<TextureStore> {
 public:
  // A zeroed texture under a new id; 0 when the memory cannot be had or the size is not
  // positive or above `max_size`.
  GrGLuint Create(int width, int height, const GrBackendFormat& format, int max_size);
  // A texture over `pixels` (32-bit, platform order), shared rather than copied, under a new id;
  // 0 when they are empty or a side is above `max_size`.
  GrGLuint Adopt(const SkBitmap& pixels, const GrBackendFormat& format, int max_size);
  // The texture under `id`, or null.
  sk_sp<Texture> Find(GrGLuint id) const;
  // The texture the backend texture names, when it is valid, known, of its size and target.
  sk_sp<Texture> Find(const GrBackendTexture& backend_texture) const;
  void Remove(GrGLuint id);
  // Forgets every texture, as when the context is abandoned.
  void Clear();

 private:
  mutable base::Lock lock_;
  std::map<GrGLuint, sk_sp<Texture>> textures_ GUARDED_BY(lock_);
  GrGLuint next_id_ GUARDED_BY(lock_) = 1;
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_TEXTURE_STORE_H_
