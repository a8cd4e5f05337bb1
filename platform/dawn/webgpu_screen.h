#ifndef PLATFORM_DAWN_WEBGPU_SCREEN_H_
#define PLATFORM_DAWN_WEBGPU_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/dawn/webgpu.h"

namespace dawn {

// What the window of one swap chain shows: the frame presented last, premultiplied 32-bit pixels
// in the platform's order, top row first. Shown on the swap chain's sequence, read on any.
class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Shows a frame of 8-bit pixels in the order of `format` (RGBA8Unorm or BGRA8Unorm), rows
  // `row_bytes` apart, where they lie: the memory must stay until the next Show or Keep.
  void Show(WGPUTextureFormat format, uint32_t width, uint32_t height, const uint8_t* pixels,
            size_t row_bytes);
  // Goes on showing the frame from a copy of its own, so that the frame's memory can go.
  void Keep();
  // False before the first frame.
  [[nodiscard]] bool Read(uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels) const;

 private:
  mutable base::Lock lock_;
  WGPUTextureFormat format_ GUARDED_BY(lock_) = WGPUTextureFormat_Undefined;
  uint32_t width_ GUARDED_BY(lock_) = 0;
  uint32_t height_ GUARDED_BY(lock_) = 0;
  // Null before the first frame.
  const uint8_t* pixels_ GUARDED_BY(lock_) = nullptr;
  size_t row_bytes_ GUARDED_BY(lock_) = 0;
  // The frame's copy once kept.
  std::vector<uint8_t> kept_ GUARDED_BY(lock_);
};

}  // namespace dawn

#endif  // PLATFORM_DAWN_WEBGPU_SCREEN_H_
