#ifndef PLATFORM_SKIA_SK_NWAY_CANVAS_H_
#define PLATFORM_SKIA_SK_NWAY_CANVAS_H_

#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_forwarding_canvas.h"

// Passes every call on to each added canvas, in the order they were added. It keeps matrix and
// clip itself but draws nothing; the added canvases are not owned and must outlive it (or be
// removed first).
class LOOM_PLATFORM_EXPORT SkNWayCanvas : public SkForwardingCanvas {
 public:
  SkNWayCanvas(int width, int height);
  ~SkNWayCanvas() override;

  void addCanvas(SkCanvas* canvas);
  void removeCanvas(SkCanvas* canvas);

 protected:
  const std::vector<SkCanvas*>& canvases() const { return canvases_; }

  void OnCall(const Call& call) override;

 private:
  std::vector<SkCanvas*> canvases_;
};

#endif  // PLATFORM_SKIA_SK_NWAY_CANVAS_H_
