#include "platform/skia/sk_canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/skia/raster/blitter.h"
#include "platform/skia/raster/clip.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/image_shader.h"
#include "platform/skia/raster/stroke.h"

struct SkCanvas::Layer {
  SkBitmap bitmap;  // empty when the layer draws nothing
  SkIPoint origin;
  SkPaint paint;

  skia_raster::Target target() const { return {bitmap.pixmap(), origin}; }
};

struct SkCanvas::State {
  SkMatrix matrix;
  skia_raster::Clip clip;
  // Set on the state a saveLayer pushed; composited when the state is popped.
  std::unique_ptr<Layer> layer;
};

namespace {

uint8_t ToByte(float v) {
  float c = v > 0 ? std::min(v, 1.0f) : 0.0f;
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

uint32_t PremulBytes(const SkColor4f& color) {
  SkPMColor4f pm = SkColor4f{color.fR, color.fG, color.fB, std::clamp(color.fA, 0.0f, 1.0f)}.premul();
  return (uint32_t{ToByte(pm.fA)} << 24) | (uint32_t{ToByte(pm.fR)} << 16) |
         (uint32_t{ToByte(pm.fG)} << 8) | ToByte(pm.fB);
}

bool Drawable(const SkBitmap& bitmap) {
  return bitmap.getPixels() && bitmap.colorType() == kN32_SkColorType &&
         (bitmap.alphaType() == kPremul_SkAlphaType || bitmap.alphaType() == kOpaque_SkAlphaType);
}

// Combines two masks by taking the larger coverage per pixel.
std::unique_ptr<skia_raster::MaskCoverage> Union(std::unique_ptr<skia_raster::MaskCoverage> a,
                                                 std::unique_ptr<skia_raster::MaskCoverage> b) {
  if (!a) return b;
  if (!b) return a;
  SkIRect bounds = a->bounds();
  bounds.join(b->bounds());
  auto out = std::make_unique<skia_raster::MaskCoverage>(bounds);
  for (const auto* m : {a.get(), b.get()}) {
    const SkIRect& mb = m->bounds();
    for (int y = mb.fTop; y < mb.fBottom; ++y) {
      const uint8_t* src = m->row(y);
      uint8_t* dst = out->row(y) + (mb.fLeft - bounds.fLeft);
      for (int x = 0; x < mb.width(); ++x) dst[x] = std::max(dst[x], src[x]);
    }
  }
  return out;
}

// Restricts an image draw to the part of `src` inside the image, moving `dst` to match.
bool ClipSrcToImage(const SkImage& image, SkRect* src, SkRect* dst) {
  SkRect bounds = SkRect::Make(image.bounds());
  if (!src->isFinite() || !dst->isFinite() || src->isEmpty() || dst->isEmpty()) return false;
  if (bounds.contains(*src)) return true;
  SkRect clipped;
  if (!clipped.intersect(*src, bounds)) return false;
  SkMatrix m = SkMatrix::RectToRect(*src, *dst);
  *dst = m.mapRect(clipped);
  *src = clipped;
  return !dst->isEmpty();
}

}  // namespace

SkCanvas::ImageSetEntry::ImageSetEntry() = default;
SkCanvas::ImageSetEntry::ImageSetEntry(sk_sp<const SkImage> image, const SkRect& src_rect,
                                       const SkRect& dst_rect, int matrix_index, float alpha,
                                       unsigned aa_flags, bool has_clip)
    : fImage(std::move(image)),
      fSrcRect(src_rect),
      fDstRect(dst_rect),
      fMatrixIndex(matrix_index),
      fAlpha(alpha),
      fAAFlags(aa_flags),
      fHasClip(has_clip) {}
SkCanvas::ImageSetEntry::ImageSetEntry(sk_sp<const SkImage> image, const SkRect& src_rect,
                                       const SkRect& dst_rect, float alpha, unsigned aa_flags)
    : ImageSetEntry(std::move(image), src_rect, dst_rect, -1, alpha, aa_flags, false) {}
SkCanvas::ImageSetEntry::ImageSetEntry(const ImageSetEntry&) = default;
SkCanvas::ImageSetEntry& SkCanvas::ImageSetEntry::operator=(const ImageSetEntry&) = default;
SkCanvas::ImageSetEntry::~ImageSetEntry() = default;

SkCanvas::SkCanvas(const SkBitmap& bitmap) { Init(bitmap); }

SkCanvas::SkCanvas(const SkBitmap& bitmap, const SkSurfaceProps& props) : props_(props) {
  Init(bitmap);
}

SkCanvas::~SkCanvas() { restoreToCount(1); }

void SkCanvas::Init(const SkBitmap& bitmap) {
  base_ = std::make_unique<Layer>();
  if (Drawable(bitmap)) base_->bitmap = bitmap;
  auto state = std::make_unique<State>(State{SkMatrix(), skia_raster::Clip(base_->bitmap.bounds()), nullptr});
  states_.push_back(std::move(state));
}

SkImageInfo SkCanvas::imageInfo() const { return base_->bitmap.info(); }

SkISize SkCanvas::getBaseLayerSize() const { return base_->bitmap.dimensions(); }

SkCanvas::Layer& SkCanvas::CurrentLayer() const {
  for (auto it = states_.rbegin(); it != states_.rend(); ++it) {
    if ((*it)->layer) return *(*it)->layer;
  }
  return *base_;
}

int SkCanvas::save() {
  int count = getSaveCount();
  states_.push_back(std::make_unique<State>(State{top().matrix, top().clip, nullptr}));
  return count;
}

int SkCanvas::saveLayer(const SkRect* bounds, const SkPaint* paint) {
  int count = getSaveCount();
  auto layer = std::make_unique<Layer>();
  if (paint) layer->paint = *paint;
  SkIRect device = top().clip.bounds();
  if (bounds && !device.intersect(top().matrix.mapRect(bounds->makeSorted()).roundOut())) {
    device = SkIRect::MakeEmpty();
  }
  // A layer that cannot be allocated draws nothing, like one outside the clip.
  if (!device.isEmpty() && layer->bitmap.tryAllocN32Pixels(device.width(), device.height())) {
    layer->origin = {device.fLeft, device.fTop};
  } else {
    layer->bitmap.reset();
  }
  states_.push_back(std::make_unique<State>(State{top().matrix, top().clip, std::move(layer)}));
  return count;
}

int SkCanvas::saveLayerAlpha(const SkRect* bounds, unsigned alpha) {
  SkPaint paint;
  paint.setAlpha(alpha);
  return saveLayer(bounds, &paint);
}

void SkCanvas::restore() {
  if (states_.size() <= 1) return;
  std::unique_ptr<State> popped = std::move(states_.back());
  states_.pop_back();
  if (popped->layer) CompositeLayer(*popped->layer);
}

void SkCanvas::restoreToCount(int count) {
  count = std::max(count, 1);
  while (getSaveCount() > count) restore();
}

void SkCanvas::CompositeLayer(const Layer& layer) {
  if (layer.bitmap.drawsNothing()) return;
  SkBitmap pixels = layer.bitmap;
  pixels.setImmutable();
  sk_sp<SkImage> image = SkImage::MakeFromBitmap(pixels);
  if (!image) return;
  SkMatrix placement = SkMatrix::Translate(float(layer.origin.fX), float(layer.origin.fY));
  sk_sp<SkShader> shader = skia_raster::ImageShader::Make(
      image, SkTileMode::kDecal, SkTileMode::kDecal, SkSamplingOptions(), placement,
      SkRect::Make(image->bounds()));
  std::unique_ptr<skia_raster::ShaderContext> context = shader->MakeContext(SkMatrix::I());
  const bool no_aa[4] = {false, false, false, false};
  skia_raster::RectCoverage shape(SkRect::Make(layer.bitmap.bounds().makeOffset(layer.origin.fX, layer.origin.fY)),
                                  no_aa, top().clip.bounds());
  skia_raster::Source source;
  source.shader = context.get();
  source.alpha = layer.paint.getAlpha();
  DrawShapeWithSource(&shape, source, layer.paint.getBlendMode());
}

void SkCanvas::translate(float dx, float dy) { top().matrix.preTranslate(dx, dy); }
void SkCanvas::scale(float sx, float sy) { top().matrix.preScale(sx, sy); }
void SkCanvas::concat(const SkMatrix& matrix) { top().matrix.preConcat(matrix); }
void SkCanvas::concat(const SkM44& matrix) { concat(matrix.asM33()); }
void SkCanvas::setMatrix(const SkMatrix& matrix) { top().matrix = matrix; }
void SkCanvas::setMatrix(const SkM44& matrix) { setMatrix(matrix.asM33()); }
void SkCanvas::resetMatrix() { top().matrix.reset(); }
SkMatrix SkCanvas::getTotalMatrix() const { return top().matrix; }
SkM44 SkCanvas::getLocalToDevice() const { return SkM44(top().matrix); }

std::unique_ptr<skia_raster::Coverage> SkCanvas::RectShape(const SkRect& rect, const SkMatrix& matrix,
                                                           const bool aa[4], bool* whole_pixels) const {
  SkIRect device = base_->bitmap.bounds();
  *whole_pixels = false;
  if (!rect.isFinite() || !matrix.isFinite()) return nullptr;
  if (matrix.rectStaysRect()) {
    SkRect mapped = matrix.mapRect(rect.makeSorted());
    auto shape = std::make_unique<skia_raster::RectCoverage>(mapped, aa, device);
    bool integral = mapped.fLeft == std::floor(mapped.fLeft) && mapped.fTop == std::floor(mapped.fTop) &&
                    mapped.fRight == std::floor(mapped.fRight) &&
                    mapped.fBottom == std::floor(mapped.fBottom);
    *whole_pixels = !(aa[0] || aa[1] || aa[2] || aa[3]) || integral;
    return shape;
  }
  SkPath path;
  path.addRect(rect);
  return skia_raster::FillPolygons(skia_raster::FlattenPath(path, matrix), SkPathFillType::kWinding,
                                   aa[0], device);
}

void SkCanvas::ClipShape(const skia_raster::Coverage* shape, SkClipOp op, bool whole_pixels) {
  top().clip.Combine(shape,
                     op == SkClipOp::kIntersect ? skia_raster::ClipOp::kIntersect
                                                : skia_raster::ClipOp::kDifference,
                     whole_pixels);
}

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  const bool aa[4] = {anti_alias, anti_alias, anti_alias, anti_alias};
  bool whole = false;
  std::unique_ptr<skia_raster::Coverage> shape = RectShape(rect, top().matrix, aa, &whole);
  ClipShape(shape.get(), op, whole);
}

void SkCanvas::clipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  if (rrect.isRect()) return clipRect(rrect.rect(), op, anti_alias);
  SkPath path;
  path.addRRect(rrect);
  clipPath(path, op, anti_alias);
}

void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  std::unique_ptr<skia_raster::MaskCoverage> shape;
  if (path.isFinite()) {
    shape = skia_raster::FillPolygons(skia_raster::FlattenPath(path, top().matrix),
                                      path.getFillType(), anti_alias, base_->bitmap.bounds());
  }
  ClipShape(shape.get(), op, false);
}

SkIRect SkCanvas::getDeviceClipBounds() const { return top().clip.bounds(); }

bool SkCanvas::isClipEmpty() const { return top().clip.IsEmpty(); }

void SkCanvas::DrawShapeWithSource(const skia_raster::Coverage* shape,
                                   const skia_raster::Source& source, SkBlendMode mode) {
  const Layer& layer = CurrentLayer();
  if (layer.bitmap.drawsNothing()) return;
  skia_raster::Blit(layer.target(), shape, top().clip, source, mode);
}

void SkCanvas::DrawShape(const skia_raster::Coverage* shape, const SkPaint& paint) {
  skia_raster::Source source;
  std::unique_ptr<skia_raster::ShaderContext> context;
  if (paint.getShader()) {
    context = paint.getShader()->MakeContext(top().matrix);
    if (!context) return;
    source.shader = context.get();
    source.alpha = paint.getAlpha();
  } else {
    source.color = PremulBytes(paint.getColor4f());
  }
  DrawShapeWithSource(shape, source, paint.getBlendMode());
}

void SkCanvas::drawColor(const SkColor4f& color, SkBlendMode mode) {
  skia_raster::Source source;
  source.color = PremulBytes(color);
  DrawShapeWithSource(nullptr, source, mode);
}

void SkCanvas::drawPaint(const SkPaint& paint) { DrawShape(nullptr, paint); }

std::unique_ptr<skia_raster::Coverage> SkCanvas::PathShape(const SkPath& path,
                                                           const SkPaint& paint) const {
  if (!path.isFinite()) return nullptr;
  SkIRect device = base_->bitmap.bounds();
  std::unique_ptr<skia_raster::MaskCoverage> fill;
  std::unique_ptr<skia_raster::MaskCoverage> stroke;
  if (paint.getStyle() != SkPaint::kStroke_Style) {
    fill = skia_raster::FillPolygons(skia_raster::FlattenPath(path, top().matrix), path.getFillType(),
                                     paint.isAntiAlias(), device);
  }
  if (paint.getStyle() != SkPaint::kFill_Style) {
    stroke = skia_raster::StrokePath(path, top().matrix, paint, device);
  }
  return Union(std::move(fill), std::move(stroke));
}

void SkCanvas::drawRect(const SkRect& rect, const SkPaint& paint) {
  if (paint.getStyle() == SkPaint::kFill_Style) {
    const bool aa = paint.isAntiAlias();
    const bool flags[4] = {aa, aa, aa, aa};
    bool whole = false;
    std::unique_ptr<skia_raster::Coverage> shape = RectShape(rect, top().matrix, flags, &whole);
    if (shape) DrawShape(shape.get(), paint);
    return;
  }
  SkPath path;
  path.addRect(rect);
  drawPath(path, paint);
}

void SkCanvas::drawRRect(const SkRRect& rrect, const SkPaint& paint) {
  if (rrect.isRect()) return drawRect(rrect.rect(), paint);
  SkPath path;
  path.addRRect(rrect);
  drawPath(path, paint);
}

void SkCanvas::drawPath(const SkPath& path, const SkPaint& paint) {
  std::unique_ptr<skia_raster::Coverage> shape = PathShape(path, paint);
  if (shape) DrawShape(shape.get(), paint);
}

void SkCanvas::drawPoints(PointMode mode, size_t count, const SkPoint points[], const SkPaint& paint) {
  if (!points || count == 0) return;
  SkPaint stroke = paint;
  stroke.setStyle(SkPaint::kStroke_Style);
  SkPath path;
  switch (mode) {
    case kPolygon_PointMode:
      path.moveTo(points[0]);
      for (size_t i = 1; i < count; ++i) path.lineTo(points[i]);
      break;
    case kLines_PointMode:
      for (size_t i = 0; i + 1 < count; i += 2) path.moveTo(points[i]).lineTo(points[i + 1]);
      break;
    case kPoints_PointMode: {
      // Each point is a dot as wide as the stroke: round for round caps, square otherwise.
      float half = std::max(paint.getStrokeWidth(), 1.0f) / 2;
      for (size_t i = 0; i < count; ++i) {
        SkRect dot = SkRect::MakeLTRB(points[i].fX - half, points[i].fY - half, points[i].fX + half,
                                      points[i].fY + half);
        if (paint.getStrokeCap() == SkPaint::kRound_Cap) {
          path.addOval(dot);
        } else {
          path.addRect(dot);
        }
      }
      stroke.setStyle(SkPaint::kFill_Style);
      break;
    }
  }
  drawPath(path, stroke);
}

void SkCanvas::drawImage(const SkImage* image, float left, float top,
                         const SkSamplingOptions& sampling, const SkPaint* paint) {
  if (!image) return;
  drawImageRect(image, SkRect::Make(image->bounds()),
                SkRect::MakeXYWH(left, top, float(image->width()), float(image->height())), sampling,
                paint, kFast_SrcRectConstraint);
}

void SkCanvas::drawImageRect(const SkImage* image, const SkRect& dst,
                             const SkSamplingOptions& sampling, const SkPaint* paint) {
  if (!image) return;
  drawImageRect(image, SkRect::Make(image->bounds()), dst, sampling, paint, kFast_SrcRectConstraint);
}

void SkCanvas::drawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst,
                             const SkSamplingOptions& sampling, const SkPaint* paint,
                             SrcRectConstraint constraint) {
  if (!image) return;
  SkRect s = src;
  SkRect d = dst;
  if (!ClipSrcToImage(*image, &s, &d)) return;
  SkPaint defaults;
  const SkPaint& p = paint ? *paint : defaults;
  unsigned aa = p.isAntiAlias() ? kAll_QuadAAFlags : kNone_QuadAAFlags;
  DrawImageQuad(image, s, d, top().matrix, nullptr, aa, p.getAlphaf(), sampling, p.getBlendMode(),
                constraint);
}

std::unique_ptr<skia_raster::Coverage> SkCanvas::QuadShape(const SkRect& rect, const SkMatrix& matrix,
                                                           const SkPoint* clip, unsigned aa_flags) const {
  SkIRect device = base_->bitmap.bounds();
  bool left = aa_flags & kLeft_QuadAAFlag;
  bool top_edge = aa_flags & kTop_QuadAAFlag;
  bool right = aa_flags & kRight_QuadAAFlag;
  bool bottom = aa_flags & kBottom_QuadAAFlag;
  if (!clip && matrix.isScaleTranslate()) {
    if (matrix.getScaleX() < 0) std::swap(left, right);
    if (matrix.getScaleY() < 0) std::swap(top_edge, bottom);
    const bool aa[4] = {left, top_edge, right, bottom};
    return std::make_unique<skia_raster::RectCoverage>(matrix.mapRect(rect.makeSorted()), aa, device);
  }
  SkPoint local[4];
  if (clip) {
    std::copy(clip, clip + 4, local);
  } else {
    local[0] = {rect.fLeft, rect.fTop};
    local[1] = {rect.fRight, rect.fTop};
    local[2] = {rect.fRight, rect.fBottom};
    local[3] = {rect.fLeft, rect.fBottom};
  }
  SkPoint points[4];
  for (int i = 0; i < 4; ++i) {
    if (matrix.hasPerspective()) {
      float w = matrix[SkMatrix::kMPersp0] * local[i].fX + matrix[SkMatrix::kMPersp1] * local[i].fY +
                matrix[SkMatrix::kMPersp2];
      if (!(w > 0)) return nullptr;
    }
    points[i] = matrix.mapPoint(local[i]);
  }
  // Edges in order: top (0 to 1), right, bottom, left.
  const bool aa[4] = {top_edge, right, bottom, left};
  return std::make_unique<skia_raster::QuadCoverage>(points, aa, device);
}

void SkCanvas::DrawImageQuad(const SkImage* image, const SkRect& src, const SkRect& dst,
                             const SkMatrix& matrix, const SkPoint* clip, unsigned aa_flags,
                             float alpha, const SkSamplingOptions& sampling, SkBlendMode mode,
                             SrcRectConstraint constraint) {
  SkRect limit = constraint == kStrict_SrcRectConstraint ? src : SkRect::Make(image->bounds());
  sk_sp<SkShader> shader = skia_raster::ImageShader::Make(
      sk_ref_sp(const_cast<SkImage*>(image)), SkTileMode::kClamp, SkTileMode::kClamp, sampling,
      SkMatrix::RectToRect(src, dst), limit);
  std::unique_ptr<skia_raster::ShaderContext> context = shader->MakeContext(matrix);
  if (!context) return;
  std::unique_ptr<skia_raster::Coverage> shape = QuadShape(dst, matrix, clip, aa_flags);
  if (!shape) return;
  skia_raster::Source source;
  source.shader = context.get();
  source.alpha = ToByte(alpha);
  DrawShapeWithSource(shape.get(), source, mode);
}

void SkCanvas::experimental_DrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4],
                                           QuadAAFlags aa_flags, const SkColor4f& color,
                                           SkBlendMode mode) {
  std::unique_ptr<skia_raster::Coverage> shape = QuadShape(rect, top().matrix, clip, aa_flags);
  if (!shape) return;
  skia_raster::Source source;
  source.color = PremulBytes(color);
  DrawShapeWithSource(shape.get(), source, mode);
}

void SkCanvas::experimental_DrawEdgeAAImageSet(const ImageSetEntry entries[], int count,
                                               const SkPoint dst_clips[],
                                               const SkMatrix pre_view_matrices[],
                                               const SkSamplingOptions& sampling,
                                               const SkPaint* paint, SrcRectConstraint constraint) {
  if (!entries) return;
  SkPaint defaults;
  const SkPaint& p = paint ? *paint : defaults;
  int clip_index = 0;
  for (int i = 0; i < count; ++i) {
    const ImageSetEntry& entry = entries[i];
    const SkPoint* clip = nullptr;
    if (entry.fHasClip) {
      if (dst_clips) clip = dst_clips + clip_index;
      clip_index += 4;
    }
    if (!entry.fImage) continue;
    SkMatrix matrix = top().matrix;
    if (entry.fMatrixIndex >= 0 && pre_view_matrices) {
      matrix.preConcat(pre_view_matrices[entry.fMatrixIndex]);
    }
    SkRect src = entry.fSrcRect;
    SkRect dst = entry.fDstRect;
    if (!clip && !ClipSrcToImage(*entry.fImage, &src, &dst)) continue;
    if (clip && (src.isEmpty() || dst.isEmpty())) continue;
    DrawImageQuad(entry.fImage.get(), src, dst, matrix, clip, entry.fAAFlags,
                  entry.fAlpha * p.getAlphaf(), sampling, p.getBlendMode(), constraint);
  }
}

bool SkCanvas::readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                          int src_x, int src_y) {
  return base_->bitmap.readPixels(dst_info, dst_pixels, dst_row_bytes, src_x, src_y);
}

bool SkCanvas::readPixels(const SkPixmap& pixmap, int src_x, int src_y) {
  return readPixels(pixmap.info(), pixmap.writable_addr(), pixmap.rowBytes(), src_x, src_y);
}

bool SkCanvas::readPixels(const SkBitmap& bitmap, int src_x, int src_y) {
  return readPixels(bitmap.pixmap(), src_x, src_y);
}

bool SkCanvas::peekPixels(SkPixmap* pixmap) { return base_->bitmap.peekPixels(pixmap); }
