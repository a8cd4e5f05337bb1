#ifndef LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_SKIA_H_
#define LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_SKIA_H_

#include <vector>

#include "loom/service/display/delegated_ink_point_renderer_base.h"
#include "loom/service/display/delegated_ink_trail_path.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {

// Draws the trail itself: builds its path once per frame, reports the area it covers (with the
// previous frame's, which the new frame draws over) and strokes it at most once per metadata.
class DelegatedInkPointRendererSkia : public DelegatedInkPointRendererBase {
 public:
  DelegatedInkPointRendererSkia();
  ~DelegatedInkPointRendererSkia() override;

  void FinalizePathForDraw() override;
  gfx::Rect GetDamageRect() override;
  int GetPathPointCountForTest() const override;

  // Strokes the trail into `canvas` when there is one, then drops the metadata.
  void DrawDelegatedInkTrail(DelegatedInkTrailCanvas* canvas);

  const DelegatedInkTrailPath& path_for_test() const { return path_; }

 private:
  std::vector<gfx::PointF> GetPointsToDraw();
  void SetDamageRect(const gfx::RectF& new_damage_rect);

  DelegatedInkTrailPath path_;
  gfx::RectF old_trail_damage_rect_;
  gfx::RectF new_trail_damage_rect_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DELEGATED_INK_POINT_RENDERER_SKIA_H_
