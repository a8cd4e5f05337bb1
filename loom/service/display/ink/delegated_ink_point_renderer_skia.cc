/*
 * Builds the trail's path, works out the area to repaint and strokes the path with Skia.
 * FinalizePathForDraw comes first in a frame: it turns the filtered and predicted points into
 * path_ and shifts the damage rectangles that GetDamageRect joins. DrawDelegatedInkTrail then
 * strokes the path and drops the metadata, so a following FinalizePathForDraw without new metadata
 * clears the trail.
 */
#include "loom/service/display/ink/delegated_ink_point_renderer_skia.h"

#include "platform/base/metrics/histogram_macros.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/skia_conversions.h"
#include "platform/skia/sk_paint.h"

namespace loom {

DelegatedInkPointRendererSkia::DelegatedInkPointRendererSkia() = default;
DelegatedInkPointRendererSkia::~DelegatedInkPointRendererSkia() = default;

std::vector<SkPoint> DelegatedInkPointRendererSkia::GetPointsToDraw() {
  std::vector<gfx::DelegatedInkPoint> points = FilterPoints();
  // Taken before prediction, so it measures the lead of the real points alone: a last point at 16
  // ms with metadata at 8 ms records 8 ms, and no points record zero.
  UMA_HISTOGRAM_TIMES(
      "Renderer.DelegatedInkTrail.LatencyImprovement.Skia.WithoutPrediction",
      points.empty() ? base::TimeDelta() : points.back().timestamp() - metadata_->timestamp());
  PredictPoints(&points);
  std::vector<SkPoint> positions;
  positions.reserve(points.size());
  for (const gfx::DelegatedInkPoint& point : points)
    positions.push_back(SkPoint::Make(point.point().x(), point.point().y()));
  return positions;
}

void DelegatedInkPointRendererSkia::SetDamageRect(const gfx::RectF& new_damage_rect) {
  // Each way out of FinalizePathForDraw gets here once. A path that skipped it would leave an
  // outdated area in the damage.
  old_trail_damage_rect_ = new_trail_damage_rect_;
  new_trail_damage_rect_ = new_damage_rect;
}

void DelegatedInkPointRendererSkia::FinalizePathForDraw() {
  path_.rewind();
  if (!metadata_) {
    // The empty area still moves the last trail into the old slot, so its pixels are repainted
    // once more.
    SetDamageRect(gfx::RectF());
    ResetPrediction();
    return;
  }
  const std::vector<SkPoint> points = GetPointsToDraw();
  TRACE_EVENT_INSTANT1("delegated_ink_trails",
                       "Filtered and predicted points for delegated ink trail",
                       TRACE_EVENT_SCOPE_THREAD, "points", static_cast<int>(points.size()));
  if (points.size() < 2) {
    SetDamageRect(gfx::RectF());
    return;
  }
  path_.moveTo(points[0]);
  // Three or four points make one quadratic or cubic curve, which need not pass through its inner
  // points. Longer trails are joined by straight lines.
  switch (points.size()) {
    case 2:
      path_.lineTo(points[1]);
      break;
    case 3:
      path_.quadTo(points[1].fX, points[1].fY, points[2].fX, points[2].fY);
      break;
    case 4:
      path_.cubicTo(points[1].fX, points[1].fY, points[2].fX, points[2].fY, points[3].fX,
                    points[3].fY);
      break;
    default:
      for (size_t i = 1; i < points.size(); ++i) path_.lineTo(points[i]);
      break;
  }
  // Tight bounds follow the curve itself, not its control points. The negative inset then grows
  // them by half the stroke width: 8 to 16 with diameter 4 becomes 6 to 18, before the cut to the
  // presentation area.
  gfx::RectF damage = gfx::SkRectToRectF(path_.computeTightBounds());
  damage.Inset(-static_cast<float>(metadata_->diameter() / 2));
  damage.Intersect(metadata_->presentation_area());
  TRACE_EVENT_INSTANT1("delegated_ink_trails", "DelegatedInkPointRendererSkia::FinalizePathForDraw",
                       TRACE_EVENT_SCOPE_THREAD, "damage_rect", damage.ToString());
  SetDamageRect(damage);
}

gfx::Rect DelegatedInkPointRendererSkia::GetDamageRect() {
  if (old_trail_damage_rect_.IsEmpty() && new_trail_damage_rect_.IsEmpty()) return gfx::Rect();
  // Rounding outwards keeps partly covered edge pixels in the repaint.
  return gfx::ToEnclosingRect(gfx::UnionRects(old_trail_damage_rect_, new_trail_damage_rect_));
}

int DelegatedInkPointRendererSkia::GetPathPointCountForTest() const { return path_.countPoints(); }

void DelegatedInkPointRendererSkia::DrawDelegatedInkTrail(SkCanvas* canvas) {
  TRACE_EVENT1("loom", "DelegatedInkPointRendererSkia::DrawDelegatedInkTrail", "points",
               path_.countPoints());
  if (!metadata_) return;
  // A null canvas leaves the path as it is until the next FinalizePathForDraw rewinds it.
  if (canvas && !path_.isEmpty()) {
    canvas->save();
    canvas->clipRect(gfx::RectFToSkRect(metadata_->presentation_area()), SkClipOp::kIntersect,
                     /*anti_alias=*/false);
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setBlendMode(SkBlendMode::kSrcOver);
    paint.setColor(metadata_->color());
    paint.setStrokeCap(SkPaint::kRound_Cap);
    paint.setStrokeJoin(SkPaint::kRound_Join);
    paint.setStrokeWidth(static_cast<float>(metadata_->diameter()));
    paint.setStyle(SkPaint::kStroke_Style);
    canvas->drawPath(path_, paint);
    canvas->restore();
    path_.rewind();
  }
  metadata_.reset();
}

}  // namespace loom
