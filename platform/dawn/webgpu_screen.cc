/*
 * Holds the latest frame by pointer and hands it out as tightly packed 32-bit words. Show borrows
 * the caller's pixels, so they must stay readable until Keep copies them or another Show replaces
 * them. Read converts whichever pixels are current, under the same lock.
 */
#include "platform/dawn/webgpu_screen.h"

#include <cstring>

namespace dawn {
namespace {

uint32_t SwapRedBlue(uint32_t c) {
  // Green and alpha stay put: 0xFF0080FF becomes 0xFFFF8000.
  return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

// RGBA bytes as platform-order words. Whole frames go through this: four pixels a step, which
// the compiler turns into vector instructions.
void ReadRGBARow(const uint8_t* rgba, uint32_t* out, uint32_t width) {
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

// BGRA bytes are the platform's words already.
void ReadBGRARow(const uint8_t* bgra, uint32_t* out, uint32_t width) {
  std::memcpy(out, bgra, size_t{width} * 4);
}

}  // namespace

void Screen::Show(WGPUTextureFormat format, uint32_t width, uint32_t height, const uint8_t* pixels,
                  size_t row_bytes) {
  base::AutoLock lock(lock_);
  format_ = format;
  width_ = width;
  height_ = height;
  pixels_ = pixels;
  row_bytes_ = row_bytes;
  if (!kept_.empty()) kept_ = {};
}

void Screen::Keep() {
  base::AutoLock lock(lock_);
  // A second call finds the pixels already in kept_, which must not be assigned from itself.
  if (!pixels_ || pixels_ == kept_.data()) return;
  // Copies whole rows, so the last row's padding must be readable too.
  kept_.assign(pixels_, pixels_ + row_bytes_ * height_);
  pixels_ = kept_.data();
}

bool Screen::Read(uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels) const {
  base::AutoLock lock(lock_);
  if (!pixels_) return false;
  *width = width_;
  *height = height_;
  pixels->resize(size_t{width_} * height_);
  // Every format other than BGRA8Unorm is read as RGBA.
  auto* read_row = format_ == WGPUTextureFormat_BGRA8Unorm ? &ReadBGRARow : &ReadRGBARow;
  for (uint32_t y = 0; y < height_; ++y)
    read_row(pixels_ + y * row_bytes_, pixels->data() + size_t{y} * width_, width_);
  return true;
}

}  // namespace dawn
