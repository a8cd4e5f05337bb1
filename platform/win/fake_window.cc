/*
 * Emulates window drawing in memory: a device context wraps a window's pixels or the caller's
 * bits, and blits copy or blend 32-bit pixels between contexts. Contexts borrow the pixels they
 * point at. A window's context comes from GetDC and must go back through ReleaseDC while the
 * window lives; CreateMemoryDC pairs with DeleteDC.
 */
#include "platform/win/fake_window.h"

#include <algorithm>
#include <cstring>
#include <set>

struct HDC__ {
  FakeWindow* window = nullptr;
  uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int row_pixels = 0;
};

namespace {

// Holds live window addresses, so FromHwnd can test a stale handle without dereferencing it.
std::set<const FakeWindow*>& LiveWindows() {
  static std::set<const FakeWindow*> windows;
  return windows;
}

// The source is premultiplied, so it is added unscaled; the 127 rounds the division to nearest.
// For 0x80808080 over 0xFFFFFFFF, each byte is 128 + (255 * 127 + 127) / 255 = 255.
uint32_t SourceOver(uint32_t src, uint32_t dst) {
  const uint32_t inverse_alpha = 255 - (src >> 24);
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    result |= std::min<uint32_t>(255, s + (d * inverse_alpha + 127) / 255) << shift;
  }
  return result;
}

// Copies or blends the part of the rectangle that lies inside both contexts.
bool Transfer(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y,
              bool blend) {
  if (!dest || !src || !dest->bits || !src->bits) return false;
  // Bounds are in destination coordinates. With x = -5, src_x = 0 and width 20, large enough
  // contexts draw columns 0 to 14 from source column 5 on. No overlap draws nothing yet still
  // succeeds.
  const int left = std::max({0, -src_x + x, x});
  const int top = std::max({0, -src_y + y, y});
  const int right = std::min({x + width, dest->width, src->width - src_x + x});
  const int bottom = std::min({y + height, dest->height, src->height - src_y + y});
  for (int row = top; row < bottom; ++row) {
    uint32_t* out = dest->bits + row * dest->row_pixels;
    const uint32_t* in = src->bits + (row - y + src_y) * src->row_pixels;
    for (int column = left; column < right; ++column) {
      const uint32_t pixel = in[column - x + src_x];
      out[column] = blend ? SourceOver(pixel, out[column]) : pixel;
    }
  }
  return true;
}

}  // namespace

FakeWindow::FakeWindow(int width, int height, bool layered)
    : width_(width),
      height_(height),
      layered_(layered),
      pixels_(static_cast<size_t>(width) * height, 0) {
  LiveWindows().insert(this);
}

FakeWindow::~FakeWindow() { LiveWindows().erase(this); }

FakeWindow* FakeWindow::FromHwnd(HWND window) {
  auto* fake = reinterpret_cast<FakeWindow*>(window);
  return LiveWindows().contains(fake) ? fake : nullptr;
}

HWND FakeWindow::hwnd() { return reinterpret_cast<HWND>(this); }

void FakeWindow::Record(const Blit& blit) {
  ++blit_count_;
  blits_.push_back(blit);
  if (blits_.size() > kKeptBlits) blits_.pop_front();
}

HDC GetDC(HWND window) {
  FakeWindow* fake = FakeWindow::FromHwnd(window);
  if (!fake || fake->refuses_dc_) return nullptr;
  ++fake->outstanding_dcs_;
  return new HDC__{fake, fake->pixels_.data(), fake->width_, fake->height_, fake->width_};
}

int ReleaseDC(HWND window, HDC dc) {
  FakeWindow* fake = FakeWindow::FromHwnd(window);
  // A memory context has a null window, so it is refused here.
  if (!fake || !dc || dc->window != fake) return 0;
  --fake->outstanding_dcs_;
  delete dc;
  return 1;
}

HDC CreateMemoryDC(void* bits, int width, int height, int row_bytes) {
  // Rows may be padded, but only by whole pixels: width 3 accepts 12 or 16 bytes, not 14.
  if (!bits || width <= 0 || height <= 0 || row_bytes < width * 4 || row_bytes % 4) return nullptr;
  return new HDC__{nullptr, static_cast<uint32_t*>(bits), width, height, row_bytes / 4};
}

void DeleteDC(HDC dc) {
  // Window contexts are left alone, since ReleaseDC must also lower the outstanding count.
  if (dc && !dc->window) delete dc;
}

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y) {
  if (!Transfer(dest, x, y, width, height, src, src_x, src_y, /*blend=*/false)) return false;
  // Records the requested rectangle, not the clipped one, so even a blit that lands wholly outside
  // counts.
  if (dest->window) dest->window->Record({{x, y, x + width, y + height}, false});
  return true;
}

bool AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y) {
  if (!Transfer(dest, x, y, width, height, src, src_x, src_y, /*blend=*/true)) return false;
  if (dest->window) dest->window->Record({{x, y, x + width, y + height}, true});
  return true;
}
