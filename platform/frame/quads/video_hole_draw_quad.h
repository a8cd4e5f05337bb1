/*
 * Declares a quad that carries no pixels or resource ids of its own, just the token of an overlay
 * plane. It is filled through SetNew or SetAll and read back from a generic DrawQuad through
 * MaterialCast.
 */
#ifndef PLATFORM_FRAME_QUADS_VIDEO_HOLE_DRAW_QUAD_H_
#define PLATFORM_FRAME_QUADS_VIDEO_HOLE_DRAW_QUAD_H_

#include "platform/base/platform_export.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/quads/draw_quad.h"

namespace loom {

// A hole through which an overlay plane, named by `overlay_plane_id`, shows video that the
// compositor never sees.
class LOOM_PLATFORM_EXPORT VideoHoleDrawQuad final : public DrawQuad {
 public:
  // MaterialCast recognises the quad by this value, which the constructor and SetAll both store.
  static constexpr Material kMaterial = Material::kVideoHole;

  VideoHoleDrawQuad() : DrawQuad(kMaterial) {}

  void SetNew(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, const base::UnguessableToken& overlay_plane_id);
  void SetAll(const SharedQuadState* shared_quad_state, const gfx::Rect& rect,
              const gfx::Rect& visible_rect, bool needs_blending,
              const base::UnguessableToken& overlay_plane_id);

  static const VideoHoleDrawQuad* MaterialCast(const DrawQuad* quad);

  // Holds a default-constructed token until SetNew or SetAll assigns one.
  base::UnguessableToken overlay_plane_id;

 private:
  void ExtendValue(base::trace_event::TracedValue* value) const override;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_VIDEO_HOLE_DRAW_QUAD_H_
