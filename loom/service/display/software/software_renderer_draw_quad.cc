/*
 * Draws one quad at a time on the current canvas. DoDrawQuad saves the canvas if it will clip,
 * applies the scissor and rounded corners in window space, sets the matrix that places a unit quad
 * where the quad belongs, prepares current_paint_ and picks a drawing method by material. Those
 * methods start in unit-quad coordinates and count on the matrix being set, and may alter the
 * paint freely. The matrix and clip are undone afterwards, so quads don't affect each other
 * through them. Images are read under locks kept in held_locks_ until the frame finishes.
 */
#include <cmath>
#include <optional>

#include "loom/service/display/resources/display_resource_provider_software.h"
#include "loom/service/display/software/software_renderer.h"
#include "loom/service/display/software/software_renderer_util.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/base/scoped_subnormal_float_disabler.h"
#include "platform/cc/paint/image_provider.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/ext/opacity_filter_canvas.h"
#include "platform/skia/sk_path.h"

namespace loom {

namespace {

// About 0.000244, enough to absorb the rounding of float matrix products while staying far below a
// visible fraction of a pixel.
constexpr float kEdgeEpsilon = 1.0f / 4096.0f;

bool IsNearlyInteger(float value) {
  // Adding a half before floor finds the nearest whole number, for negative values too. 2.9999 is
  // compared with 3 and passes, as it is 0.0001 away; 2.5 is also compared with 3 and fails.
  return std::abs(value - std::floor(value + 0.5f)) < kEdgeEpsilon;
}

bool IsNearly(float value, float target) { return std::abs(value - target) < kEdgeEpsilon; }

// The colour's alpha byte times `opacity`, truncated.
unsigned ColorAlpha(SkColor color, float opacity) {
  // A colour alpha of 255 at opacity 0.5 gives 127.5 and so 127. The product must stay within a
  // byte, which needs an opacity between 0 and 1.
  return static_cast<unsigned>(SkColorGetA(color) * opacity);
}

// Maps a rounded rectangle through a transform that only scales (positively) and translates
// in 2-D; none for any other transform.
std::optional<SkRRect> MapRRect(const gfx::Transform& transform, const gfx::RRectF& rrect) {
  const SkMatrix matrix = gfx::TransformToFlattenedSkMatrix(transform);
  // An SkRRect has sides parallel to the axes, so rotation, skew and perspective can't be
  // expressed in it. A zero scale would flatten it, and a negative one would swap its corners
  // while the radii kept their places.
  if (matrix.get(SkMatrix::kMSkewX) != 0 || matrix.get(SkMatrix::kMSkewY) != 0 ||
      matrix.get(SkMatrix::kMPersp0) != 0 || matrix.get(SkMatrix::kMPersp1) != 0 ||
      matrix.get(SkMatrix::kMPersp2) != 1 || matrix.getScaleX() <= 0 || matrix.getScaleY() <= 0) {
    return std::nullopt;
  }
  SkVector radii[4];
  for (int corner = 0; corner < 4; ++corner) {
    // One index serves both libraries, so the corners of gfx::RRectF must be numbered in the order
    // in which SkRRect expects its radii.
    const gfx::Vector2dF r = rrect.GetCornerRadii(static_cast<gfx::RRectF::Corner>(corner));
    // Each radius scales with its own axis: under a scale of 2 by 3, a corner of 8x8 becomes
    // 16x24.
    radii[corner] = {r.x() * matrix.getScaleX(), r.y() * matrix.getScaleY()};
  }
  SkRRect result;
  result.setRectRadii(matrix.mapRect(gfx::RectFToSkRect(rrect.rect())), radii);
  return result;
}

// Serves the images of a picture quad's recording at the frames its animation map names.
class PictureQuadImageProvider : public cc::ImageProvider {
 public:
  // Only the pointer is kept, so the map must outlive the provider. DrawPictureQuad passes the map
  // of the quad it is drawing, which lasts for the whole Raster call.
  explicit PictureQuadImageProvider(const PictureDrawQuad::ImageAnimationMap* image_animation_map)
      : image_animation_map_(image_animation_map) {}

  cc::DecodedDrawImage GetRasterContent(const cc::DrawImage& draw_image) override {
    const cc::PaintImage& paint_image = draw_image.paint_image();
    const auto it = image_animation_map_->find(paint_image.stable_id());
    // An image that the map doesn't name isn't animated by this quad and is served at its default
    // frame.
    const size_t frame_index =
        it == image_animation_map_->end() ? cc::PaintImage::kDefaultFrameIndex : it->second;
    // The zero offset and unit scale say that the image is handed over whole and at its own size,
    // so the recording needs no correction when it draws it.
    return cc::DecodedDrawImage(
        paint_image.GetSkImageForFrame(frame_index, cc::PaintImage::kDefaultGeneratorClientId),
        /*dark_mode_color_filter=*/nullptr, SkSize::Make(0, 0), SkSize::Make(1, 1),
        draw_image.filter_quality(), /*is_budgeted=*/true);
  }

 private:
  const PictureDrawQuad::ImageAnimationMap* const image_animation_map_;
};

}  // namespace

bool SkMatrixIsScaleAndIntegerTranslation(const SkMatrix& matrix) {
  // The scale itself may be any number. A matrix that scales by 1.5 and moves by 12 passes; the
  // same scale with a move of 12.5 fails.
  return IsNearlyInteger(matrix.get(SkMatrix::kMTransX)) &&
         IsNearlyInteger(matrix.get(SkMatrix::kMTransY)) &&
         IsNearly(matrix.get(SkMatrix::kMSkewX), 0) && IsNearly(matrix.get(SkMatrix::kMSkewY), 0) &&
         IsNearly(matrix.get(SkMatrix::kMPersp0), 0) &&
         IsNearly(matrix.get(SkMatrix::kMPersp1), 0) && IsNearly(matrix.get(SkMatrix::kMPersp2), 1);
}

void SoftwareRenderer::SetClipRect(const gfx::Rect& rect) {
  // The rectangle is in window pixels, so the matrix is set aside while clipping and put back
  // afterwards. A clip can only narrow, and only a restore widens it again, which is why
  // DoDrawQuad saves before calling this.
  const SkMatrix matrix = current_canvas_->getTotalMatrix();
  current_canvas_->resetMatrix();
  current_canvas_->clipRect(gfx::RectToSkRect(rect), /*anti_alias=*/false);
  current_canvas_->setMatrix(matrix);
}

void SoftwareRenderer::SetClipRRect(const gfx::RRectF& rrect) {
  // The bounds are in the target space of the pass; projection and then window matrix take them to
  // canvas pixels. When the result is no plain scale and move, the clip is left as it was.
  const std::optional<SkRRect> mapped =
      MapRRect(current_frame().window_matrix * current_frame().projection_matrix, rrect);
  if (!mapped) return;
  const SkMatrix matrix = current_canvas_->getTotalMatrix();
  current_canvas_->resetMatrix();
  // Anti-aliased, unlike the scissor, because the curved corners cross pixels partway.
  current_canvas_->clipRRect(*mapped, /*anti_alias=*/true);
  current_canvas_->setMatrix(matrix);
}

bool SoftwareRenderer::IsSoftwareResource(ResourceId resource_id) const {
  return resource_provider()->IsResourceSoftwareBacked(resource_id);
}

void SoftwareRenderer::DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* draw_region) {
  if (!current_canvas_) return;
  TRACE_EVENT0("loom", "SoftwareRenderer::DoDrawQuad");
  const SharedQuadState& state = *quad->shared_quad_state;
  const bool apply_rounded_corner = ShouldApplyRoundedCorner(quad);
  // Saving is needed only where a clip will be set. The matrix needs no save, as it is reset at
  // the end in either case.
  const bool needs_save = draw_region || is_scissor_enabled_ || apply_rounded_corner;
  const int saved_count = needs_save ? current_canvas_->save() : 0;

  if (is_scissor_enabled_) SetClipRect(scissor_rect_);
  if (apply_rounded_corner) SetClipRRect(state.mask_filter_info.rounded_corner_bounds());

  const SkMatrix device_matrix = QuadDeviceMatrix(*quad);
  // Set after the two window-space clips, and before the region clip and the draw, both of which
  // are given in unit coordinates.
  current_canvas_->setMatrix(device_matrix);

  PrepareQuadPaint(quad, device_matrix);

  if (draw_region) {
    // Moves the region into a space where the visible rect runs from -0.5 to 0.5 on both axes.
    // With a visible rect of 100x50 at (10, 20), the point (60, 45) becomes (50, 25), then (0.5,
    // 0.5), and at last (0, 0).
    gfx::QuadF local_region = *draw_region;
    local_region -= gfx::Vector2dF(quad->visible_rect.x(), quad->visible_rect.y());
    local_region.Scale(1.0f / quad->visible_rect.width(), 1.0f / quad->visible_rect.height());
    local_region -= gfx::Vector2dF(0.5f, 0.5f);
    SkPath path;
    path.moveTo(local_region.p1().x(), local_region.p1().y());
    path.lineTo(local_region.p2().x(), local_region.p2().y());
    path.lineTo(local_region.p3().x(), local_region.p3().y());
    path.lineTo(local_region.p4().x(), local_region.p4().y());
    path.close();
    // Without anti-aliasing a pixel is either in or out, so regions that share an edge don't leave
    // a half-covered seam along it.
    current_canvas_->clipPath(path, /*anti_alias=*/false);
  }

  switch (quad->material) {
    case DrawQuad::Material::kDebugBorder:
      DrawDebugBorderQuad(DebugBorderDrawQuad::MaterialCast(quad));
      break;
    case DrawQuad::Material::kPictureContent:
      DrawPictureQuad(PictureDrawQuad::MaterialCast(quad));
      break;
    case DrawQuad::Material::kAggregatedRenderPass:
      DrawRenderPassQuad(AggregatedRenderPassDrawQuad::MaterialCast(quad));
      break;
    case DrawQuad::Material::kSolidColor:
      DrawSolidColorQuad(SolidColorDrawQuad::MaterialCast(quad));
      break;
    case DrawQuad::Material::kTextureContent:
      DrawTextureQuad(TextureDrawQuad::MaterialCast(quad));
      break;
    case DrawQuad::Material::kTiledContent:
      DrawTileQuad(TileDrawQuad::MaterialCast(quad));
      break;
    // These materials have no software drawing and show as a white rectangle, so their place in
    // the frame is still filled.
    case DrawQuad::Material::kInvalid:
    case DrawQuad::Material::kSharedElement:
    case DrawQuad::Material::kStreamVideoContent:
    case DrawQuad::Material::kYuvVideoContent:
    case DrawQuad::Material::kVideoHole:
      DrawUnsupportedQuad(quad);
      break;
    // Nothing is drawn for these two, not even the white rectangle.
    case DrawQuad::Material::kCompositorRenderPass:
    case DrawQuad::Material::kSurfaceContent:
      break;
  }

  // Some drawing methods concatenate to the matrix or replace it. The reset covers quads that were
  // drawn without a save, whose matrix no restore would bring back.
  current_canvas_->resetMatrix();
  if (needs_save) current_canvas_->restoreToCount(saved_count);
}

SkMatrix SoftwareRenderer::QuadDeviceMatrix(const DrawQuad& quad) const {
  gfx::Transform quad_rect_matrix;
  QuadRectTransform(&quad_rect_matrix, quad.shared_quad_state->quad_to_target_transform,
                    gfx::RectF(quad.rect));
  // The product applies from right to left: unit quad to the pass's target space, then projection,
  // then window pixels.
  gfx::Transform device_transform =
      current_frame().window_matrix * current_frame().projection_matrix * quad_rect_matrix;
  // Depth is dropped because the canvas draws in the plane only.
  device_transform.FlattenTo2d();
  return gfx::TransformToFlattenedSkMatrix(device_transform);
}

void SoftwareRenderer::PrepareQuadPaint(const DrawQuad* quad, const SkMatrix& device_matrix) {
  const SharedQuadState& state = *quad->shared_quad_state;
  // Starts from a fresh paint so that nothing carries over from the quad before, such as the
  // stroke style set for a debug border.
  current_paint_ = SkPaint();
  if (settings_->force_antialiasing || !SkMatrixIsScaleAndIntegerTranslation(device_matrix)) {
    // Edges are smoothed only when the quad is the whole layer. Where quads of one layer meet, two
    // half-covered edges would let the background show through as a seam. Forcing lifts this test,
    // but allow_antialiasing must still be set.
    const bool all_four_edges_are_exterior = quad->rect == state.quad_layer_rect;
    current_paint_.setAntiAlias(settings_->allow_antialiasing &&
                                (settings_->force_antialiasing || all_four_edges_are_exterior));
    current_sampling_ = SkSamplingOptions(SkFilterMode::kLinear);
  }
  // Under these conditions the quad simply replaces what lies below, so kSrc can write its pixels
  // without blending them. An opacity below 1, another blend mode or a mask needs the pixels
  // underneath.
  if (!quad->needs_blending && state.opacity >= 1.0f && state.blend_mode == SkBlendMode::kSrcOver &&
      state.mask_filter_info.IsEmpty()) {
    current_paint_.setBlendMode(SkBlendMode::kSrc);
    current_paint_.setAlpha(255);
  } else {
    // Truncated, so an opacity of 0.5 gives 127.
    current_paint_.setAlpha(static_cast<unsigned>(state.opacity * 255));
    current_paint_.setBlendMode(state.blend_mode);
  }
}

void SoftwareRenderer::DrawUnsupportedQuad(const DrawQuad* quad) {
  // setColor overwrites the alpha that PrepareQuadPaint chose, so the opacity has to be applied
  // again after it.
  current_paint_.setColor(SK_ColorWHITE);
  current_paint_.setAlpha(static_cast<unsigned>(quad->shared_quad_state->opacity * 255));
  current_canvas_->drawRect(QuadVertexSkRect(), current_paint_);
}

void SoftwareRenderer::DrawDebugBorderQuad(const DebugBorderDrawQuad* quad) {
  const SkRect rect = QuadVertexSkRect();
  SkPoint vertices[4] = {{rect.left(), rect.top()},
                         {rect.right(), rect.top()},
                         {rect.right(), rect.bottom()},
                         {rect.left(), rect.bottom()}};
  // The corners are mapped by hand while the quad's matrix is still set; after the reset below,
  // their unit coordinates would land within one pixel of the origin.
  current_canvas_->getTotalMatrix().mapPoints(vertices, 4);
  // The stroke width is in pixels.
  current_canvas_->resetMatrix();
  current_paint_.setColor(quad->color);
  current_paint_.setAlpha(ColorAlpha(quad->color, quad->shared_quad_state->opacity));
  current_paint_.setStyle(SkPaint::kStroke_Style);
  current_paint_.setStrokeWidth(static_cast<float>(quad->width));
  current_canvas_->drawPoints(SkCanvas::kPolygon_PointMode, 4, vertices, current_paint_);
}

void SoftwareRenderer::DrawPictureQuad(const PictureDrawQuad* quad) {
  // A picture quad is built in this process; one without a recording has nothing to show.
  if (!quad->display_item_list) return;
  // From here on, drawing is in the pixels of tex_coord_rect, which the concatenated matrix
  // stretches over the unit quad.
  current_canvas_->concat(
      SkMatrix::RectToRect(gfx::RectFToSkRect(quad->tex_coord_rect), QuadVertexSkRect()));

  const float opacity = quad->shared_quad_state->opacity;
  std::optional<skia::OpacityFilterCanvas> filter_canvas;
  // The recording brings its own paints, so opacity and nearest-neighbour sampling can't come from
  // current_paint_; a wrapping canvas applies them to every draw. An opacity of 0.999 rounds to
  // 255 and needs no wrapper, while 0.99 rounds to 252 and does.
  if (std::lround(opacity * 255) < 255 || quad->nearest_neighbor)
    filter_canvas.emplace(current_canvas_, opacity, quad->nearest_neighbor);
  SkCanvas* raster_canvas = filter_canvas ? &*filter_canvas : current_canvas_;

  TRACE_EVENT0("loom", "SoftwareRenderer::DrawPictureQuad");
  // Arithmetic on subnormal floats is very slow on many processors, so they are turned off until
  // the end of this scope.
  cc::ScopedSubnormalFloatDisabler disabler;
  raster_canvas->save();
  // The order matters: the clip comes before the scale because content_rect is in scaled content
  // pixels. With a contents scale of 2 and a content origin of (256, 0), a recorded point (130, 5)
  // scales to (260, 10) and lands at (4, 10).
  raster_canvas->translate(-quad->content_rect.x(), -quad->content_rect.y());
  raster_canvas->clipRect(gfx::RectToSkRect(quad->content_rect));
  raster_canvas->scale(quad->contents_scale, quad->contents_scale);
  PictureQuadImageProvider image_provider(&quad->image_animation_map);
  quad->display_item_list->Raster(raster_canvas, &image_provider);
  raster_canvas->restore();
}

void SoftwareRenderer::DrawSolidColorQuad(const SolidColorDrawQuad* quad) {
  // The colour must be set before the alpha, since setColor replaces both. The alpha set here
  // combines the colour's own with the quad's opacity.
  current_paint_.setColor(quad->color);
  current_paint_.setAlpha(ColorAlpha(quad->color, quad->shared_quad_state->opacity));
  current_canvas_->drawRect(
      ScaleProportional(gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect)), current_paint_);
}

void SoftwareRenderer::DrawTextureQuad(const TextureDrawQuad* quad) {
  if (!IsSoftwareResource(quad->resource_id())) {
    DrawUnsupportedQuad(quad);
    return;
  }
  // The lock goes into held_locks_ and not into a local, because the draw may only be queued here
  // and read the image later. Adding to a deque leaves earlier locks where they are.
  const SkImage* image =
      held_locks_
          .emplace_back(resource_provider(), quad->resource_id(),
                        quad->premultiplied_alpha ? kPremul_SkAlphaType : kUnpremul_SkAlphaType)
          .sk_image();
  if (!image) return;

  // Texture coordinates are fractions of the image, and the visible rect then picks the matching
  // part. For a 200x100 image shown whole on a 100x100 quad of which only the left half is
  // visible, the source is the left 100x100 pixels and the destination the left half of the unit
  // quad.
  const gfx::RectF uv_rect = gfx::ScaleRect(
      gfx::BoundingRect(quad->uv_top_left, quad->uv_bottom_right), image->width(), image->height());
  const gfx::RectF visible_uv_rect = cc::MathUtil::ScaleRectProportional(
      uv_rect, gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  const SkRect source = gfx::RectFToSkRect(visible_uv_rect);
  const SkRect destination =
      ScaleProportional(gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));

  if (quad->y_flipped) current_canvas_->scale(1, -1);

  bool needs_layer = false;
  if (quad->background_color != SK_ColorTRANSPARENT && !image->isOpaque()) {
    const unsigned alpha = current_paint_.getAlpha();
    // The background and the image must fade as one. Drawn separately at partial alpha, the
    // background would show through the image, so both go at full strength into a layer that
    // carries the alpha.
    if (alpha != 255) {
      current_canvas_->saveLayerAlpha(&destination, alpha);
      current_paint_.setAlpha(255);
      needs_layer = true;
    }
    SkPaint background;
    background.setColor(quad->background_color);
    current_canvas_->drawRect(destination, background);
  }
  const SkSamplingOptions sampling(quad->nearest_neighbor ? SkFilterMode::kNearest
                                                          : SkFilterMode::kLinear);
  // The strict constraint keeps linear filtering from sampling beyond the source rect, so texels
  // next to it don't bleed into the edges.
  current_canvas_->drawImageRect(image, source, destination, sampling, &current_paint_,
                                 SkCanvas::kStrict_SrcRectConstraint);
  if (needs_layer) current_canvas_->restore();
}

void SoftwareRenderer::DrawTileQuad(const TileDrawQuad* quad) {
  // Held for the rest of the frame, as for textures. Without an image the tile draws nothing.
  const SkImage* image =
      held_locks_
          .emplace_back(resource_provider(), quad->resource_id(),
                        quad->is_premultiplied ? kPremul_SkAlphaType : kUnpremul_SkAlphaType)
          .sk_image();
  if (!image) return;

  // tex_coord_rect is already in image pixels, so unlike the texture's coordinates it isn't
  // multiplied by the image size; it is only narrowed to the visible part.
  const SkRect source = gfx::RectFToSkRect(cc::MathUtil::ScaleRectProportional(
      quad->tex_coord_rect, gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect)));
  const SkRect destination =
      ScaleProportional(gfx::RectF(quad->rect), gfx::RectF(quad->visible_rect));
  const SkSamplingOptions sampling(quad->nearest_neighbor ? SkFilterMode::kNearest
                                                          : SkFilterMode::kLinear);
  current_canvas_->drawImageRect(image, source, destination, sampling, &current_paint_,
                                 SkCanvas::kStrict_SrcRectConstraint);
}

}  // namespace loom
