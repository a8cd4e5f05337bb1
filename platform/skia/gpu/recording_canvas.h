#ifndef PLATFORM_SKIA_GPU_RECORDING_CANVAS_H_
#define PLATFORM_SKIA_GPU_RECORDING_CANVAS_H_

#include <functional>
#include <memory>
#include <vector>

#include "platform/skia/sk_canvas.h"

namespace skia_gpu {

// Canvas operations in the order they were made, each replayable onto any canvas.
using OpList = std::vector<std::function<void(SkCanvas*)>>;

// Replays `ops` onto `canvas`, leaving its save count as it found it.
void Replay(const OpList& ops, SkCanvas* canvas);

// A canvas that records every call (state, clips and draws) instead of drawing, for work that
// runs later on the GPU side: deferred display lists and GPU surfaces. It keeps matrix and clip
// itself so that queries answer as on the canvas the calls will reach.
class RecordingCanvas : public SkCanvas {
 public:
  RecordingCanvas(int width, int height, const SkSurfaceProps& props);
  ~RecordingCanvas() override;

  // The calls so far; the canvas starts a new list.
  OpList TakeOps();
  bool empty() const { return ops_.empty(); }

 protected:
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
  OpList ops_;
};

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_RECORDING_CANVAS_H_
