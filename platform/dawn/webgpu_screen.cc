#include "platform/dawn/webgpu_screen.h"

#include <cstring>

namespace dawn {
namespace {

uint32_t SwapRedBlue(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

// RGBA bytes as platform-order words. Whole frames go through this: four pixels a step, which
// the compiler turns into vector instructions.
void ShowRGBARow(const uint8_t* rgba, uint32_t* out, uint32_t width) {
  uint32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    uint32_t four[4];
    std::memcpy(four, rgba + size_t{x} * 4, sizeof(four));
    for (uint32_t& pixel : four) pixel = SwapRedBlue(pixel);
    std::memcpy(out + x, four, sizeof(four));
  }
  for (; x < width; ++x) {
    uint32_t pixel;
    std::memcpy(&pixel, rgba + size_t{x} * 4, 4);
    out[x] = SwapRedBlue(pixel);
  }
}

// BGRA bytes are the platform's words already: a frame of whole rows is one copy.
void ShowBGRA(const uint8_t* bgra, size_t row_bytes, uint32_t* out, uint32_t width,
              uint32_t height) {
  const size_t out_row_bytes = size_t{width} * 4;
  if (row_bytes == out_row_bytes) {
    std::memcpy(out, bgra, out_row_bytes * height);
    return;
  }
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(out + size_t{y} * width, bgra + y * row_bytes, out_row_bytes);
}

}  // namespace

void Screen::Show(WGPUTextureFormat format, uint32_t width, uint32_t height, const uint8_t* pixels,
                  size_t row_bytes) {
  base::AutoLock lock(lock_);
  width_ = width;
  height_ = height;
  pixels_.resize(size_t{width} * height);
  if (format == WGPUTextureFormat_BGRA8Unorm) {
    ShowBGRA(pixels, row_bytes, pixels_.data(), width, height);
    return;
  }
  for (uint32_t y = 0; y < height; ++y)
    ShowRGBARow(pixels + y * row_bytes, &pixels_[size_t{y} * width], width);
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
