#ifndef PLATFORM_SKIA_GPU_DRAW_BOUNDS_H_
#define PLATFORM_SKIA_GPU_DRAW_BOUNDS_H_

#include "platform/skia/sk_forwarding_canvas.h"
#include "platform/skia/sk_rect.h"

namespace skia_gpu {

// The device pixels that `call`, made on `canvas` in its current matrix and clip, may change or
// read back when replayed: its shape where that bounds it, else the clip. Empty for calls that
// only change state.
SkIRect DrawBounds(const SkForwardingCanvas::Call& call, const SkCanvas& canvas);

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_DRAW_BOUNDS_H_
