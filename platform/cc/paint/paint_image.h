#ifndef PLATFORM_CC_PAINT_PAINT_IMAGE_H_
#define PLATFORM_CC_PAINT_PAINT_IMAGE_H_

#include <cstddef>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_image.h"

namespace cc {

// An image recorded into paint operations: one frame, or several for an animated image, with
// an id that stays the same for the same content.
class LOOM_PLATFORM_EXPORT PaintImage {
 public:
  using Id = int;
  using GeneratorClientId = int;

  static constexpr size_t kDefaultFrameIndex = 0;
  static constexpr GeneratorClientId kDefaultGeneratorClientId = 0;
  static constexpr Id kInvalidId = -1;

  // A fresh stable id.
  static Id GetNextId();

  PaintImage();
  PaintImage(Id stable_id, std::vector<sk_sp<SkImage>> frames);
  PaintImage(const PaintImage&);
  PaintImage& operator=(const PaintImage&);
  ~PaintImage();

  Id stable_id() const { return stable_id_; }

  // The frame at `frame_index`, or null when there is none. Frames are decoded already, so the
  // client id does not change the result.
  sk_sp<SkImage> GetSkImageForFrame(size_t frame_index, GeneratorClientId client_id) const;

 private:
  Id stable_id_ = kInvalidId;
  std::vector<sk_sp<SkImage>> frames_;
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_IMAGE_H_
