#ifndef PLATFORM_SKIA_SK_CANVAS_H_
#define PLATFORM_SKIA_SK_CANVAS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_blend_mode.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filter.h"
#include "platform/skia/sk_m44.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_rrect.h"
#include "platform/skia/sk_sampling_options.h"
#include "platform/skia/sk_surface_props.h"

enum class SkClipOp { kDifference = 0, kIntersect = 1 };

namespace skia_raster {
class BlitBatch;
struct BlitParts;
class Clip;
class Coverage;
class ShaderContext;
struct Source;
enum class RowOrder;
}  // namespace skia_raster

// Draws into premultiplied 32-bit pixels in platform order (BGRA), through a matrix and a clip,
// with a stack of saved states and layers.
class LOOM_PLATFORM_EXPORT SkCanvas {
 public:
  enum SrcRectConstraint {
    // Sampling never reads outside the source rectangle.
    kStrict_SrcRectConstraint,
    // Sampling may read anywhere in the image.
    kFast_SrcRectConstraint,
  };

  enum PointMode { kPoints_PointMode, kLines_PointMode, kPolygon_PointMode };

  // Which edges of a quad are anti-aliased.
  enum QuadAAFlags : unsigned {
    kLeft_QuadAAFlag = 0b0001,
    kTop_QuadAAFlag = 0b0010,
    kRight_QuadAAFlag = 0b0100,
    kBottom_QuadAAFlag = 0b1000,
    kNone_QuadAAFlags = 0b0000,
    kAll_QuadAAFlags = 0b1111,
  };

  struct ImageSetEntry {
    ImageSetEntry();
    ImageSetEntry(sk_sp<const SkImage> image, const SkRect& src_rect, const SkRect& dst_rect,
                  int matrix_index, float alpha, unsigned aa_flags, bool has_clip);
    ImageSetEntry(sk_sp<const SkImage> image, const SkRect& src_rect, const SkRect& dst_rect,
                  float alpha, unsigned aa_flags);
    ImageSetEntry(const ImageSetEntry&);
    ImageSetEntry& operator=(const ImageSetEntry&);
    ~ImageSetEntry();

    sk_sp<const SkImage> fImage;
    SkRect fSrcRect;
    SkRect fDstRect;
    int fMatrixIndex = -1;  // index into the pre-view matrices, or -1 for none
    float fAlpha = 1;
    unsigned fAAFlags = kNone_QuadAAFlags;
    bool fHasClip = false;  // takes the next four clip points
  };

  using SaveLayerFlags = uint32_t;

  // What saveLayer makes: a layer over `fBounds` (local; null for the clip bounds) composited
  // back with `fPaint` (alpha, blend mode, colour and image filter), starting from what lies
  // under it filtered by `fBackdrop` when there is one.
  struct SaveLayerRec {
    SaveLayerRec() = default;
    SaveLayerRec(const SkRect* bounds, const SkPaint* paint, SaveLayerFlags flags = 0)
        : fBounds(bounds), fPaint(paint), fSaveLayerFlags(flags) {}
    SaveLayerRec(const SkRect* bounds, const SkPaint* paint, const SkImageFilter* backdrop,
                 SaveLayerFlags flags)
        : fBounds(bounds), fPaint(paint), fBackdrop(backdrop), fSaveLayerFlags(flags) {}

    const SkRect* fBounds = nullptr;
    const SkPaint* fPaint = nullptr;
    const SkImageFilter* fBackdrop = nullptr;
    SaveLayerFlags fSaveLayerFlags = 0;
  };

  // Draws into the bitmap's pixels (32-bit platform order, premultiplied or opaque); a bitmap
  // without such pixels gives a canvas that draws nothing.
  explicit SkCanvas(const SkBitmap& bitmap);
  SkCanvas(const SkBitmap& bitmap, const SkSurfaceProps& props);
  // Over memory holding the bitmap's rows in `rows` order: bottom-up memory, as a bottom-left GL
  // texture's, is drawn and read the right way up.
  SkCanvas(const SkBitmap& bitmap, const SkSurfaceProps& props, skia_raster::RowOrder rows);
  // Keeps matrix, clip and saves over a device of this size without pixels: draws nothing
  // itself, for canvases that pass calls on.
  SkCanvas(int width, int height, const SkSurfaceProps* props = nullptr);
  SkCanvas(const SkCanvas&) = delete;
  SkCanvas& operator=(const SkCanvas&) = delete;
  virtual ~SkCanvas();

  SkImageInfo imageInfo() const;
  const SkSurfaceProps& getProps() const { return props_; }
  SkISize getBaseLayerSize() const;

  // State stack. save returns the count before saving; restore with nothing saved does nothing.
  int save();
  // A transparent layer over `bounds` (in local coordinates; null for the clip bounds) that is
  // composited back with the paint's alpha and blend mode at restore.
  int saveLayer(const SkRect* bounds, const SkPaint* paint);
  int saveLayer(const SkRect& bounds, const SkPaint* paint) { return saveLayer(&bounds, paint); }
  int saveLayer(const SaveLayerRec& rec);
  int saveLayerAlpha(const SkRect* bounds, unsigned alpha);
  void restore();
  int getSaveCount() const { return static_cast<int>(states_.size()); }
  void restoreToCount(int count);

  // Matrix.
  void translate(float dx, float dy);
  void scale(float sx, float sy);
  void concat(const SkMatrix& matrix);
  void concat(const SkM44& matrix);
  void setMatrix(const SkMatrix& matrix);
  void setMatrix(const SkM44& matrix);
  void resetMatrix();
  SkMatrix getTotalMatrix() const;
  SkM44 getLocalToDevice() const;

  // Clip.
  void clipRect(const SkRect& rect, SkClipOp op, bool anti_alias);
  void clipRect(const SkRect& rect, bool anti_alias = false) {
    clipRect(rect, SkClipOp::kIntersect, anti_alias);
  }
  void clipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias);
  void clipRRect(const SkRRect& rrect, bool anti_alias = false) {
    clipRRect(rrect, SkClipOp::kIntersect, anti_alias);
  }
  void clipPath(const SkPath& path, SkClipOp op, bool anti_alias);
  void clipPath(const SkPath& path, bool anti_alias = false) {
    clipPath(path, SkClipOp::kIntersect, anti_alias);
  }
  // Clips by the shader's alpha at each pixel (under the current matrix).
  void clipShader(sk_sp<SkShader> shader, SkClipOp op = SkClipOp::kIntersect);
  SkIRect getDeviceClipBounds() const;
  bool isClipEmpty() const;

  // Drawing.
  void clear(SkColor color) { clear(SkColor4f::FromColor(color)); }
  void clear(const SkColor4f& color) { drawColor(color, SkBlendMode::kSrc); }
  void drawColor(SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver) {
    drawColor(SkColor4f::FromColor(color), mode);
  }
  void drawColor(const SkColor4f& color, SkBlendMode mode = SkBlendMode::kSrcOver);
  void drawPaint(const SkPaint& paint) { onDrawPaint(paint); }
  void drawRect(const SkRect& rect, const SkPaint& paint) { onDrawRect(rect, paint); }
  void drawIRect(const SkIRect& rect, const SkPaint& paint) { drawRect(SkRect::Make(rect), paint); }
  void drawRRect(const SkRRect& rrect, const SkPaint& paint) { onDrawRRect(rrect, paint); }
  void drawPath(const SkPath& path, const SkPaint& paint) { onDrawPath(path, paint); }
  void drawPoints(PointMode mode, size_t count, const SkPoint points[], const SkPaint& paint) {
    onDrawPoints(mode, count, points, paint);
  }
  void drawImage(const SkImage* image, float left, float top, const SkSamplingOptions& sampling = {},
                 const SkPaint* paint = nullptr) {
    if (image) onDrawImage2(image, left, top, sampling, paint);
  }
  void drawImage(const sk_sp<SkImage>& image, float left, float top,
                 const SkSamplingOptions& sampling = {}, const SkPaint* paint = nullptr) {
    drawImage(image.get(), left, top, sampling, paint);
  }
  void drawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst,
                     const SkSamplingOptions& sampling, const SkPaint* paint,
                     SrcRectConstraint constraint) {
    if (image) onDrawImageRect2(image, src, dst, sampling, paint, constraint);
  }
  void drawImageRect(const sk_sp<SkImage>& image, const SkRect& src, const SkRect& dst,
                     const SkSamplingOptions& sampling, const SkPaint* paint,
                     SrcRectConstraint constraint) {
    drawImageRect(image.get(), src, dst, sampling, paint, constraint);
  }
  void drawImageRect(const SkImage* image, const SkRect& dst, const SkSamplingOptions& sampling,
                     const SkPaint* paint = nullptr);

  // A rectangle, or the convex quad `clip` (four points inside it, clockwise from top-left), in
  // one colour, each edge anti-aliased as `aa_flags` says.
  void experimental_DrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                                   const SkColor4f& color, SkBlendMode mode) {
    onDrawEdgeAAQuad(rect, clip, aa_flags, color, mode);
  }
  // Each entry's source rectangle drawn onto its destination rectangle, through its pre-view
  // matrix (applied before the canvas matrix) and, when it has one, its clip quad from
  // `dst_clips`, with its alpha times the paint's.
  void experimental_DrawEdgeAAImageSet(const ImageSetEntry entries[], int count,
                                       const SkPoint dst_clips[], const SkMatrix pre_view_matrices[],
                                       const SkSamplingOptions& sampling, const SkPaint* paint,
                                       SrcRectConstraint constraint) {
    if (entries && count > 0) {
      onDrawEdgeAAImageSet2(entries, count, dst_clips, pre_view_matrices, sampling, paint,
                            constraint);
    }
  }

  // Lets draws into the base layer wait in a queue until their pixels are needed (a read, a
  // layer, flushDraws or the canvas's end), so that runs of small draws are drawn together on
  // several threads; the pixels are those of drawing each at once. While on, whoever reads the
  // pixels other than through this canvas calls flushDraws first.
  void setDeferDraws(bool defer);
  // Draws every waiting draw.
  void flushDraws();

  // Pixels of the base layer.
  [[nodiscard]] bool readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                                int src_x, int src_y);
  [[nodiscard]] bool readPixels(const SkPixmap& pixmap, int src_x, int src_y);
  [[nodiscard]] bool readPixels(const SkBitmap& bitmap, int src_x, int src_y);
  // False over bottom-up memory, which a pixmap cannot describe.
  [[nodiscard]] bool peekPixels(SkPixmap* pixmap);

 protected:
  enum SaveLayerStrategy { kFullLayer_SaveLayerStrategy, kNoLayer_SaveLayerStrategy };

  // Hooks for canvases that watch or pass on calls. The state hooks run around the change this
  // canvas makes itself; the clip and draw hooks do the clipping and drawing, so an override
  // that still wants it calls this class's version.
  virtual void willSave() {}
  virtual SaveLayerStrategy getSaveLayerStrategy(const SaveLayerRec& rec) {
    return kFullLayer_SaveLayerStrategy;
  }
  virtual void willRestore() {}
  virtual void didRestore() {}
  virtual void didConcat44(const SkM44& matrix) {}
  virtual void didSetM44(const SkM44& matrix) {}
  virtual void didTranslate(float dx, float dy) {}
  virtual void didScale(float sx, float sy) {}

  virtual void onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias);
  virtual void onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias);
  virtual void onClipPath(const SkPath& path, SkClipOp op, bool anti_alias);
  virtual void onClipShader(sk_sp<SkShader> shader, SkClipOp op);

  virtual void onDrawPaint(const SkPaint& paint);
  virtual void onDrawRect(const SkRect& rect, const SkPaint& paint);
  virtual void onDrawRRect(const SkRRect& rrect, const SkPaint& paint);
  virtual void onDrawPath(const SkPath& path, const SkPaint& paint);
  virtual void onDrawPoints(PointMode mode, size_t count, const SkPoint points[],
                            const SkPaint& paint);
  virtual void onDrawImage2(const SkImage* image, float left, float top,
                            const SkSamplingOptions& sampling, const SkPaint* paint);
  virtual void onDrawImageRect2(const SkImage* image, const SkRect& src, const SkRect& dst,
                                const SkSamplingOptions& sampling, const SkPaint* paint,
                                SrcRectConstraint constraint);
  virtual void onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                                const SkColor4f& color, SkBlendMode mode);
  virtual void onDrawEdgeAAImageSet2(const ImageSetEntry entries[], int count,
                                     const SkPoint dst_clips[], const SkMatrix pre_view_matrices[],
                                     const SkSamplingOptions& sampling, const SkPaint* paint,
                                     SrcRectConstraint constraint);

 private:
  struct Layer;
  struct State;
  class AutoFilterLayer;

  void Init(const SkBitmap& bitmap, const SkIRect& device_bounds, skia_raster::RowOrder rows);
  bool DrawsNothing() const;
  // Pushes a copy of the top state, with `layer` (null for a plain save).
  void PushState(std::unique_ptr<Layer> layer);
  int InternalSaveLayer(const SaveLayerRec& rec);
  void InternalRestore();
  // Draws filter output (device placed) onto the current layer through the clip.
  void DrawFilterImage(const skia_raster::FilterImage& image, const SkPaint& paint);
  State& top() { return *states_.back(); }
  const State& top() const { return *states_.back(); }
  Layer& CurrentLayer() const;
  void ClipShape(const skia_raster::Coverage* shape, SkClipOp op, bool whole_pixels);
  // Coverage of a local rectangle under the matrix within `bounds` (device), or null when it
  // covers nothing.
  std::unique_ptr<skia_raster::Coverage> RectShape(const SkRect& rect, const SkMatrix& matrix,
                                                   const bool aa[4], const SkIRect& bounds,
                                                   bool* whole_pixels) const;
  // Coverage of a drawn path within the clip's bounds.
  std::unique_ptr<skia_raster::Coverage> PathShape(const SkPath& path, const SkPaint& paint) const;
  // `parts`, when given, holds `shape` and takes what else the draw needs, so that it may wait
  // in the queue (see setDeferDraws); without it the draw is done at once.
  void DrawShape(const skia_raster::Coverage* shape, const SkPaint& paint,
                 skia_raster::BlitParts* parts = nullptr);
  // Draws `content` (the paint's colour when null) with the paint's alpha, blend mode, colour
  // filter and mask filter.
  void DrawShapeWith(const skia_raster::Coverage* shape,
                     std::unique_ptr<skia_raster::ShaderContext> content, const SkPaint& paint,
                     skia_raster::BlitParts* parts = nullptr);
  void DrawShapeWithSource(const skia_raster::Coverage* shape, const skia_raster::Source& source,
                           SkBlendMode mode, skia_raster::BlitParts* parts = nullptr);
  void DrawImageQuad(const SkImage* image, const SkRect& src, const SkRect& dst,
                     const SkMatrix& matrix, const SkPoint* clip, unsigned aa_flags, float alpha,
                     const SkSamplingOptions& sampling, const SkPaint& paint,
                     SrcRectConstraint constraint);
  std::unique_ptr<skia_raster::Coverage> QuadShape(const SkRect& rect, const SkMatrix& matrix,
                                                   const SkPoint* clip, unsigned aa_flags) const;
  void CompositeLayer(const Layer& layer);

  SkSurfaceProps props_;
  SkIRect device_bounds_;
  std::unique_ptr<Layer> base_;
  std::vector<std::unique_ptr<State>> states_;
  // Popped states, emptied, for the next saves.
  std::vector<std::unique_ptr<State>> spare_states_;
  // Draws waiting to be drawn; null unless deferring. Last, so that it is drawn out first.
  std::unique_ptr<skia_raster::BlitBatch> batch_;
};

#endif  // PLATFORM_SKIA_SK_CANVAS_H_
