#include "platform/skia/gpu/draw_bounds.h"

#include <optional>

#include "platform/skia/sk_image.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rrect.h"

namespace skia_gpu {
namespace {

using Call = SkForwardingCanvas::Call;
using Op = Call::Op;

// Whether the paint changes only pixels its filled shape covers: strokes, filters and the blend
// modes that act where the source is transparent reach further.
bool StaysInShape(const SkPaint* paint) {
  return !paint || (paint->getStyle() == SkPaint::kFill_Style && !paint->getImageFilter() &&
                    !paint->getMaskFilter() && paint->getBlendMode() == SkBlendMode::kSrcOver);
}

// The local bounds of the call's shape, when the shape bounds what it changes.
std::optional<SkRect> ShapeBounds(const Call& call) {
  switch (call.op) {
    case Op::kDrawRect:
      return StaysInShape(call.paint) ? std::optional(*call.rect) : std::nullopt;
    case Op::kDrawRRect:
      return StaysInShape(call.paint) ? std::optional(call.rrect->rect()) : std::nullopt;
    case Op::kDrawPath:
      if (call.path->isInverseFillType() || !StaysInShape(call.paint)) return std::nullopt;
      return call.path->getBounds();
    case Op::kDrawImage:
      if (!StaysInShape(call.paint)) return std::nullopt;
      return SkRect::MakeXYWH(call.left, call.top, static_cast<float>(call.image->width()),
                              static_cast<float>(call.image->height()));
    case Op::kDrawImageRect:
      return StaysInShape(call.paint) ? std::optional(*call.dst) : std::nullopt;
    case Op::kDrawEdgeAAQuad:
      if (call.blend_mode != SkBlendMode::kSrcOver) return std::nullopt;
      return *call.rect;
    default:
      return std::nullopt;
  }
}

}  // namespace

SkIRect DrawBounds(const Call& call, const SkCanvas& canvas) {
  // A backdrop filter reads around its layer, where nothing bounds it.
  if (call.op == Op::kSaveLayer && call.save_layer->fBackdrop) {
    return SkIRect::MakeSize(canvas.getBaseLayerSize());
  }
  if (call.op != Op::kSaveLayer && !call.IsDraw()) return SkIRect::MakeEmpty();
  SkIRect bounds = canvas.getDeviceClipBounds();
  const std::optional<SkRect> shape = ShapeBounds(call);
  const SkMatrix matrix = canvas.getTotalMatrix();
  if (shape && !matrix.hasPerspective() && !bounds.intersect(matrix.mapRect(*shape).roundOut())) {
    return SkIRect::MakeEmpty();
  }
  return bounds;
}

}  // namespace skia_gpu
