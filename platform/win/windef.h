#ifndef PLATFORM_WIN_WINDEF_H_
#define PLATFORM_WIN_WINDEF_H_

// An opaque window handle, declared the way the window system declares it.
struct HWND__;
using HWND = HWND__*;

#endif  // PLATFORM_WIN_WINDEF_H_
