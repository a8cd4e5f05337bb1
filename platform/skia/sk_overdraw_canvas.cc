/*
 * Rewrites draws into counting draws before they reach the wrapped canvas, which the constructor
 * puts into the inherited list. OnCall sorts the calls: non-draw calls pass unchanged, so matrix
 * and clip stay in step and shapes land where they would have, while draws are altered and handed
 * to SkNWayCanvas::OnCall. Image sets leave that route, because CountImageSet issues one quad per
 * entry straight to the canvases.
 */
#include "platform/skia/sk_overdraw_canvas.h"

namespace {

// One step of an 8-bit alpha: three overlapping draws add up to 3/255. kPlus clamps at full alpha,
// so counts beyond 255 are lost.
constexpr SkColor4f kOneCount = {0, 0, 0, 1.0f / 255.0f};

}  // namespace

SkOverdrawCanvas::SkOverdrawCanvas(SkCanvas* canvas)
    : SkNWayCanvas(canvas->getBaseLayerSize().width(), canvas->getBaseLayerSize().height()) {
  addCanvas(canvas);
}

SkPaint SkOverdrawCanvas::CountingPaint(const SkPaint& paint) {
  SkPaint counting(kOneCount);
  counting.setBlendMode(SkBlendMode::kPlus);
  counting.setAntiAlias(paint.isAntiAlias());
  counting.setStyle(paint.getStyle());
  counting.setStrokeWidth(paint.getStrokeWidth());
  counting.setStrokeMiter(paint.getStrokeMiter());
  counting.setStrokeCap(paint.getStrokeCap());
  counting.setStrokeJoin(paint.getStrokeJoin());
  return counting;
}

void SkOverdrawCanvas::OnCall(const Call& call) {
  if (!call.IsDraw()) {
    SkNWayCanvas::OnCall(call);
    return;
  }
  Call counted = call;
  // `counted` may point at `paint` and `image_rect`, so both live outside the switch and last
  // until the forwarding call at the end.
  SkPaint paint;
  SkRect image_rect;
  switch (call.op) {
    case Call::Op::kDrawImage:
    case Call::Op::kDrawImageRect:
      image_rect = call.op == Call::Op::kDrawImageRect
                       ? *call.dst
                       : SkRect::MakeXYWH(call.left, call.top, float(call.image->width()),
                                          float(call.image->height()));
      paint = CountingPaint(call.paint ? *call.paint : SkPaint());
      counted = {.op = Call::Op::kDrawRect, .rect = &image_rect, .paint = &paint};
      break;
    case Call::Op::kDrawEdgeAAQuad:
      counted.color = &kOneCount;
      counted.blend_mode = SkBlendMode::kPlus;
      break;
    case Call::Op::kDrawEdgeAAImageSet:
      CountImageSet(call);
      return;
    default:
      paint = CountingPaint(*call.paint);
      counted.paint = &paint;
      break;
  }
  SkNWayCanvas::OnCall(counted);
}

void SkOverdrawCanvas::CountImageSet(const Call& call) {
  int clip_index = 0;
  for (size_t i = 0; i < call.count; ++i) {
    const ImageSetEntry& entry = call.entries[i];
    const SkPoint* clip = nullptr;
    if (entry.fHasClip) {
      if (call.points) clip = call.points + clip_index;
      // A clipped entry takes four consecutive points. With entries clipped, unclipped, clipped,
      // the first uses points 0 to 3 and the third 4 to 7.
      clip_index += 4;
    }
    bool has_matrix = entry.fMatrixIndex >= 0 && call.pre_view_matrices;
    for (SkCanvas* canvas : canvases()) {
      // The save and restore keep one entry's matrix from carrying over to the next.
      canvas->save();
      if (has_matrix) canvas->concat(call.pre_view_matrices[entry.fMatrixIndex]);
      canvas->experimental_DrawEdgeAAQuad(entry.fDstRect, clip, QuadAAFlags(entry.fAAFlags),
                                          kOneCount, SkBlendMode::kPlus);
      canvas->restore();
    }
  }
}
