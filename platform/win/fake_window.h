#ifndef PLATFORM_WIN_FAKE_WINDOW_H_
#define PLATFORM_WIN_FAKE_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/win/windef.h"
#include "platform/win/wingdi.h"

// A window that exists only in memory: what is blitted into it can be read back, with the latest
// blits and a count of them all. Lives on one thread; its handle is valid while it lives.
class LOOM_PLATFORM_EXPORT FakeWindow {
 public:
  struct Blit {
    RECT dest;
    bool blended;
  };
  // The blits kept, the latest ones: a window that presents for hours must not keep them all.
  static constexpr size_t kKeptBlits = 64;

  FakeWindow(int width, int height, bool layered = false);
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;
  ~FakeWindow();

  // The window behind `window`, or null when none lives there.
  static FakeWindow* FromHwnd(HWND window);

  HWND hwnd();
  int width() const { return width_; }
  int height() const { return height_; }
  bool layered() const { return layered_; }
  // Premultiplied 32-bit pixel in platform order; 0 until something is blitted there.
  uint32_t pixel(int x, int y) const { return pixels_[y * width_ + x]; }
  // The latest blits, oldest first, at most kKeptBlits of them.
  const std::deque<Blit>& blits() const { return blits_; }
  // Every blit since the window was made.
  uint64_t blit_count() const { return blit_count_; }
  // Device contexts handed out and not released.
  int outstanding_dcs() const { return outstanding_dcs_; }
  void set_refuses_dc(bool refuses) { refuses_dc_ = refuses; }

 private:
  friend HDC GetDC(HWND window);
  friend int ReleaseDC(HWND window, HDC dc);
  friend bool BitBlt(HDC, int, int, int, int, HDC, int, int);
  friend bool AlphaBlend(HDC, int, int, int, int, HDC, int, int);

  void Record(const Blit& blit);

  const int width_;
  const int height_;
  const bool layered_;
  std::vector<uint32_t> pixels_;
  std::deque<Blit> blits_;
  uint64_t blit_count_ = 0;
  int outstanding_dcs_ = 0;
  bool refuses_dc_ = false;
};

#endif  // PLATFORM_WIN_FAKE_WINDOW_H_
