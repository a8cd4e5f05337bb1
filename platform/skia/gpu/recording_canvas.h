#ifndef PLATFORM_SKIA_GPU_RECORDING_CANVAS_H_
#define PLATFORM_SKIA_GPU_RECORDING_CANVAS_H_

#include "platform/skia/gpu/draw_region.h"
#include "platform/skia/gpu/op_list.h"
#include "platform/skia/sk_forwarding_canvas.h"

namespace skia_gpu {

// Replays `ops` onto `canvas`, leaving its save count as it found it.
void Replay(const OpList& ops, SkCanvas* canvas);

// A canvas that records every call (state, clips and draws) instead of drawing, for work that
// runs later on the GPU side: deferred display lists and GPU surfaces. It keeps matrix and clip
// itself so that queries answer as on the canvas the calls will reach.
class RecordingCanvas : public SkForwardingCanvas {
 public:
  RecordingCanvas(int width, int height, const SkSurfaceProps& props);
  ~RecordingCanvas() override;

  // The calls so far; the canvas starts a new list.
  OpList TakeOps();
  // The device pixels the calls recorded since the last time this was asked may change or read
  // back: those of the surface to read from GL before they are drawn and write to it after.
  DrawRegion TakeBounds();
  bool empty() const { return ops_.empty(); }

 protected:
  void OnCall(const Call& call) override;

 private:
  void RecordImageSet(const Call& call);

  OpList ops_;
  DrawRegion bounds_;
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_RECORDING_CANVAS_H_
