/*
 * Converts canvas hooks into Call records and Call records back into canvas calls. Each hook fills
 * in the fields its op needs and passes the record to OnCall, which a subclass supplies; a
 * subclass can then hand the record to Apply to repeat the call on another canvas. Clip hooks go
 * on to the base class to keep this canvas's own clip current, while draw hooks end at OnCall. A
 * new kind of call needs an Op value, a hook that fills the record and a case in Apply.
 */
#include "platform/skia/sk_forwarding_canvas.h"

#include <utility>

using Op = SkForwardingCanvas::Call::Op;

SkForwardingCanvas::SkForwardingCanvas(int width, int height, const SkSurfaceProps* props)
    : SkCanvas(width, height, props) {}

SkForwardingCanvas::~SkForwardingCanvas() = default;

// The inverse of the hooks below. A case reads the fields that the matching hook sets and
// dereferences required pointers without a check, so a Call built by hand must supply them. The
// switch has no default, which lets a compiler that checks enum switches report an Op added
// without a case.
void SkForwardingCanvas::Apply(const Call& call, SkCanvas* canvas) {
  switch (call.op) {
    case Op::kSave:
      canvas->save();
      return;
    case Op::kSaveLayer:
      canvas->saveLayer(*call.save_layer);
      return;
    case Op::kRestore:
      canvas->restore();
      return;
    case Op::kConcat:
      canvas->concat(*call.matrix);
      return;
    case Op::kSetMatrix:
      canvas->setMatrix(*call.matrix);
      return;
    case Op::kTranslate:
      canvas->translate(call.delta.x(), call.delta.y());
      return;
    case Op::kScale:
      canvas->scale(call.delta.x(), call.delta.y());
      return;
    case Op::kClipRect:
      canvas->clipRect(*call.rect, call.clip_op, call.anti_alias);
      return;
    case Op::kClipRRect:
      canvas->clipRRect(*call.rrect, call.clip_op, call.anti_alias);
      return;
    case Op::kClipPath:
      canvas->clipPath(*call.path, call.clip_op, call.anti_alias);
      return;
    case Op::kClipShader:
      // The record points at the smart pointer rather than at the shader, so a receiver that keeps
      // the shader can copy the sk_sp and share ownership.
      canvas->clipShader(*call.shader, call.clip_op);
      return;
    case Op::kDrawPaint:
      canvas->drawPaint(*call.paint);
      return;
    case Op::kDrawRect:
      canvas->drawRect(*call.rect, *call.paint);
      return;
    case Op::kDrawRRect:
      canvas->drawRRect(*call.rrect, *call.paint);
      return;
    case Op::kDrawPath:
      canvas->drawPath(*call.path, *call.paint);
      return;
    case Op::kDrawPoints:
      canvas->drawPoints(call.point_mode, call.count, call.points, *call.paint);
      return;
    case Op::kDrawImage:
      // The image cases pass the paint on as a pointer, unlike the cases above that dereference
      // it, because an image can be drawn without one.
      canvas->drawImage(call.image, call.left, call.top, *call.sampling, call.paint);
      return;
    case Op::kDrawImageRect:
      canvas->drawImageRect(call.image, *call.src, *call.dst, *call.sampling, call.paint,
                            call.constraint);
      return;
    case Op::kDrawEdgeAAQuad:
      canvas->experimental_DrawEdgeAAQuad(*call.rect, call.points, call.aa_flags, *call.color,
                                          call.blend_mode);
      return;
    case Op::kDrawEdgeAAImageSet:
      // The hook made count from a non-negative int, so casting it back loses nothing for a record
      // that came from there.
      canvas->experimental_DrawEdgeAAImageSet(call.entries, static_cast<int>(call.count),
                                              call.points, call.pre_view_matrices, *call.sampling,
                                              call.paint, call.constraint);
      return;
  }
}

void SkForwardingCanvas::willSave() { OnCall({.op = Op::kSave}); }

SkCanvas::SaveLayerStrategy SkForwardingCanvas::getSaveLayerStrategy(const SaveLayerRec& rec) {
  OnCall({.op = Op::kSaveLayer, .save_layer = &rec});
  // The record already carries the layer to the receiver. This canvas draws nothing, so it asks
  // for no layer of its own.
  return kNoLayer_SaveLayerStrategy;
}

void SkForwardingCanvas::willRestore() { OnCall({.op = Op::kRestore}); }

// The matrix hooks only report the change; unlike the clip hooks they have no base call to make.
void SkForwardingCanvas::didConcat44(const SkM44& matrix) {
  OnCall({.op = Op::kConcat, .matrix = &matrix});
}

void SkForwardingCanvas::didSetM44(const SkM44& matrix) {
  OnCall({.op = Op::kSetMatrix, .matrix = &matrix});
}

void SkForwardingCanvas::didTranslate(float dx, float dy) {
  // Translate and scale share delta: translate(3, 4) and scale(3, 4) carry the same numbers and
  // differ only in op, so a receiver must look at op before using them.
  OnCall({.op = Op::kTranslate, .delta = {dx, dy}});
}

void SkForwardingCanvas::didScale(float sx, float sy) {
  OnCall({.op = Op::kScale, .delta = {sx, sy}});
}

// OnCall runs before the base class applies the clip, so a subclass still sees the old clip on
// this canvas during the call. Leaving out the base call would let this canvas's clip fall behind
// what was forwarded. The other clip hooks keep the same order.
void SkForwardingCanvas::onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  OnCall({.op = Op::kClipRect, .rect = &rect, .clip_op = op, .anti_alias = anti_alias});
  SkCanvas::onClipRect(rect, op, anti_alias);
}

void SkForwardingCanvas::onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  OnCall({.op = Op::kClipRRect, .rrect = &rrect, .clip_op = op, .anti_alias = anti_alias});
  SkCanvas::onClipRRect(rrect, op, anti_alias);
}

void SkForwardingCanvas::onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  OnCall({.op = Op::kClipPath, .path = &path, .clip_op = op, .anti_alias = anti_alias});
  SkCanvas::onClipPath(path, op, anti_alias);
}

void SkForwardingCanvas::onClipShader(sk_sp<SkShader> shader, SkClipOp op) {
  // The record borrows the address of the local shader, so OnCall has to run before the move
  // below; in the reverse order it would find an empty pointer.
  OnCall({.op = Op::kClipShader, .shader = &shader, .clip_op = op});
  SkCanvas::onClipShader(std::move(shader), op);
}

// There is no base call here or in the other draw hooks: a draw that OnCall ignores is lost.
void SkForwardingCanvas::onDrawPaint(const SkPaint& paint) {
  OnCall({.op = Op::kDrawPaint, .paint = &paint});
}

void SkForwardingCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  OnCall({.op = Op::kDrawRect, .rect = &rect, .paint = &paint});
}

void SkForwardingCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  OnCall({.op = Op::kDrawRRect, .rrect = &rrect, .paint = &paint});
}

void SkForwardingCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  OnCall({.op = Op::kDrawPath, .path = &path, .paint = &paint});
}

void SkForwardingCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                                      const SkPaint& paint) {
  // Designated initialisers must follow the order in which Call declares its fields, which is why
  // paint comes before the points. Fields not named keep their defaults.
  OnCall({.op = Op::kDrawPoints,
          .paint = &paint,
          .point_mode = mode,
          .count = count,
          .points = points});
}

void SkForwardingCanvas::onDrawImage2(const SkImage* image, float left, float top,
                                      const SkSamplingOptions& sampling, const SkPaint* paint) {
  OnCall({.op = Op::kDrawImage,
          .paint = paint,
          .image = image,
          .left = left,
          .top = top,
          .sampling = &sampling});
}

void SkForwardingCanvas::onDrawImageRect2(const SkImage* image, const SkRect& src,
                                          const SkRect& dst, const SkSamplingOptions& sampling,
                                          const SkPaint* paint, SrcRectConstraint constraint) {
  OnCall({.op = Op::kDrawImageRect,
          .paint = paint,
          .image = image,
          .src = &src,
          .dst = &dst,
          .sampling = &sampling,
          .constraint = constraint});
}

void SkForwardingCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4],
                                          QuadAAFlags aa_flags, const SkColor4f& color,
                                          SkBlendMode mode) {
  // count stays 0 here although points may be set: the clip has a fixed four corners, so a
  // receiver that copies it must not take its length from count.
  OnCall({.op = Op::kDrawEdgeAAQuad,
          .rect = &rect,
          .points = clip,
          .aa_flags = aa_flags,
          .color = &color,
          .blend_mode = mode});
}

void SkForwardingCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                               const SkPoint dst_clips[],
                                               const SkMatrix pre_view_matrices[],
                                               const SkSamplingOptions& sampling,
                                               const SkPaint* paint, SrcRectConstraint constraint) {
  // A negative count is recorded as 0, because converting -1 to size_t would give a huge length.
  // count is the number of entries, not the length of dst_clips or pre_view_matrices.
  OnCall({.op = Op::kDrawEdgeAAImageSet,
          .paint = paint,
          .count = count > 0 ? static_cast<size_t>(count) : 0,
          .points = dst_clips,
          .sampling = &sampling,
          .constraint = constraint,
          .entries = entries,
          .pre_view_matrices = pre_view_matrices});
}
