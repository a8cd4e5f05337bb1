#ifndef PLATFORM_WIN_WINGDI_H_
#define PLATFORM_WIN_WINGDI_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/win/windef.h"

// Device contexts, declared the way the window system declares them, over fake windows and
// plain memory.
struct HDC__;
using HDC = HDC__*;

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The device context of a fake window; null for an unknown window or one that refuses it.
LOOM_PLATFORM_EXPORT HDC GetDC(HWND window);
// Returns 1 when `dc` was the window's.
LOOM_PLATFORM_EXPORT int ReleaseDC(HWND window, HDC dc);

// A device context over `bits`: 32-bit premultiplied pixels in platform order.
HDC CreateMemoryDC(void* bits, int width, int height, int row_bytes);
void DeleteDC(HDC dc);

// Copies `width` x `height` pixels from (`src_x`, `src_y`) of `src` to (`x`, `y`) of `dest`,
// clipped to both; false when either context is not usable.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y);
// As BitBlt, but composites the source over the destination (source-over, premultiplied).
bool AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y);

#endif  // PLATFORM_WIN_WINGDI_H_
