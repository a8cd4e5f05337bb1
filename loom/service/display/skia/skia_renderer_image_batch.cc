/*
 * Gathers image quads that share clip, blend mode, sampling and source constraint, and draws them
 * with a single image-set call. A caller first asks whether the waiting batch can take the next
 * quad, flushes if not, then adds it. Adding settles how texture sampling is bounded, possibly
 * rewriting the quad's parameters, before queuing its clip points, matrix and entry. The first
 * quad after a flush sets the shared state, while opacity, edge flags and rectangles stay with the
 * individual entries.
 */
#include "loom/service/display/skia/skia_renderer_image_batch.h"

#include <utility>

#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/skia_conversions.h"

namespace loom {
namespace {

// Materials that may join a batch. A render-pass quad qualifies only without RPDQ parameters,
// which the flush check tests first.
bool IsBatchableMaterial(DrawQuad::Material material) {
  return material == DrawQuad::Material::kAggregatedRenderPass ||
         material == DrawQuad::Material::kStreamVideoContent ||
         material == DrawQuad::Material::kTextureContent ||
         material == DrawQuad::Material::kTiledContent;
}

// Maps `rect` from the space of `from` into the space of `to`.
gfx::RectF MapRectBetween(const gfx::RectF& rect, const gfx::RectF& from, const gfx::RectF& to) {
  // `from` must have a non-zero width and height, as both are divisors. With `from` 40x40 and `to`
  // 20x20, both at the origin, the scale is 0.5 and a 30x30 rectangle becomes 15x15.
  const float sx = to.width() / from.width();
  const float sy = to.height() / from.height();
  return gfx::RectF(to.x() + (rect.x() - from.x()) * sx, to.y() + (rect.y() - from.y()) * sy,
                    rect.width() * sx, rect.height() * sy);
}

}  // namespace

SkiaImageBatch::SkiaImageBatch() = default;
SkiaImageBatch::~SkiaImageBatch() = default;

bool SkiaRenderer::MustFlushBatchedQuads(const SkiaImageBatch& batch, const DrawQuad& quad,
                                         const DrawRPDQParams* rpdq_params,
                                         const DrawQuadParams& params) {
  // This test must come first: a flush leaves the old shared state in the fields, so comparing
  // against an empty batch would use stale values.
  if (batch.empty()) return false;
  // The source constraint is not compared here because it is known only once the image and its
  // texel bounds are resolved; `Add` handles that difference itself.
  return rpdq_params || !IsBatchableMaterial(quad.material) ||
         params.blend_mode != batch.blend_mode() || !(params.sampling == batch.sampling()) ||
         params.scissor_rect != batch.scissor_rect() ||
         params.rounded_corner_bounds != batch.rounded_corner_bounds();
}

void SkiaImageBatch::Add(SkCanvas* canvas, const sk_sp<SkColorFilter>& content_color_filter,
                         sk_sp<const SkImage> image, const gfx::RectF& valid_texel_bounds,
                         SkiaRenderer::DrawQuadParams* params) {
  // Must run before anything is queued, since it may set a draw region and change both rectangles
  // that the entry copies.
  const SkCanvas::SrcRectConstraint constraint =
      ResolveTextureConstraints(*image, valid_texel_bounds, params);
  if (!empty() && constraint != constraint_) Flush(canvas, content_color_filter);
  if (empty()) {
    scissor_rect_ = params->scissor_rect;
    rounded_corner_bounds_ = params->rounded_corner_bounds;
    blend_mode_ = params->blend_mode;
    sampling_ = params->sampling;
    constraint_ = constraint;
  }
  // Four points per entry with a region, in entry order. The canvas walks this list by the
  // entries' clip flags, so points and flags must stay in step.
  if (params->draw_region) {
    clip_points_.insert(clip_points_.end(), params->draw_region->begin(),
                        params->draw_region->end());
  }
  const SkMatrix matrix = gfx::TransformToFlattenedSkMatrix(params->content_device_transform);
  // The entry uses the last matrix, so comparing with that one is enough. Matrices A, B, A give
  // three elements, and the third quad gets index 2.
  if (matrices_.empty() || !(matrices_.back() == matrix)) matrices_.push_back(matrix);
  entries_.push_back(MakeEntry(image.get(), static_cast<int>(matrices_.size()) - 1, *params));
}

// The filter is not stored with the quads: the one passed here applies to the whole batch. Clips
// and matrices are in device space, so they land correctly only if the canvas's own matrix is the
// identity. Save and restore keep the clips from affecting later draws.
void SkiaImageBatch::Flush(SkCanvas* canvas, const sk_sp<SkColorFilter>& content_color_filter) {
  TRACE_EVENT0("loom", "SkiaRenderer::FlushBatchedQuads");
  canvas->save();
  if (scissor_rect_) canvas->clipRect(gfx::RectToSkRect(*scissor_rect_), /*anti_alias=*/false);
  if (rounded_corner_bounds_) canvas->clipRRect(*rounded_corner_bounds_, /*anti_alias=*/true);
  SkPaint paint;
  paint.setBlendMode(blend_mode_);
  if (content_color_filter) paint.setColorFilter(content_color_filter);
  canvas->experimental_DrawEdgeAAImageSet(entries_.data(), static_cast<int>(entries_.size()),
                                          clip_points_.empty() ? nullptr : clip_points_.data(),
                                          matrices_.data(), sampling_, &paint, constraint_);
  // The three lists are cleared together, because matrix indices and clip points are positions
  // within the current batch. Emptying the entries also makes the next `Add` take fresh shared
  // state.
  entries_.clear();
  clip_points_.clear();
  matrices_.clear();
  canvas->restore();
}

SkCanvas::ImageSetEntry SkiaImageBatch::MakeEntry(const SkImage* image, int matrix_index,
                                                  const SkiaRenderer::DrawQuadParams& params) {
  // Takes its own reference to the image, so the entry keeps it alive until the flush even if the
  // caller lets go.
  return SkCanvas::ImageSetEntry(sk_ref_sp(image), gfx::RectFToSkRect(params.vis_tex_coords),
                                 gfx::RectFToSkRect(params.visible_rect), matrix_index,
                                 params.opacity, params.aa_flags, params.draw_region.has_value());
}

SkCanvas::SrcRectConstraint SkiaImageBatch::ResolveTextureConstraints(
    const SkImage& image, const gfx::RectF& valid_texel_bounds,
    SkiaRenderer::DrawQuadParams* params) {
  const SkSamplingOptions& sampling = params->sampling;
  // Nearest sampling without mipmaps or anti-aliased edges does not blend in neighbouring texels,
  // so no clamp is needed.
  if (params->aa_flags == SkCanvas::kNone_QuadAAFlags && !sampling.useCubic &&
      sampling.filter == SkFilterMode::kNearest && sampling.mipmap == SkMipmapMode::kNone) {
    return SkCanvas::kFast_SrcRectConstraint;
  }
  const gfx::RectF& bounds = valid_texel_bounds;
  if (bounds.x() <= 0 && bounds.y() <= 0 && bounds.right() >= image.width() &&
      bounds.bottom() >= image.height()) {
    return SkCanvas::kFast_SrcRectConstraint;
  }
  // Linear filtering reaches half a texel to either side. Only bounds that lie inside the image
  // count, as past the image's own edge there are no foreign texels. With bounds ending at 50 in a
  // wider image, coordinates up to 49.5 stay inside.
  gfx::RectF inset = bounds;
  inset.Inset(0.5f);
  const gfx::RectF& tex = params->vis_tex_coords;
  const bool reaches_out = (bounds.x() > 0 && tex.x() < inset.x()) ||
                           (bounds.right() < image.width() && tex.right() > inset.right()) ||
                           (bounds.y() > 0 && tex.y() < inset.y()) ||
                           (bounds.bottom() < image.height() && tex.bottom() > inset.bottom());
  if (!reaches_out) return SkCanvas::kFast_SrcRectConstraint;
  if (tex == bounds) return SkCanvas::kStrict_SrcRectConstraint;

  const gfx::RectF& visible = params->visible_rect;
  // Keeps the former visible rectangle as a polygon before it is remapped; an existing region
  // already limits the drawing and is kept. For coordinates 40 wide shown 20 wide and bounds 40.25
  // wide, the rectangle grows to 20.125 and this region cuts it back to 20.
  if (!params->draw_region) {
    params->draw_region = std::array<SkPoint, 4>{
        SkPoint{visible.x(), visible.y()}, SkPoint{visible.right(), visible.y()},
        SkPoint{visible.right(), visible.bottom()}, SkPoint{visible.x(), visible.bottom()}};
  }
  // `tex` and `visible` refer to the fields being written, so the visible rectangle must be mapped
  // before the texture coordinates change. In the other order `tex` would equal `bounds` and the
  // mapping would return the old rectangle.
  params->visible_rect = MapRectBetween(bounds, tex, visible);
  params->vis_tex_coords = bounds;
  return SkCanvas::kStrict_SrcRectConstraint;
}

}  // namespace loom
