#ifndef PLATFORM_WIN_LAYERED_WINDOW_H_
#define PLATFORM_WIN_LAYERED_WINDOW_H_

#include "platform/base/platform_export.h"
#include "platform/win/windef.h"

namespace loom {

// Whether software frames for `window` must go through the browser as a layered window.
LOOM_PLATFORM_EXPORT bool NeedsToUseLayerWindow(HWND window);

}  // namespace loom

#endif  // PLATFORM_WIN_LAYERED_WINDOW_H_
