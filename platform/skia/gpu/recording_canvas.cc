/*
 * Turns canvas calls into closures gathered in an op list, so that the same calls can be made
 * later on another canvas. OnCall adds the pixels a call may touch to the bounds, then stores a
 * closure that owns copies of, or references to, what the call points at. TakeOps and TakeBounds
 * each hand over one of the two and leave the other alone, so the ops can be taken in several
 * parts while the bounds keep adding up. Replay runs a list and then pops the saves it left open.
 */
#include "platform/skia/gpu/recording_canvas.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/skia/gpu/draw_bounds.h"

namespace skia_gpu {
namespace {

// A null paint is kept as an empty optional, so that replay passes null again and not a default
// paint.
std::optional<SkPaint> CopyPaint(const SkPaint* paint) {
  if (!paint) return std::nullopt;
  return *paint;
}

// The pointer leads into the closure's own copy, so it holds only as long as that closure does.
const SkPaint* PaintOrNull(const std::optional<SkPaint>& paint) {
  return paint ? &*paint : nullptr;
}

// The reference keeps the image alive until the recorded op is gone. The cast is there to take
// that reference; the image is held as const again.
sk_sp<const SkImage> RefImage(const SkImage* image) {
  return sk_ref_sp(const_cast<SkImage*>(image));
}

}  // namespace

// A list may end with saves still open. From a count of 1, two saves and one restore leave 2, and
// restoreToCount(1) pops the last. Matrix and clip changes made outside any save stay on the
// canvas, since only the stack is unwound.
void Replay(const OpList& ops, SkCanvas* canvas) {
  const int save_count = canvas->getSaveCount();
  ops.Run(canvas);
  canvas->restoreToCount(save_count);
}

RecordingCanvas::RecordingCanvas(int width, int height, const SkSurfaceProps& props)
    : SkForwardingCanvas(width, height, &props) {}

RecordingCanvas::~RecordingCanvas() = default;

// The exchange leaves a newly made list in the member, where a plain move could leave it in an
// unspecified state.
OpList RecordingCanvas::TakeOps() { return std::exchange(ops_, {}); }

DrawRegion RecordingCanvas::TakeBounds() { return std::exchange(bounds_, {}); }

// The closures run after this returns, when what `call` points at may be gone. So each capture is
// a value, a copied array or a counted reference, and never a pointer taken from `call`.
void RecordingCanvas::OnCall(const Call& call) {
  using Op = Call::Op;
  // Only draws and layers change or read pixels.
  if (call.IsDraw() || call.op == Op::kSaveLayer) bounds_.Add(DrawBounds(call, *this));
  // There is no default: an op without a case would add nothing to the list, though its bounds may
  // already be in the region.
  switch (call.op) {
    case Op::kSave:
      ops_.Add([](SkCanvas* c) { c->save(); });
      return;
    case Op::kSaveLayer: {
      // The layer record holds plain pointers, so its bounds, paint and backdrop are each copied
      // or referenced before it goes away.
      const SaveLayerRec& rec = *call.save_layer;
      std::optional<SkRect> bounds;
      // Absent bounds stay absent; an empty rectangle would mean something else.
      if (rec.fBounds) bounds = *rec.fBounds;
      sk_sp<SkImageFilter> backdrop = sk_ref_sp(const_cast<SkImageFilter*>(rec.fBackdrop));
      ops_.Add([bounds, paint = CopyPaint(rec.fPaint), backdrop,
                flags = rec.fSaveLayerFlags](SkCanvas* c) {
        // The record is built anew at replay because its pointers must lead to the closure's own
        // copies.
        c->saveLayer(
            SaveLayerRec(bounds ? &*bounds : nullptr, PaintOrNull(paint), backdrop.get(), flags));
      });
      return;
    }
    case Op::kRestore:
      ops_.Add([](SkCanvas* c) { c->restore(); });
      return;
    case Op::kConcat:
      ops_.Add([matrix = *call.matrix](SkCanvas* c) { c->concat(matrix); });
      return;
    case Op::kSetMatrix:
      ops_.Add([matrix = *call.matrix](SkCanvas* c) { c->setMatrix(matrix); });
      return;
    case Op::kTranslate:
      ops_.Add([delta = call.delta](SkCanvas* c) { c->translate(delta.x(), delta.y()); });
      return;
    case Op::kScale:
      ops_.Add([delta = call.delta](SkCanvas* c) { c->scale(delta.x(), delta.y()); });
      return;
    case Op::kClipRect:
      ops_.Add([rect = *call.rect, op = call.clip_op, aa = call.anti_alias](SkCanvas* c) {
        c->clipRect(rect, op, aa);
      });
      return;
    case Op::kClipRRect:
      ops_.Add([rrect = *call.rrect, op = call.clip_op, aa = call.anti_alias](SkCanvas* c) {
        c->clipRRect(rrect, op, aa);
      });
      return;
    case Op::kClipPath:
      ops_.Add([path = *call.path, op = call.clip_op, aa = call.anti_alias](SkCanvas* c) {
        c->clipPath(path, op, aa);
      });
      return;
    case Op::kClipShader:
      ops_.Add(
          [shader = *call.shader, op = call.clip_op](SkCanvas* c) { c->clipShader(shader, op); });
      return;
    case Op::kDrawPaint:
      ops_.Add([paint = *call.paint](SkCanvas* c) { c->drawPaint(paint); });
      return;
    case Op::kDrawRect:
      ops_.Add([rect = *call.rect, paint = *call.paint](SkCanvas* c) { c->drawRect(rect, paint); });
      return;
    case Op::kDrawRRect:
      ops_.Add(
          [rrect = *call.rrect, paint = *call.paint](SkCanvas* c) { c->drawRRect(rrect, paint); });
      return;
    case Op::kDrawPath:
      ops_.Add([path = *call.path, paint = *call.paint](SkCanvas* c) { c->drawPath(path, paint); });
      return;
    case Op::kDrawPoints: {
      // The caller's array is borrowed, so the points are copied; the vector's size then stands
      // for the count at replay.
      std::vector<SkPoint> copy(call.points, call.points + call.count);
      ops_.Add([mode = call.point_mode, copy = std::move(copy), paint = *call.paint](SkCanvas* c) {
        c->drawPoints(mode, copy.size(), copy.data(), paint);
      });
      return;
    }
    case Op::kDrawImage:
      // The sampling is dereferenced and must be there, while the paint may be null and so goes
      // through CopyPaint.
      ops_.Add([image = RefImage(call.image), left = call.left, top = call.top,
                sampling = *call.sampling, paint = CopyPaint(call.paint)](SkCanvas* c) {
        c->drawImage(image.get(), left, top, sampling, PaintOrNull(paint));
      });
      return;
    case Op::kDrawImageRect:
      // Both rectangles are dereferenced, so a call must bring a source as well as a destination.
      ops_.Add([image = RefImage(call.image), src = *call.src, dst = *call.dst,
                sampling = *call.sampling, paint = CopyPaint(call.paint),
                constraint = call.constraint](SkCanvas* c) {
        c->drawImageRect(image.get(), src, dst, sampling, PaintOrNull(paint), constraint);
      });
      return;
    case Op::kDrawEdgeAAQuad: {
      // The clip quad is optional: null points are replayed as null, otherwise exactly four points
      // are read.
      std::optional<std::array<SkPoint, 4>> quad;
      if (call.points) {
        quad =
            std::array<SkPoint, 4>{call.points[0], call.points[1], call.points[2], call.points[3]};
      }
      ops_.Add([rect = *call.rect, quad, aa_flags = call.aa_flags, color = *call.color,
                mode = call.blend_mode](SkCanvas* c) {
        c->experimental_DrawEdgeAAQuad(rect, quad ? quad->data() : nullptr, aa_flags, color, mode);
      });
      return;
    }
    case Op::kDrawEdgeAAImageSet:
      RecordImageSet(call);
      return;
  }
}

// The clip points and matrices come as bare pointers without lengths, so their sizes are worked
// out from the entries before either array is copied.
void RecordingCanvas::RecordImageSet(const Call& call) {
  std::vector<ImageSetEntry> entry_copy(call.entries, call.entries + call.count);
  int clip_count = 0;
  int matrix_count = 0;
  for (const ImageSetEntry& entry : entry_copy) {
    // Each entry with a clip takes four points, and entries without one take none: three entries
    // of which two are clipped need 8 points.
    if (entry.fHasClip) clip_count += 4;
    // Indexes may repeat or skip, so the highest one decides: -1, 0 and 2 need three matrices, and
    // -1 alone needs none.
    matrix_count = std::max(matrix_count, entry.fMatrixIndex + 1);
  }
  std::vector<SkPoint> clips;
  if (call.points) clips.assign(call.points, call.points + clip_count);
  std::vector<SkMatrix> matrices;
  if (call.pre_view_matrices) {
    matrices.assign(call.pre_view_matrices, call.pre_view_matrices + matrix_count);
  }
  // The entries are moved only now, after the counts were read from them. An array that no entry
  // uses is empty here and is replayed as null.
  ops_.Add([entry_copy = std::move(entry_copy), clips = std::move(clips),
            matrices = std::move(matrices), sampling = *call.sampling,
            paint = CopyPaint(call.paint), constraint = call.constraint](SkCanvas* c) {
    c->experimental_DrawEdgeAAImageSet(entry_copy.data(), static_cast<int>(entry_copy.size()),
                                       clips.empty() ? nullptr : clips.data(),
                                       matrices.empty() ? nullptr : matrices.data(), sampling,
                                       PaintOrNull(paint), constraint);
  });
}

}  // namespace skia_gpu
