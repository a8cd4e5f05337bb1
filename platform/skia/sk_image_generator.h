#ifndef PLATFORM_SKIA_SK_IMAGE_GENERATOR_H_
#define PLATFORM_SKIA_SK_IMAGE_GENERATOR_H_

#include <cstddef>

#include "platform/skia/sk_image_info.h"

// Writes an image's pixels when they are first wanted, for images whose content is costly
// to make and may never be drawn. Called at most once per image, from the thread that first
// reads the image's pixels.
class SkImageGenerator {
 public:
  explicit SkImageGenerator(const SkImageInfo& info) : info_(info) {}
  SkImageGenerator(const SkImageGenerator&) = delete;
  SkImageGenerator& operator=(const SkImageGenerator&) = delete;
  virtual ~SkImageGenerator() = default;

  const SkImageInfo& getInfo() const { return info_; }
  // Writes `info` (the generator's) pixels to `pixels`; false when it cannot.
  [[nodiscard]] bool getPixels(const SkImageInfo& info, void* pixels, size_t row_bytes) {
    return onGetPixels(info, pixels, row_bytes);
  }

 protected:
  virtual bool onGetPixels(const SkImageInfo& info, void* pixels, size_t row_bytes) = 0;

 private:
  const SkImageInfo info_;
};

#endif  // PLATFORM_SKIA_SK_IMAGE_GENERATOR_H_
