#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_MEMORY_IMAGE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_MEMORY_IMAGE_H_

#include <cstdint>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gl/gl_image.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {

// The image an overlay plane or a legacy texture level shows: pixels in CPU memory, copied
// (never bound) into whatever shows them.
class LOOM_PLATFORM_EXPORT MemoryImage : public gl::GLImage {
 public:
  MemoryImage(sk_sp<SkImage> pixels, const gfx::ColorSpace& color_space)
      : pixels_(std::move(pixels)), color_space_(color_space) {}
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  gfx::Size GetSize() const override {
    return pixels_ ? gfx::Size(pixels_->width(), pixels_->height()) : gfx::Size();
  }
  enum class BindOrCopy { kBind, kCopy };
  // Memory cannot be bound to a texture: it is always copied.
  BindOrCopy ShouldBindOrCopy() const { return BindOrCopy::kCopy; }
  // Memory has nothing to bind: false.
  [[nodiscard]] bool BindTexImage(uint32_t) { return false; }
  // Uploads the pixels into the texture bound to `target` (2D only) in the current GL context.
  // False without a current GL context, without pixels or for another target.
  [[nodiscard]] bool CopyTexImage(uint32_t target);
  const sk_sp<SkImage>& pixels() const { return pixels_; }
  const gfx::ColorSpace& color_space() const { return color_space_; }
  void SetColorSpace(const gfx::ColorSpace& color_space) override { color_space_ = color_space; }

 private:
  ~MemoryImage() override = default;

  const sk_sp<SkImage> pixels_;
  gfx::ColorSpace color_space_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_MEMORY_IMAGE_H_
