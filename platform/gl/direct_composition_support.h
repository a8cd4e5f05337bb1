#ifndef PLATFORM_GL_DIRECT_COMPOSITION_SUPPORT_H_
#define PLATFORM_GL_DIRECT_COMPOSITION_SUPPORT_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/win/dxgiformat.h"

namespace gl {

// Whether the displays' hardware takes overlay planes. No window system here presents
// overlays, so the answer is false until a test sets it.
LOOM_PLATFORM_EXPORT bool AreOverlaysSupportedWin();

// The overlay support flags of `format` (0: no overlays of that format); 0 until a test sets
// them.
LOOM_PLATFORM_EXPORT uint32_t GetOverlaySupportFlags(DXGI_FORMAT format);

// Buffers of the swap chain behind a window's surface that shows DirectComposition layers.
LOOM_PLATFORM_EXPORT int DirectCompositionRootSurfaceBufferCount();
// Whether that surface must redraw whole frames, its buffers keeping no earlier content.
LOOM_PLATFORM_EXPORT bool ShouldForceDirectCompositionRootSurfaceFullDamage();

void SetOverlaysSupportedForTesting(bool supported);
void SetOverlaySupportFlagsForTesting(DXGI_FORMAT format, uint32_t flags);

}  // namespace gl

#endif  // PLATFORM_GL_DIRECT_COMPOSITION_SUPPORT_H_
