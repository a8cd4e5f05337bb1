#ifndef PLATFORM_WIN_WINDOWS_TYPES_H_
#define PLATFORM_WIN_WINDOWS_TYPES_H_

#include <cstdint>

// A window handle. Here it is an opaque integer: nothing dereferences it, it only names a window
// to the layers that draw into one. 0 means no window (an offscreen display).
using HWND = uintptr_t;

#endif  // PLATFORM_WIN_WINDOWS_TYPES_H_
