#ifndef LOOM_SERVICE_DISPLAY_DAMAGE_OPAQUE_COVER_H_
#define LOOM_SERVICE_DISPLAY_DAMAGE_OPAQUE_COVER_H_

#include <functional>
#include <optional>

#include "platform/cc/base/region.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/skia/sk_matrix.h"
#include "platform/skia/sk_rect.h"

namespace loom {

class DrawQuad;

// Whether `quad` paints its colour whatever lies below it, wherever it covers a pixel fully.
bool PaintsOpaque(const DrawQuad& quad);

// The pixels of `target` wholly inside `rect` as `matrix` maps it, and within `clip` if any;
// empty unless the mapped rect stays a rectangle. A pixel wholly inside is painted over fully
// with or without anti-aliasing.
gfx::Rect PixelsWhollyInside(const SkMatrix& matrix, const SkRect& rect, const gfx::Rect& target,
                             const std::optional<gfx::Rect>& clip);

// Pixels of `target` that quads of `pass` paint opaque whatever lies below them, as far as a
// bounded number of large rectangles shows, so that a clear of the pass may skip them; none
// when `reads_backdrop` says a pass the pass draws reads the pixels below it. `covered` gives
// the pixels of `target` that a quad which paints opaque covers fully as it is drawn.
cc::Region OpaqueCover(const AggregatedRenderPass& pass, const gfx::Rect& target,
                       const std::function<bool(AggregatedRenderPassId)>& reads_backdrop,
                       const std::function<gfx::Rect(const DrawQuad&)>& covered);

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DAMAGE_OPAQUE_COVER_H_
