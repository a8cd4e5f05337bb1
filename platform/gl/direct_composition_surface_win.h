#ifndef PLATFORM_GL_DIRECT_COMPOSITION_SURFACE_WIN_H_
#define PLATFORM_GL_DIRECT_COMPOSITION_SURFACE_WIN_H_

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"

namespace gl {

// What the displays' compositor surface can show, as far as the GPU information needs it.
// Process-wide; any thread.
class LOOM_PLATFORM_EXPORT DirectCompositionSurfaceWin {
 public:
  DirectCompositionSurfaceWin() = delete;

  // Run whenever the displays' overlay or HDR support may have changed; replaces the one
  // installed before.
  static void SetOverlayHDRGpuInfoUpdateCallback(base::RepeatingClosure callback);
  // Whether any display shows HDR. No display here does until a test says so.
  static bool IsHDRSupported();

  // The displays changed: runs the installed callback, on the calling thread.
  static void OnDisplayConfigurationChanged();
  static void SetHDRSupportedForTesting(bool supported);
};

}  // namespace gl

#endif  // PLATFORM_GL_DIRECT_COMPOSITION_SURFACE_WIN_H_
