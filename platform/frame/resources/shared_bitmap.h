#ifndef PLATFORM_FRAME_RESOURCES_SHARED_BITMAP_H_
#define PLATFORM_FRAME_RESOURCES_SHARED_BITMAP_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/gpu/mailbox.h"

namespace loom {

// Software resources are named by a mailbox too, drawn from the same space as GPU images.
using SharedBitmapId = gpu::Mailbox;

// Pixels of a software resource in memory that outlives this object; subclasses keep that
// memory alive for as long as they exist.
class LOOM_PLATFORM_EXPORT SharedBitmap {
 public:
  explicit SharedBitmap(uint8_t* pixels) : pixels_(pixels) {}
  SharedBitmap(const SharedBitmap&) = delete;
  SharedBitmap& operator=(const SharedBitmap&) = delete;
  virtual ~SharedBitmap() = default;

  // A fresh random id that names no GPU image.
  static SharedBitmapId GenerateId();

  uint8_t* pixels() { return pixels_; }

 private:
  uint8_t* const pixels_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_SHARED_BITMAP_H_
