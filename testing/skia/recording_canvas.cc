#include "testing/skia/recording_canvas.h"

#include <algorithm>
#include <utility>

namespace loom {

namespace {

const char* Name(RecordedCall::Op op) {
  switch (op) {
    case RecordedCall::Op::kSave: return "Save";
    case RecordedCall::Op::kSaveLayer: return "SaveLayer";
    case RecordedCall::Op::kRestore: return "Restore";
    case RecordedCall::Op::kConcat: return "Concat";
    case RecordedCall::Op::kSetMatrix: return "SetMatrix";
    case RecordedCall::Op::kTranslate: return "Translate";
    case RecordedCall::Op::kScale: return "Scale";
    case RecordedCall::Op::kClipRect: return "ClipRect";
    case RecordedCall::Op::kClipRRect: return "ClipRRect";
    case RecordedCall::Op::kClipPath: return "ClipPath";
    case RecordedCall::Op::kClipShader: return "ClipShader";
    case RecordedCall::Op::kDrawPaint: return "DrawPaint";
    case RecordedCall::Op::kDrawRect: return "DrawRect";
    case RecordedCall::Op::kDrawRRect: return "DrawRRect";
    case RecordedCall::Op::kDrawPath: return "DrawPath";
    case RecordedCall::Op::kDrawPoints: return "DrawPoints";
    case RecordedCall::Op::kDrawImage: return "DrawImage";
    case RecordedCall::Op::kDrawImageRect: return "DrawImageRect";
    case RecordedCall::Op::kDrawEdgeAAQuad: return "DrawEdgeAAQuad";
    case RecordedCall::Op::kDrawEdgeAAImageSet: return "DrawEdgeAAImageSet";
  }
  return "?";
}

}  // namespace

void PrintTo(RecordedCall::Op op, std::ostream* os) { *os << Name(op); }

RecordingCanvas::RecordingCanvas(int width, int height) : SkCanvas(width, height) {}

RecordingCanvas::~RecordingCanvas() = default;

std::vector<RecordedCall::Op> RecordingCanvas::ops() const {
  std::vector<RecordedCall::Op> out;
  for (const RecordedCall& call : calls_) out.push_back(call.op);
  return out;
}

std::vector<RecordedCall> RecordingCanvas::CallsOf(RecordedCall::Op op) const {
  std::vector<RecordedCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [op](const RecordedCall& call) { return call.op == op; });
  return out;
}

RecordedCall& RecordingCanvas::Record(RecordedCall::Op op) {
  RecordedCall& call = calls_.emplace_back();
  call.op = op;
  call.matrix = getTotalMatrix();
  call.clip_bounds = getDeviceClipBounds();
  call.save_count = getSaveCount();
  return call;
}

void RecordingCanvas::willSave() { Record(RecordedCall::Op::kSave); }

SkCanvas::SaveLayerStrategy RecordingCanvas::getSaveLayerStrategy(const SaveLayerRec& rec) {
  RecordedCall& call = Record(RecordedCall::Op::kSaveLayer);
  if (rec.fBounds) {
    call.rect = *rec.fBounds;
    call.has_bounds = true;
  }
  if (rec.fPaint) call.paint = *rec.fPaint;
  call.backdrop = sk_ref_sp(const_cast<SkImageFilter*>(rec.fBackdrop));
  return kNoLayer_SaveLayerStrategy;
}

void RecordingCanvas::willRestore() { Record(RecordedCall::Op::kRestore); }

void RecordingCanvas::didConcat44(const SkM44& matrix) {
  Record(RecordedCall::Op::kConcat).m44 = matrix;
}

void RecordingCanvas::didSetM44(const SkM44& matrix) {
  Record(RecordedCall::Op::kSetMatrix).m44 = matrix;
}

void RecordingCanvas::didTranslate(float dx, float dy) {
  Record(RecordedCall::Op::kTranslate).delta = {dx, dy};
}

void RecordingCanvas::didScale(float sx, float sy) {
  Record(RecordedCall::Op::kScale).delta = {sx, sy};
}

void RecordingCanvas::onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  RecordedCall& call = Record(RecordedCall::Op::kClipRect);
  call.rect = rect;
  call.clip_op = op;
  call.anti_alias = anti_alias;
  SkCanvas::onClipRect(rect, op, anti_alias);
}

void RecordingCanvas::onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  RecordedCall& call = Record(RecordedCall::Op::kClipRRect);
  call.rrect = rrect;
  call.clip_op = op;
  call.anti_alias = anti_alias;
  SkCanvas::onClipRRect(rrect, op, anti_alias);
}

void RecordingCanvas::onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  RecordedCall& call = Record(RecordedCall::Op::kClipPath);
  call.path = path;
  call.clip_op = op;
  call.anti_alias = anti_alias;
  SkCanvas::onClipPath(path, op, anti_alias);
}

void RecordingCanvas::onClipShader(sk_sp<SkShader> shader, SkClipOp op) {
  RecordedCall& call = Record(RecordedCall::Op::kClipShader);
  call.shader = shader;
  call.clip_op = op;
  SkCanvas::onClipShader(std::move(shader), op);
}

void RecordingCanvas::onDrawPaint(const SkPaint& paint) {
  Record(RecordedCall::Op::kDrawPaint).paint = paint;
}

void RecordingCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawRect);
  call.rect = rect;
  call.paint = paint;
}

void RecordingCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawRRect);
  call.rrect = rrect;
  call.paint = paint;
}

void RecordingCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawPath);
  call.path = path;
  call.paint = paint;
}

void RecordingCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                                   const SkPaint& paint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawPoints);
  call.point_mode = mode;
  if (points) call.points.assign(points, points + count);
  call.paint = paint;
}

void RecordingCanvas::onDrawImage2(const SkImage* image, float left, float top,
                                   const SkSamplingOptions& sampling, const SkPaint* paint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawImage);
  call.image = sk_ref_sp(const_cast<SkImage*>(image));
  call.src = SkRect::Make(image->bounds());
  call.dst = SkRect::MakeXYWH(left, top, float(image->width()), float(image->height()));
  call.sampling = sampling;
  if (paint) call.paint = *paint;
}

void RecordingCanvas::onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                                       const SkSamplingOptions& sampling, const SkPaint* paint,
                                       SrcRectConstraint constraint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawImageRect);
  call.image = sk_ref_sp(const_cast<SkImage*>(image));
  call.src = src;
  call.dst = dst;
  call.sampling = sampling;
  call.constraint = constraint;
  if (paint) call.paint = *paint;
}

void RecordingCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4],
                                       QuadAAFlags aa_flags, const SkColor4f& color,
                                       SkBlendMode mode) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawEdgeAAQuad);
  call.rect = rect;
  if (clip) call.points.assign(clip, clip + 4);
  call.aa_flags = aa_flags;
  call.color = color;
  call.blend_mode = mode;
}

void RecordingCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                            const SkPoint dst_clips[],
                                            const SkMatrix pre_view_matrices[],
                                            const SkSamplingOptions& sampling, const SkPaint* paint,
                                            SrcRectConstraint constraint) {
  RecordedCall& call = Record(RecordedCall::Op::kDrawEdgeAAImageSet);
  call.entries.assign(entries, entries + count);
  int clips = 0;
  int matrices = 0;
  for (int i = 0; i < count; ++i) {
    if (entries[i].fHasClip) clips += 4;
    matrices = std::max(matrices, entries[i].fMatrixIndex + 1);
  }
  if (dst_clips) call.points.assign(dst_clips, dst_clips + clips);
  if (pre_view_matrices) call.pre_view_matrices.assign(pre_view_matrices, pre_view_matrices + matrices);
  call.sampling = sampling;
  call.constraint = constraint;
  if (paint) call.paint = *paint;
}

}  // namespace loom
