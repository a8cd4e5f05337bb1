#ifndef PLATFORM_SKIA_SK_NWAY_CANVAS_H_
#define PLATFORM_SKIA_SK_NWAY_CANVAS_H_

#include <vector>

#include "platform/skia/sk_canvas.h"

// Passes every call on to each added canvas, in the order they were added. It keeps matrix and
// clip itself but draws nothing; the added canvases are not owned and must outlive it (or be
// removed first).
class SkNWayCanvas : public SkCanvas {
 public:
  SkNWayCanvas(int width, int height);
  ~SkNWayCanvas() override;

  void addCanvas(SkCanvas* canvas);
  void removeCanvas(SkCanvas* canvas);

 protected:
  const std::vector<SkCanvas*>& canvases() const { return canvases_; }

  void willSave() override;
  SaveLayerStrategy getSaveLayerStrategy(const SaveLayerRec& rec) override;
  void willRestore() override;
  void didConcat44(const SkM44& matrix) override;
  void didSetM44(const SkM44& matrix) override;
  void didTranslate(float dx, float dy) override;
  void didScale(float sx, float sy) override;

  void onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) override;
  void onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) override;
  void onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) override;
  void onClipShader(sk_sp<SkShader> shader, SkClipOp op) override;

  void onDrawPaint(const SkPaint& paint) override;
  void onDrawRect(const SkRect& rect, const SkPaint& paint) override;
  void onDrawRRect(const SkRRect& rrect, const SkPaint& paint) override;
  void onDrawPath(const SkPath& path, const SkPaint& paint) override;
  void onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                    const SkPaint& paint) override;
  void onDrawImage2(const SkImage* image, float left, float top, const SkSamplingOptions& sampling,
                    const SkPaint* paint) override;
  void onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                        const SkSamplingOptions& sampling, const SkPaint* paint,
                        SrcRectConstraint constraint) override;
  void onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                        const SkColor4f& color, SkBlendMode mode) override;
  void onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count, const SkPoint dst_clips[],
                             const SkMatrix pre_view_matrices[], const SkSamplingOptions& sampling,
                             const SkPaint* paint, SrcRectConstraint constraint) override;

 private:
  std::vector<SkCanvas*> canvases_;
};

#endif  // PLATFORM_SKIA_SK_NWAY_CANVAS_H_
