/*
 * Replays each call through Apply on every listed canvas; with an empty list nothing is drawn
 * anywhere.
 */
#include "platform/skia/sk_nway_canvas.h"

#include <algorithm>

SkNWayCanvas::SkNWayCanvas(int width, int height) : SkForwardingCanvas(width, height) {}

SkNWayCanvas::~SkNWayCanvas() = default;

void SkNWayCanvas::addCanvas(SkCanvas* canvas) {
  if (canvas) canvases_.push_back(canvas);
}

void SkNWayCanvas::removeCanvas(SkCanvas* canvas) {
  // Drops every entry equal to `canvas`, so one added twice goes with a single call.
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), canvas), canvases_.end());
}

void SkNWayCanvas::OnCall(const Call& call) {
  for (SkCanvas* canvas : canvases_) Apply(call, canvas);
}
