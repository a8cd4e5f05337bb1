#ifndef LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_POINT_RENDERER_SKIA_H_
#define LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_POINT_RENDERER_SKIA_H_

#include <vector>

#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_point.h"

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
  void DrawDelegatedInkTrail(SkCanvas* canvas);

  const SkPath& path_for_test() const { return path_; }

 private:
  std::vector<SkPoint> GetPointsToDraw();
  void SetDamageRect(const gfx::RectF& new_damage_rect);

  SkPath path_;
  gfx::RectF old_trail_damage_rect_;
  gfx::RectF new_trail_damage_rect_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_POINT_RENDERER_SKIA_H_
