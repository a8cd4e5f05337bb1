#ifndef PLATFORM_WIN_LAYERED_WINDOW_H_
#define PLATFORM_WIN_LAYERED_WINDOW_H_

#include "platform/win/windef.h"

namespace loom {

// Whether software frames for `window` must go through the browser as a layered window.
bool NeedsToUseLayerWindow(HWND window);

}  // namespace loom

#endif  // PLATFORM_WIN_LAYERED_WINDOW_H_
