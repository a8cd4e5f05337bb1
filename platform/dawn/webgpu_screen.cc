#include "platform/dawn/webgpu_screen.h"

namespace dawn {

void Screen::Show(uint32_t width, uint32_t height, const uint8_t* rgba, size_t row_bytes) {
  base::AutoLock lock(lock_);
  width_ = width;
  height_ = height;
  pixels_.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgba + y * row_bytes;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + size_t{x} * 4;
      pixels_[size_t{y} * width + x] =
          uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
}

bool Screen::Read(uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels) const {
  base::AutoLock lock(lock_);
  if (pixels_.empty()) return false;
  *width = width_;
  *height = height_;
  *pixels = pixels_;
  return true;
}

}  // namespace dawn
