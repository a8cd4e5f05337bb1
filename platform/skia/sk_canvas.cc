/*
 * Draws and clips in software by reducing each operation to a coverage shape and a source of
 * colour. The matrix and clip come from the top of states_, and pixels go to the layer that
 * CurrentLayer finds. Paint draws pass through DrawShapeWith, which applies mask and colour
 * filters, and end in DrawShapeWithSource; plain image quads and solid quads go there directly.
 * That last step either blits at once or, when draws are deferred, queues the work in batch_
 * together with the objects it points to. Reading pixels and immediate blits flush the queue
 * first, so the order of drawing is kept.
 */
#include "platform/skia/sk_canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/skia/raster/blit_batch.h"
#include "platform/skia/raster/blitter.h"
#include "platform/skia/raster/clip.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/raster/image_shader.h"
#include "platform/skia/raster/mask_cache.h"
#include "platform/skia/raster/paint_source.h"
#include "platform/skia/raster/polygon_coverage.h"
#include "platform/skia/raster/row_order.h"
#include "platform/skia/raster/stroke.h"
#include "platform/skia/sk_canvas_state.h"

namespace {

// Rounds to the nearest byte, so 0.5 becomes 128. A NaN fails the comparison and gives 0 instead
// of an undefined cast.
uint8_t ToByte(float v) {
  float c = v > 0 ? std::min(v, 1.0f) : 0.0f;
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// Alpha is clamped before premultiplying and the channels after it, in ToByte. With red 0.5 and
// alpha 2 this gives red 128; clamping only afterwards would give 255.
uint32_t PremulBytes(const SkColor4f& color) {
  SkPMColor4f pm = SkColor4f{color.fR, color.fG, color.fB, std::clamp(color.fA, 0.0f, 1.0f)}.premul();
  return (uint32_t{ToByte(pm.fA)} << 24) | (uint32_t{ToByte(pm.fR)} << 16) |
         (uint32_t{ToByte(pm.fG)} << 8) | ToByte(pm.fB);
}

// Platform order, or RGBA order as the memory of a surface over an RGBA GL texture keeps it.
bool Drawable(const SkBitmap& bitmap) {
  return bitmap.getPixels() &&
         (bitmap.colorType() == kN32_SkColorType || bitmap.colorType() == kRGBA_8888_SkColorType) &&
         (bitmap.alphaType() == kPremul_SkAlphaType || bitmap.alphaType() == kOpaque_SkAlphaType);
}

// Combines two masks by taking the larger coverage per pixel.
std::unique_ptr<skia_raster::MaskCoverage> Union(std::unique_ptr<skia_raster::MaskCoverage> a,
                                                 std::unique_ptr<skia_raster::MaskCoverage> b) {
  // A null mask stands for nothing drawn, so the other is returned as it is, and two nulls give
  // null. The larger coverage is used rather than the sum, so a pixel half covered by both stays
  // half covered.
  if (!a) return b;
  if (!b) return a;
  SkIRect bounds = a->bounds();
  bounds.join(b->bounds());
  auto out = std::make_unique<skia_raster::MaskCoverage>(bounds);
  for (const auto* m : {a.get(), b.get()}) {
    const SkIRect& mb = m->bounds();
    for (int y = mb.fTop; y < mb.fBottom; ++y) {
      const uint8_t* src = m->row(y);
      // Each row pointer starts at its own mask's left edge, so the destination is moved by the
      // distance between the two. The max below also needs the new mask to start out at zero.
      uint8_t* dst = out->row(y) + (mb.fLeft - bounds.fLeft);
      for (int x = 0; x < mb.width(); ++x) dst[x] = std::max(dst[x], src[x]);
    }
  }
  return out;
}

// The device points of a path that is one polygon of a few points (a move, lines and perhaps a
// close); false for any other path.
bool PathPolygon(const SkPath& path, const SkMatrix& matrix, SkPoint out[], int* count) {
  const std::vector<SkPathVerb>& verbs = path.verbs();
  // A move and each line carry one point and a close carries none, so after the close is dropped
  // the verb count is the point count: move, line, line, close makes 3.
  size_t lines = verbs.size();
  if (lines > 0 && verbs.back() == SkPathVerb::kClose) --lines;
  // This limit protects the caller's array, which must hold kMaxPoints points.
  if (lines == 0 || lines > size_t(skia_raster::PolygonCoverage::kMaxPoints)) return false;
  if (verbs[0] != SkPathVerb::kMove) return false;
  for (size_t i = 1; i < lines; ++i) {
    if (verbs[i] != SkPathVerb::kLine) return false;
  }
  for (size_t i = 0; i < lines; ++i) out[i] = matrix.mapPoint(path.points()[i]);
  *count = int(lines);
  return true;
}

// Whether a device rectangle's coverage is whole pixels only: without anti-aliasing, or on
// pixel edges.
bool CoversWholePixels(const SkRect& mapped, const bool aa[4]) {
  const bool integral =
      mapped.fLeft == std::floor(mapped.fLeft) && mapped.fTop == std::floor(mapped.fTop) &&
      mapped.fRight == std::floor(mapped.fRight) && mapped.fBottom == std::floor(mapped.fBottom);
  // An anti-aliased rectangle from 0 to 1.5 is not whole; the same one without anti-aliasing is,
  // since its pixels are either in or out.
  return !(aa[0] || aa[1] || aa[2] || aa[3]) || integral;
}

bool IsInverse(SkPathFillType fill_type) {
  return fill_type == SkPathFillType::kInverseWinding ||
         fill_type == SkPathFillType::kInverseEvenOdd;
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
// An entry made this way stores -1 as its matrix index and has no clip.
SkCanvas::ImageSetEntry::ImageSetEntry(sk_sp<const SkImage> image, const SkRect& src_rect,
                                       const SkRect& dst_rect, float alpha, unsigned aa_flags)
    : ImageSetEntry(std::move(image), src_rect, dst_rect, -1, alpha, aa_flags, false) {}
SkCanvas::ImageSetEntry::ImageSetEntry(const ImageSetEntry&) = default;
SkCanvas::ImageSetEntry& SkCanvas::ImageSetEntry::operator=(const ImageSetEntry&) = default;
SkCanvas::ImageSetEntry::~ImageSetEntry() = default;

SkCanvas::SkCanvas(const SkBitmap& bitmap) : SkCanvas(bitmap, SkSurfaceProps()) {}

SkCanvas::SkCanvas(const SkBitmap& bitmap, const SkSurfaceProps& props)
    : SkCanvas(bitmap, props, skia_raster::RowOrder::kTopDown) {}

// A bitmap that cannot be drawn to gets empty device bounds, so the clip starts out empty as well.
SkCanvas::SkCanvas(const SkBitmap& bitmap, const SkSurfaceProps& props, skia_raster::RowOrder rows)
    : props_(props) {
  Init(bitmap, Drawable(bitmap) ? bitmap.bounds() : SkIRect::MakeEmpty(), rows);
}

// A canvas without pixels: it follows the matrix and the bounds of the clip over the given size,
// with negative sizes taken as zero.
SkCanvas::SkCanvas(int width, int height, const SkSurfaceProps* props)
    : props_(props ? *props : SkSurfaceProps()) {
  Init(SkBitmap(), SkIRect::MakeWH(std::max(width, 0), std::max(height, 0)),
       skia_raster::RowOrder::kTopDown);
}

// Pushes the first state, which the other methods need because they use top() without checking.
// The device bounds set here limit the clip and the shapes built later.
void SkCanvas::Init(const SkBitmap& bitmap, const SkIRect& device_bounds,
                    skia_raster::RowOrder rows) {
  base_ = std::make_unique<Layer>();
  if (Drawable(bitmap)) base_->bitmap = bitmap;
  base_->rows = rows;
  device_bounds_ = device_bounds;
  // Without pixels nothing reads the clip's coverage: only its bounds are kept.
  auto state = std::make_unique<State>(
      State{SkMatrix(), skia_raster::Clip(device_bounds_, !base_->bitmap.drawsNothing()), nullptr});
  states_.push_back(std::move(state));
}

SkImageInfo SkCanvas::imageInfo() const { return base_->bitmap.info(); }

SkISize SkCanvas::getBaseLayerSize() const { return device_bounds_.size(); }

// Searches from the newest state outwards, so a state without a layer of its own draws into the
// nearest enclosing one, and into the base if there is none.
SkCanvas::Layer& SkCanvas::CurrentLayer() const {
  for (auto it = states_.rbegin(); it != states_.rend(); ++it) {
    if ((*it)->layer) return *(*it)->layer;
  }
  return *base_;
}

bool SkCanvas::DrawsNothing() const { return CurrentLayer().bitmap.drawsNothing(); }

void SkCanvas::translate(float dx, float dy) {
  // The new transform goes before the existing matrix, so it applies to points first. The
  // notification follows the change, so code that runs in it already sees the new matrix.
  top().matrix.preTranslate(dx, dy);
  didTranslate(dx, dy);
}

void SkCanvas::scale(float sx, float sy) {
  top().matrix.preScale(sx, sy);
  didScale(sx, sy);
}

void SkCanvas::concat(const SkMatrix& matrix) {
  top().matrix.preConcat(matrix);
  didConcat44(SkM44(matrix));
}

void SkCanvas::concat(const SkM44& matrix) {
  // The state keeps only a 3x3 matrix, while the notification passes on the full 4x4 one.
  top().matrix.preConcat(matrix.asM33());
  didConcat44(matrix);
}

void SkCanvas::setMatrix(const SkMatrix& matrix) {
  top().matrix = matrix;
  didSetM44(SkM44(matrix));
}

void SkCanvas::setMatrix(const SkM44& matrix) {
  top().matrix = matrix.asM33();
  didSetM44(matrix);
}

void SkCanvas::resetMatrix() { setMatrix(SkMatrix::I()); }
SkMatrix SkCanvas::getTotalMatrix() const { return top().matrix; }
SkM44 SkCanvas::getLocalToDevice() const { return SkM44(top().matrix); }

// Builds the coverage of a transformed rectangle, or null when a number is not finite.
// whole_pixels is set only where the rectangle stays one; a rotated one always reports false. The
// polygon takes a single anti-aliasing flag, aa[0], so callers should pass four equal flags.
std::unique_ptr<skia_raster::Coverage> SkCanvas::RectShape(const SkRect& rect, const SkMatrix& matrix,
                                                           const bool aa[4], const SkIRect& device,
                                                           bool* whole_pixels) const {
  *whole_pixels = false;
  if (!rect.isFinite() || !matrix.isFinite()) return nullptr;
  if (matrix.rectStaysRect()) {
    SkRect mapped = matrix.mapRect(rect.makeSorted());
    *whole_pixels = CoversWholePixels(mapped, aa);
    return std::make_unique<skia_raster::RectCoverage>(mapped, aa, device);
  }
  // The corners in the order of SkPath::addRect, so the fill is that of the rectangle's path.
  const SkPoint corners[4] = {{rect.fLeft, rect.fTop},
                              {rect.fRight, rect.fTop},
                              {rect.fRight, rect.fBottom},
                              {rect.fLeft, rect.fBottom}};
  SkPoint points[4];
  for (int i = 0; i < 4; ++i) points[i] = matrix.mapPoint(corners[i]);
  return skia_raster::PolygonCoverage::Make(points, 4, SkPathFillType::kWinding, aa[0], device);
}

void SkCanvas::ClipShape(const skia_raster::Coverage* shape, SkClipOp op, bool whole_pixels) {
  top().clip.Combine(shape,
                     op == SkClipOp::kIntersect ? skia_raster::ClipOp::kIntersect
                                                : skia_raster::ClipOp::kDifference,
                     whole_pixels);
}

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  onClipRect(rect, op, anti_alias);
}

void SkCanvas::clipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  onClipRRect(rrect, op, anti_alias);
}

void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  onClipPath(path, op, anti_alias);
}

void SkCanvas::clipShader(sk_sp<SkShader> shader, SkClipOp op) {
  // A null shader leaves the clip as it was.
  if (shader) onClipShader(std::move(shader), op);
}

// Uses the alpha of the shader as coverage: a shaded pixel 0x80402010 becomes coverage 128. Only
// the current clip bounds are shaded, since pixels beyond them are already cut off.
void SkCanvas::onClipShader(sk_sp<SkShader> shader, SkClipOp op) {
  std::unique_ptr<skia_raster::ShaderContext> context = shader->MakeContext(top().matrix);
  SkIRect bounds = top().clip.bounds();
  if (!context || bounds.isEmpty()) {
    // A shader that cannot be evaluated covers nothing: intersecting with it empties the clip,
    // while subtracting it changes nothing.
    if (op == SkClipOp::kIntersect) top().clip.IntersectRect(SkIRect::MakeEmpty());
    return;
  }
  // Its mask spans the bounds as they are, so they stay.
  if (!top().clip.keeps_coverage()) return;
  skia_raster::MaskCoverage mask(bounds);
  std::vector<uint32_t> colors(size_t(bounds.width()));
  for (int y = bounds.fTop; y < bounds.fBottom; ++y) {
    context->ShadeRow(bounds.fLeft, y, bounds.width(), colors.data());
    uint8_t* row = mask.row(y);
    for (int x = 0; x < bounds.width(); ++x) row[x] = uint8_t(colors[size_t(x)] >> 24);
  }
  ClipShape(&mask, op, false);
}

void SkCanvas::onClipRect(const SkRect& rect, SkClipOp op, bool anti_alias) {
  const bool aa[4] = {anti_alias, anti_alias, anti_alias, anti_alias};
  const SkMatrix& matrix = top().matrix;
  // Most quads clip to a rectangle that stays one: combined at once, it needs no allocation.
  if (rect.isFinite() && matrix.isFinite() && matrix.rectStaysRect()) {
    const SkRect mapped = matrix.mapRect(rect.makeSorted());
    // The shape lives on the stack, so the clip must not hold on to its address after ClipShape
    // returns.
    const skia_raster::RectCoverage shape(mapped, aa, device_bounds_);
    ClipShape(&shape, op, CoversWholePixels(mapped, aa));
    return;
  }
  bool whole = false;
  std::unique_ptr<skia_raster::Coverage> shape =
      RectShape(rect, top().matrix, aa, device_bounds_, &whole);
  ClipShape(shape.get(), op, whole);
}

void SkCanvas::onClipRRect(const SkRRect& rrect, SkClipOp op, bool anti_alias) {
  // The qualified calls here and below run this class's version even when a subclass overrides it,
  // so an override does not see the same clip a second time in another form.
  if (rrect.isRect()) return SkCanvas::onClipRect(rrect.rect(), op, anti_alias);
  SkPath path;
  path.addRRect(rrect);
  SkCanvas::onClipPath(path, op, anti_alias);
}

// Tries the cheapest form first. A short polygon becomes a PolygonCoverage without a mask; other
// paths are flattened, and then give either just their bounds, on a canvas without pixels, or a
// mask from the cache.
void SkCanvas::onClipPath(const SkPath& path, SkClipOp op, bool anti_alias) {
  SkPoint points[skia_raster::PolygonCoverage::kMaxPoints];
  int count = 0;
  // An inverse fill covers the outside of its outline, which the polygon shortcut does not
  // express, so it takes the general route.
  if (path.isFinite() && !IsInverse(path.getFillType()) &&
      PathPolygon(path, top().matrix, points, &count)) {
    std::unique_ptr<skia_raster::PolygonCoverage> polygon = skia_raster::PolygonCoverage::Make(
        points, count, path.getFillType(), anti_alias, device_bounds_);
    // Without anti-aliasing its rows are cheap in any order: no mask is drawn of it.
    if (polygon && !anti_alias && op == SkClipOp::kIntersect) {
      return top().clip.IntersectKept(std::move(polygon));
    }
    return ClipShape(polygon.get(), op, false);
  }
  const skia_raster::ClipOp clip_op = op == SkClipOp::kIntersect ? skia_raster::ClipOp::kIntersect
                                                                 : skia_raster::ClipOp::kDifference;
  // A path with a non-finite point is combined as an empty area.
  if (!path.isFinite()) return top().clip.CombineBounds(SkIRect::MakeEmpty(), clip_op);
  const std::vector<std::vector<SkPoint>> contours = skia_raster::FlattenPath(path, top().matrix);
  if (!top().clip.keeps_coverage()) {
    return top().clip.CombineBounds(
        skia_raster::FilledBounds(contours, path.getFillType(), device_bounds_), clip_op);
  }
  // Clips such as rounded corners come again at every frame with the same geometry.
  top().clip.CombineMask(
      skia_raster::MaskCache::Get().Fill(contours, path.getFillType(), anti_alias, device_bounds_),
      clip_op);
}

SkIRect SkCanvas::getDeviceClipBounds() const { return top().clip.bounds(); }

bool SkCanvas::isClipEmpty() const { return top().clip.IsEmpty(); }

void SkCanvas::setDeferDraws(bool defer) {
  // Asking for the mode already in force does nothing, so draws that are waiting stay queued.
  if (defer == (batch_ != nullptr)) return;
  if (defer) {
    batch_ = std::make_unique<skia_raster::BlitBatch>();
  } else {
    batch_.reset();
  }
}

void SkCanvas::flushDraws() {
  if (batch_) batch_->Flush();
}

// The last step of each draw in this code. Deferring needs parts, which takes over ownership of
// what shape and source point to; with null parts those objects may be gone once the caller
// returns, so the blit happens now. Only draws to the base layer are queued.
void SkCanvas::DrawShapeWithSource(const skia_raster::Coverage* shape,
                                   const skia_raster::Source& source, SkBlendMode mode,
                                   skia_raster::BlitParts* parts) {
  const Layer& layer = CurrentLayer();
  if (layer.bitmap.drawsNothing()) return;
  if (batch_ && parts && &layer == base_.get()) {
    batch_->Add(layer.target(), shape, top().clip, source, mode, std::move(*parts));
    return;
  }
  // Queued draws come earlier in order and must reach the pixels first, or they would later land
  // on top of this one.
  flushDraws();
  skia_raster::Blit(layer.target(), shape, top().clip, source, mode);
}

// Applies the mask filter to the shape and the colour filter to the content. A null shape stands
// for the whole clip, and null content means the paint's solid colour.
void SkCanvas::DrawShapeWith(const skia_raster::Coverage* shape,
                             std::unique_ptr<skia_raster::ShaderContext> content,
                             const SkPaint& paint, skia_raster::BlitParts* parts) {
  std::unique_ptr<skia_raster::Coverage> masked;
  if (const SkMaskFilter* mask = paint.getMaskFilter()) {
    std::unique_ptr<skia_raster::ShaderContext> mask_context = mask->shader()->MakeContext(top().matrix);
    if (!mask_context) return;
    SkIRect bounds = shape ? shape->bounds() : top().clip.bounds();
    masked = std::make_unique<skia_raster::MaskedCoverage>(shape, std::move(mask_context), bounds);
    // The masked coverage was given the pointer to the original shape, so both must live until the
    // blit is done.
    shape = masked.get();
  }
  skia_raster::Source source;
  if (content) {
    if (const SkColorFilter* filter = paint.getColorFilter()) {
      content = skia_raster::FilterShaderContext(std::move(content), filter);
    }
    source.shader = content.get();
    // With a shader the paint's alpha is a separate factor. A solid colour already contains it, so
    // source.alpha is not set in the other branch.
    source.alpha = paint.getAlpha();
  } else {
    SkColor4f color = paint.getColor4f();
    if (const SkColorFilter* filter = paint.getColorFilter()) {
      // The filter sees the unpremultiplied colour, and PremulBytes packs its result afterwards.
      color = filter->filterColor4f(color, nullptr, nullptr);
    }
    source.color = PremulBytes(color);
  }
  if (parts) {
    // Moving the owners does not move the objects, so shape and source.shader still point to the
    // right ones. The copied paint keeps its shader and filters referenced for as long as the
    // queued draw.
    parts->masked = std::move(masked);
    parts->content = std::move(content);
    parts->paint = paint;
  }
  DrawShapeWithSource(shape, source, paint.getBlendMode(), parts);
}

void SkCanvas::DrawShape(const skia_raster::Coverage* shape, const SkPaint& paint,
                         skia_raster::BlitParts* parts) {
  std::unique_ptr<skia_raster::ShaderContext> context;
  if (paint.getShader()) {
    context = paint.getShader()->MakeContext(top().matrix);
    // A shader that yields no context draws nothing, rather than falling back to the paint's
    // colour.
    if (!context) return;
  }
  DrawShapeWith(shape, std::move(context), paint, parts);
}

std::unique_ptr<skia_raster::Coverage> SkCanvas::PathShape(const SkPath& path,
                                                           const SkPaint& paint) const {
  if (!path.isFinite()) return nullptr;
  std::unique_ptr<skia_raster::MaskCoverage> fill;
  std::unique_ptr<skia_raster::MaskCoverage> stroke;
  // The two style tests are not exclusive: stroke-and-fill passes both, and Union merges the masks
  // so that their overlap is blended once. The fill is cut to the current clip, so the returned
  // shape should not be reused after the clip changes.
  if (paint.getStyle() != SkPaint::kStroke_Style) {
    // Nothing outside the clip is drawn: a mask beyond it would be computed for nothing.
    fill = skia_raster::FillPolygons(skia_raster::FlattenPath(path, top().matrix), path.getFillType(),
                                     paint.isAntiAlias(), top().clip.bounds());
  }
  if (paint.getStyle() != SkPaint::kFill_Style) {
    stroke = skia_raster::StrokePath(path, top().matrix, paint, device_bounds_);
  }
  return Union(std::move(fill), std::move(stroke));
}

// Builds a quad whose edges can be anti-aliased one by one, so that neighbouring quads can share a
// hard edge. Given clip, its four points replace the corners of rect, still in local coordinates.
std::unique_ptr<skia_raster::Coverage> SkCanvas::QuadShape(const SkRect& rect, const SkMatrix& matrix,
                                                           const SkPoint* clip, unsigned aa_flags) const {
  SkIRect device = device_bounds_;
  bool left = aa_flags & kLeft_QuadAAFlag;
  bool top_edge = aa_flags & kTop_QuadAAFlag;
  bool right = aa_flags & kRight_QuadAAFlag;
  bool bottom = aa_flags & kBottom_QuadAAFlag;
  if (!clip && matrix.isScaleTranslate()) {
    // A negative scale mirrors the rectangle, so flags must change sides with their edges: at
    // scale -1, 0 to 10 becomes -10 to 0 and the original left edge is now the right one.
    if (matrix.getScaleX() < 0) std::swap(left, right);
    if (matrix.getScaleY() < 0) std::swap(top_edge, bottom);
    // These flags run left, top, right, bottom, unlike the order used for QuadCoverage at the end.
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
      // A corner whose w is zero or negative has no usable projection, and the quad is then not
      // drawn at all. Writing the test this way round also rejects NaN.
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
                             float alpha, const SkSamplingOptions& sampling, const SkPaint& paint,
                             SrcRectConstraint constraint) {
  // The strict constraint keeps sampling inside src, so filtering at the border does not pick up
  // neighbouring pixels; otherwise the whole image may be read.
  SkRect limit = constraint == kStrict_SrcRectConstraint ? src : SkRect::Make(image->bounds());
  sk_sp<SkShader> shader = skia_raster::ImageShader::Make(
      sk_ref_sp(const_cast<SkImage*>(image)), SkTileMode::kClamp, SkTileMode::kClamp, sampling,
      SkMatrix::RectToRect(src, dst), limit);
  std::unique_ptr<skia_raster::ShaderContext> context = shader->MakeContext(matrix);
  if (!context) return;
  skia_raster::BlitParts parts;
  parts.shape = QuadShape(dst, matrix, clip, aa_flags);
  if (!parts.shape) return;
  // Without filters no full copy of the paint is needed: only its blend mode is used, and the
  // alpha argument takes the place of the paint's own. parts holds the shader as well as its
  // context, so both last as long as a deferred draw.
  if (!paint.getColorFilter() && !paint.getMaskFilter()) {
    skia_raster::Source source;
    source.shader = context.get();
    source.alpha = ToByte(alpha);
    parts.content = std::move(context);
    parts.paint.setShader(std::move(shader));
    DrawShapeWithSource(parts.shape.get(), source, paint.getBlendMode(), &parts);
    return;
  }
  // The filters come from the paint, while alpha and shader are replaced so that DrawShapeWith
  // sees the values for this quad.
  SkPaint p = paint;
  p.setAlphaf(alpha);
  p.setShader(std::move(shader));
  DrawShapeWith(parts.shape.get(), std::move(context), p, &parts);
}

void SkCanvas::onDrawEdgeAAQuad(const SkRect& rect, const SkPoint clip[4], QuadAAFlags aa_flags,
                                const SkColor4f& color, SkBlendMode mode) {
  // Returns before any geometry is computed when there are no pixels to change.
  if (DrawsNothing()) return;
  skia_raster::BlitParts parts;
  parts.shape = QuadShape(rect, top().matrix, clip, aa_flags);
  if (!parts.shape) return;
  skia_raster::Source source;
  source.color = PremulBytes(color);
  DrawShapeWithSource(parts.shape.get(), source, mode, &parts);
}

// Reads the base layer, even while another layer is current. Waiting draws are flushed first, and
// the row order goes along because the rows may not be stored top down.
bool SkCanvas::readPixels(const SkImageInfo& dst_info, void* dst_pixels, size_t dst_row_bytes,
                          int src_x, int src_y) {
  flushDraws();
  return skia_raster::ReadPixels(base_->bitmap.pixmap(), base_->rows,
                                 SkPixmap(dst_info, dst_pixels, dst_row_bytes), src_x, src_y);
}

bool SkCanvas::readPixels(const SkPixmap& pixmap, int src_x, int src_y) {
  return readPixels(pixmap.info(), pixmap.writable_addr(), pixmap.rowBytes(), src_x, src_y);
}

bool SkCanvas::readPixels(const SkBitmap& bitmap, int src_x, int src_y) {
  return readPixels(bitmap.pixmap(), src_x, src_y);
}

// Gives direct access to the pixel memory, which a pixmap can describe only when rows run top
// down. Draws deferred after this call do not show in that memory until the next flush.
bool SkCanvas::peekPixels(SkPixmap* pixmap) {
  flushDraws();
  if (base_->rows != skia_raster::RowOrder::kTopDown) return false;
  return base_->bitmap.peekPixels(pixmap);
}
