#include "platform/dawn/webgpu_screen.h"

#include <cstring>

namespace dawn {
namespace {

// RGBA bytes as platform-order words: red and blue change places. Whole frames go through this
// loop, which the compiler vectorises.
void ShowRow(const uint8_t* rgba, uint32_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    uint32_t c;
    std::memcpy(&c, rgba + size_t{x} * 4, 4);
    out[x] = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
  }
}

}  // namespace

void Screen::Show(uint32_t width, uint32_t height, const uint8_t* rgba, size_t row_bytes) {
  base::AutoLock lock(lock_);
  width_ = width;
  height_ = height;
  pixels_.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    ShowRow(rgba + y * row_bytes, &pixels_[size_t{y} * width], width);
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
