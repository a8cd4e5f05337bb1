#include "platform/skia/gpu/recording_canvas.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace skia_gpu {
namespace {

std::optional<SkPaint> CopyPaint(const SkPaint* paint) {
  if (!paint) return std::nullopt;
  return *paint;
}

const SkPaint* PaintOrNull(const std::optional<SkPaint>& paint) {
  return paint ? &*paint : nullptr;
}

sk_sp<const SkImage> RefImage(const SkImage* image) {
  return sk_ref_sp(const_cast<SkImage*>(image));
}

}  // namespace

void Replay(const OpList& ops, SkCanvas* canvas) {
  const int save_count = canvas->getSaveCount();
  for (const auto& op : ops) op(canvas);
  canvas->restoreToCount(save_count);
}

RecordingCanvas::RecordingCanvas(int width, int height, const SkSurfaceProps& props)
    : SkCanvas(width, height, &props) {}

RecordingCanvas::~RecordingCanvas() = default;

OpList RecordingCanvas::TakeOps() { return std::exchange(ops_, {}); }

void RecordingCanvas::willSave() {
  ops_.push_back([](SkCanvas* c) { c->save(); });
}

SkCanvas::SaveLayerStrategy RecordingCanvas::getSaveLayerStrategy(const SaveLayerRec& rec) {
  std::optional<SkRect> bounds;
  if (rec.fBounds) bounds = *rec.fBounds;
  sk_sp<SkImageFilter> backdrop = sk_ref_sp(const_cast<SkImageFilter*>(rec.fBackdrop));
  ops_.push_back([bounds, paint = CopyPaint(rec.fPaint), backdrop,
                  flags = rec.fSaveLayerFlags](SkCanvas* c) {
    c->saveLayer(SaveLayerRec(bounds ? &*bounds : nullptr, PaintOrNull(paint), backdrop.get(),
                              flags));
  });
  return kNoLayer_SaveLayerStrategy;
}

void RecordingCanvas::willRestore() {
  ops_.push_back([](SkCanvas* c) { c->restore(); });
}

void RecordingCanvas::didConcat44(const SkM44& matrix) {
  ops_.push_back([matrix](SkCanvas* c) { c->concat(matrix); });
}

void RecordingCanvas::didSetM44(const SkM44& matrix) {
  ops_.push_back([matrix](SkCanvas* c) { c->setMatrix(matrix); });
}

void RecordingCanvas::didTranslate(float dx, float dy) {
  ops_.push_back([dx, dy](SkCanvas* c) { c->translate(dx, dy); });
}

void RecordingCanvas::didScale(float sx, float sy) {
  ops_.push_back([sx, sy](SkCanvas* c) { c->scale(sx, sy); });
}

void RecordingCanvas::onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  ops_.push_back([=](SkCanvas* c) { c->clipRect(rect, op, anti_alias); });
  SkCanvas::onClipRect(rect, op, anti_alias);
}

void RecordingCanvas::onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  ops_.push_back([=](SkCanvas* c) { c->clipRRect(rrect, op, anti_alias); });
  SkCanvas::onClipRRect(rrect, op, anti_alias);
}

void RecordingCanvas::onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  ops_.push_back([=](SkCanvas* c) { c->clipPath(path, op, anti_alias); });
  SkCanvas::onClipPath(path, op, anti_alias);
}

void RecordingCanvas::onClipShader(sk_sp<SkShader> shader, SkClipOp op) {
  ops_.push_back([shader, op](SkCanvas* c) { c->clipShader(shader, op); });
  SkCanvas::onClipShader(std::move(shader), op);
}

void RecordingCanvas::onDrawPaint(const SkPaint& paint) {
  ops_.push_back([paint](SkCanvas* c) { c->drawPaint(paint); });
}

void RecordingCanvas::onDrawRect(const SkRect& rect, const SkPaint& paint) {
  ops_.push_back([rect, paint](SkCanvas* c) { c->drawRect(rect, paint); });
}

void RecordingCanvas::onDrawRRect(const SkRRect& rrect, const SkPaint& paint) {
  ops_.push_back([rrect, paint](SkCanvas* c) { c->drawRRect(rrect, paint); });
}

void RecordingCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  ops_.push_back([path, paint](SkCanvas* c) { c->drawPath(path, paint); });
}

void RecordingCanvas::onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                                   const SkPaint& paint) {
  std::vector<SkPoint> copy(points, points + count);
  ops_.push_back([mode, copy = std::move(copy), paint](SkCanvas* c) {
    c->drawPoints(mode, copy.size(), copy.data(), paint);
  });
}

void RecordingCanvas::onDrawImage2(const SkImage* image, float left, float top,
                                   const SkSamplingOptions& sampling, const SkPaint* paint) {
  ops_.push_back([image = RefImage(image), left, top, sampling,
                  paint = CopyPaint(paint)](SkCanvas* c) {
    c->drawImage(image.get(), left, top, sampling, PaintOrNull(paint));
  });
}

void RecordingCanvas::onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                                       const SkSamplingOptions& sampling, const SkPaint* paint,
                                       SrcRectConstraint constraint) {
  ops_.push_back([image = RefImage(image), src, dst, sampling, paint = CopyPaint(paint),
                  constraint](SkCanvas* c) {
    c->drawImageRect(image.get(), src, dst, sampling, PaintOrNull(paint), constraint);
  });
}

void RecordingCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4],
                                       QuadAAFlags aa_flags, const SkColor4f& color,
                                       SkBlendMode mode) {
  std::optional<std::array<SkPoint, 4>> quad;
  if (clip) quad = std::array<SkPoint, 4>{clip[0], clip[1], clip[2], clip[3]};
  ops_.push_back([rect, quad, aa_flags, color, mode](SkCanvas* c) {
    c->experimental_DrawEdgeAAQuad(rect, quad ? quad->data() : nullptr, aa_flags, color, mode);
  });
}

void RecordingCanvas::onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                            const SkPoint dst_clips[],
                                            const SkMatrix pre_view_matrices[],
                                            const SkSamplingOptions& sampling,
                                            const SkPaint* paint, SrcRectConstraint constraint) {
  std::vector<ImageSetEntry> entry_copy(entries, entries + count);
  int clip_count = 0;
  int matrix_count = 0;
  for (const ImageSetEntry& entry : entry_copy) {
    if (entry.fHasClip) clip_count += 4;
    matrix_count = std::max(matrix_count, entry.fMatrixIndex + 1);
  }
  std::vector<SkPoint> clips;
  if (dst_clips) clips.assign(dst_clips, dst_clips + clip_count);
  std::vector<SkMatrix> matrices;
  if (pre_view_matrices) matrices.assign(pre_view_matrices, pre_view_matrices + matrix_count);
  ops_.push_back([entry_copy = std::move(entry_copy), clips = std::move(clips),
                  matrices = std::move(matrices), sampling, paint = CopyPaint(paint),
                  constraint](SkCanvas* c) {
    c->experimental_DrawEdgeAAImageSet(entry_copy.data(), static_cast<int>(entry_copy.size()),
                                       clips.empty() ? nullptr : clips.data(),
                                       matrices.empty() ? nullptr : matrices.data(), sampling,
                                       PaintOrNull(paint), constraint);
  });
}

}  // namespace skia_gpu
