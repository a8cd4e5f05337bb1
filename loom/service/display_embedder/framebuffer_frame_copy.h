#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_FRAMEBUFFER_FRAME_COPY_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_FRAMEBUFFER_FRAME_COPY_H_

#include <cstdint>

#include "platform/gfx/surface_origin.h"

class SkSurface;

namespace gpu {
class SharedContextState;
}  // namespace gpu

namespace loom {

// Puts the pixels `surface` drew into `framebuffer` of the GL context current on this thread,
// `context_state`'s, upright for a framebuffer whose rows have `origin`: the Skia context of the
// display's GPU thread draws into memory, and a window's GL surface shows only what reaches its
// framebuffer. Tells the state's Skia context which GL state was changed; a GL error the copy
// raised loses the state's context instead. Does nothing without a current context.
void CopyFrameToFramebuffer(SkSurface* surface, uint32_t framebuffer, gfx::SurfaceOrigin origin,
                            gpu::SharedContextState* context_state);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_FRAMEBUFFER_FRAME_COPY_H_
