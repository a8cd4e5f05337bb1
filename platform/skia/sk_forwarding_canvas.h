#ifndef PLATFORM_SKIA_SK_FORWARDING_CANVAS_H_
#define PLATFORM_SKIA_SK_FORWARDING_CANVAS_H_

#include <cstddef>

#include "platform/skia/sk_canvas.h"

// A canvas that hands every save, restore, matrix change, clip and draw made on it to OnCall as
// one record, so that a canvas that passes calls on, records or replays them writes one
// function instead of an override per call. It keeps matrix and clip itself and draws nothing.
class SkForwardingCanvas : public SkCanvas {
 public:
  // One call; its arguments are borrowed for the duration of OnCall. Fields a call does not
  // carry keep their defaults.
  struct Call {
    enum class Op {
      kSave,
      kSaveLayer,
      kRestore,
      kConcat,
      kSetMatrix,
      kTranslate,
      kScale,
      kClipRect,
      kClipRRect,
      kClipPath,
      kClipShader,
      kDrawPaint,
      kDrawRect,
      kDrawRRect,
      kDrawPath,
      kDrawPoints,
      kDrawImage,
      kDrawImageRect,
      kDrawEdgeAAQuad,
      kDrawEdgeAAImageSet,
    };

    bool IsDraw() const { return op >= Op::kDrawPaint; }

    Op op = Op::kSave;
    const SaveLayerRec* save_layer = nullptr;
    const SkM44* matrix = nullptr;  // concat, setMatrix
    SkVector delta{};               // translate, scale
    const SkRect* rect = nullptr;   // clip and draw rectangles, the edge-AA quad
    const SkRRect* rrect = nullptr;
    const SkPath* path = nullptr;
    const sk_sp<SkShader>* shader = nullptr;
    SkClipOp clip_op = SkClipOp::kIntersect;
    bool anti_alias = false;
    const SkPaint* paint = nullptr;  // may be null for images
    PointMode point_mode = kPoints_PointMode;
    size_t count = 0;                 // points, or image-set entries
    const SkPoint* points = nullptr;  // drawPoints; edge-AA clip; image-set destination clips
    const SkImage* image = nullptr;
    float left = 0;
    float top = 0;
    const SkRect* src = nullptr;
    const SkRect* dst = nullptr;
    const SkSamplingOptions* sampling = nullptr;
    SrcRectConstraint constraint = kFast_SrcRectConstraint;
    QuadAAFlags aa_flags = kNone_QuadAAFlags;
    const SkColor4f* color = nullptr;
    SkBlendMode blend_mode = SkBlendMode::kSrcOver;
    const ImageSetEntry* entries = nullptr;
    const SkMatrix* pre_view_matrices = nullptr;
  };

  SkForwardingCanvas(int width, int height, const SkSurfaceProps* props = nullptr);
  ~SkForwardingCanvas() override;

  // Makes `call` on `canvas`.
  static void Apply(const Call& call, SkCanvas* canvas);

 protected:
  virtual void OnCall(const Call& call) = 0;

  void willSave() final;
  SaveLayerStrategy getSaveLayerStrategy(const SaveLayerRec& rec) final;
  void willRestore() final;
  void didConcat44(const SkM44& matrix) final;
  void didSetM44(const SkM44& matrix) final;
  void didTranslate(float dx, float dy) final;
  void didScale(float sx, float sy) final;

  void onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) final;
  void onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) final;
  void onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) final;
  void onClipShader(sk_sp<SkShader> shader, SkClipOp op) final;

  void onDrawPaint(const SkPaint& paint) final;
  void onDrawRect(const SkRect& rect, const SkPaint& paint) final;
  void onDrawRRect(const SkRRect& rrect, const SkPaint& paint) final;
  void onDrawPath(const SkPath& path, const SkPaint& paint) final;
  void onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                    const SkPaint& paint) final;
  void onDrawImage2(const SkImage* image, float left, float top, const SkSamplingOptions& sampling,
                    const SkPaint* paint) final;
  void onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                        const SkSamplingOptions& sampling, const SkPaint* paint,
                        SrcRectConstraint constraint) final;
  void onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                        const SkColor4f& color, SkBlendMode mode) final;
  void onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count, const SkPoint dst_clips[],
                             const SkMatrix pre_view_matrices[], const SkSamplingOptions& sampling,
                             const SkPaint* paint, SrcRectConstraint constraint) final;
};

#endif  // PLATFORM_SKIA_SK_FORWARDING_CANVAS_H_
