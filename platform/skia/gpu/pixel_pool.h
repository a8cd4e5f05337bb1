#ifndef PLATFORM_SKIA_GPU_PIXEL_POOL_H_
#define PLATFORM_SKIA_GPU_PIXEL_POOL_H_

#include <cstddef>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_ref_cnt.h"

namespace skia_gpu {

// Memory for the pixels read from GL textures, kept for reuse when an image lets it go: a fresh
// allocation of a frame's size costs a page fault per page when first written, more than the
// read itself. Keeps a few buffers at most; any thread may give memory back.
class PixelPool : public SkNVRefCnt<PixelPool> {
 public:
  // Gives `bitmap` premultiplied 32-bit pixels of the size and colour type (platform or RGBA
  // order), contents undefined. False when the memory cannot be had.
  [[nodiscard]] static bool Alloc(const sk_sp<PixelPool>& pool, int width, int height,
                                  SkColorType color_type, SkBitmap* bitmap);

  ~PixelPool();

  // Frees the memory kept for reuse; memory still lent comes back as usual.
  void DropKept();
  size_t kept_bytes();

 private:
  struct Buffer {
    void* memory;
    size_t bytes;
  };
  struct Loan;

  static void Return(void* pixels, void* loan);

  base::Lock lock_;
  std::vector<Buffer> free_ GUARDED_BY(lock_);
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_PIXEL_POOL_H_
