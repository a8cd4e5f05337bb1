// The coordinate, scissor, damage and size arithmetic of the renderer base.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"
#include "loom/service/display/output/output_surface.h"
#include "loom/service/display/renderer/direct_renderer.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/base/time/time.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/transform_util.h"

namespace loom {
namespace {

constexpr int kNotRepresentable = std::numeric_limits<int>::max();
// Radii this small count as no rounding.
constexpr float kTrivialRadius = 1.0f / (1 << 20);
// An output that may be larger than its viewport shrinks to it once the viewport has kept its
// size this long.
constexpr base::TimeDelta kSurfaceShrinkDelay = base::Microseconds(999999);

// `area` as a percentage of `viewport_area`.
int Percentage(std::optional<int> area, int viewport_area) {
  // A missing area, which is how an overflowing one arrives here, and an empty viewport both give
  // the largest int, far outside the usual 0 to 100.
  if (!area || viewport_area == 0) return kNotRepresentable;
  // The product is formed in 64 bits, since an area near the int limit times 100 would not fit in
  // 32. The division drops the fraction: 25 of 10000 pixels gives 0, and 2475 gives 24.
  return base::saturated_cast<int>(static_cast<int64_t>(*area) * 100 / viewport_area);
}

// `value` rounded up to a multiple of `step`, saturating.
int RoundUp(int value, int step) {
  // Adding step - 1 before the division lifts anything but an exact multiple to the next one: 65
  // with step 64 becomes 128 / 64 * 64 = 128, while 64 stays 64. The 64-bit sum lets a value near
  // the int limit round past it and be saturated afterwards.
  const int64_t rounded = (static_cast<int64_t>(value) + step - 1) / step * step;
  return base::saturated_cast<int>(rounded);
}

// Turns a negligible radius into exactly 0, so that the corner rect built from it in
// ShouldApplyRoundedCorner is empty and meets no quad.
float NonTrivialRadius(float radius) { return radius > kTrivialRadius ? radius : 0.0f; }

}  // namespace

// Sets the frame's two matrices and remembers the draw rect, viewport rect and surface size.
// MoveFromDrawToWindowSpace and DeviceViewportRectInDrawSpace work from these remembered values,
// so this has to run for a target before either is used for it, and again when the target or its
// flip changes.
void DirectRenderer::InitializeViewport(DrawingFrame* frame, const gfx::Rect& draw_rect,
                                        const gfx::Rect& viewport_rect,
                                        const gfx::Size& surface_size) {
  int window_y = viewport_rect.y();
  const int window_height = std::max(viewport_rect.height(), 0);
  if (FlippedFramebuffer()) {
    // Bottom and top trade places here compared with the other branch, which turns the y axis over
    // in the projection. The window offset below has to be turned over with it.
    frame->projection_matrix = gfx::OrthoProjectionMatrix(draw_rect.x(), draw_rect.right(),
                                                          draw_rect.bottom(), draw_rect.y());
    // In a flipped framebuffer y counts from the opposite edge, so the offset becomes what is left
    // beyond the rect: a viewport at y 10, 20 high, on a surface 100 high starts at 100 - 10 - 20
    // = 70.
    window_y = base::ClampSub(base::ClampSub(surface_size.height(), viewport_rect.y()),
                              viewport_rect.height());
  } else {
    frame->projection_matrix = gfx::OrthoProjectionMatrix(draw_rect.x(), draw_rect.right(),
                                                          draw_rect.y(), draw_rect.bottom());
  }
  frame->window_matrix =
      gfx::WindowMatrix(viewport_rect.x(), window_y, viewport_rect.width(), window_height);
  current_draw_rect_ = draw_rect;
  current_viewport_rect_ = viewport_rect;
  current_surface_size_ = surface_size;
  current_window_space_viewport_ =
      gfx::Rect(viewport_rect.x(), window_y, viewport_rect.width(), window_height);
}

// Only shifts and, where needed, flips the rect; it never scales, so it relies on the draw rect
// and the viewport rect having the same size. With a draw rect at (10, 20) and a viewport at the
// origin, a rect at (15, 25) lands at (5, 5).
gfx::Rect DirectRenderer::MoveFromDrawToWindowSpace(const gfx::Rect& draw_rect) const {
  gfx::Rect window_rect = draw_rect;
  window_rect -= current_draw_rect_.OffsetFromOrigin();
  window_rect += current_viewport_rect_.OffsetFromOrigin();
  if (FlippedFramebuffer()) {
    // The far edge becomes the near one: y 10 and height 30 on a surface 100 high give 100 - (10 +
    // 30) = 60. The clamped arithmetic keeps extreme rects from overflowing.
    window_rect.set_y(base::ClampSub(current_surface_size_.height(),
                                     base::ClampAdd(window_rect.y(), window_rect.height())));
  }
  return window_rect;
}

// Runs the shift of MoveFromDrawToWindowSpace backwards on the whole device viewport, without the
// flip.
gfx::Rect DirectRenderer::DeviceViewportRectInDrawSpace() const {
  gfx::Rect device_viewport_rect(current_frame_.device_viewport_size);
  device_viewport_rect -= current_viewport_rect_.OffsetFromOrigin();
  device_viewport_rect += current_draw_rect_.OffsetFromOrigin();
  return device_viewport_rect;
}

gfx::Rect DirectRenderer::OutputSurfaceRectInDrawSpace() const {
  if (IsRootPass(current_frame_.current_render_pass)) return DeviceViewportRectInDrawSpace();
  return current_frame_.current_render_pass->output_rect;
}

void DirectRenderer::SetScissorTestRectInDrawSpace(const gfx::Rect& draw_space_rect) {
  SetScissorTestRect(MoveFromDrawToWindowSpace(draw_space_rect));
}

// The render pass scissor, when in use, is narrowed by the quad's clip rect. An empty intersection
// is still set as the scissor rather than treated as no scissor, which would let the quad draw
// everywhere.
void DirectRenderer::SetScissorStateForQuad(const DrawQuad& quad,
                                            const gfx::Rect& render_pass_scissor,
                                            bool use_render_pass_scissor) {
  const std::optional<gfx::Rect>& clip_rect = quad.shared_quad_state->clip_rect;
  if (use_render_pass_scissor) {
    gfx::Rect scissor = render_pass_scissor;
    if (clip_rect) scissor.Intersect(*clip_rect);
    SetScissorTestRectInDrawSpace(scissor);
    return;
  }
  if (clip_rect) {
    SetScissorTestRectInDrawSpace(*clip_rect);
  } else {
    // The scissor test is state that outlasts a quad, so it has to be switched off here or the
    // previous quad's rect would still cut this one.
    EnsureScissorTestDisabled();
  }
}

bool DirectRenderer::ShouldSkipQuad(const DrawQuad& quad,
                                    const gfx::Rect& render_pass_scissor) const {
  if (render_pass_scissor.IsEmpty()) return true;
  // The mapped rect encloses the transformed quad, rounded outwards, so a quad that covers only
  // part of a pixel is not skipped. The clip rect and the pass scissor are applied to it in target
  // space.
  gfx::Rect target_rect = cc::MathUtil::MapEnclosingClippedRect(
      quad.shared_quad_state->quad_to_target_transform, quad.visible_rect);
  if (quad.shared_quad_state->clip_rect) target_rect.Intersect(*quad.shared_quad_state->clip_rect);
  target_rect.Intersect(render_pass_scissor);
  return target_rect.IsEmpty();
}

// Gives the part of a pass that has to be redrawn. For a pass other than the root that is its own
// damage plus the framebuffer's, mapped back into the pass. For the root it is the root damage
// plus the framebuffer's, grown over backdrop-filtered passes it touches, with the sizes reported
// as percentages of the viewport.
gfx::Rect DirectRenderer::ComputeScissorRectForRenderPass(
    const AggregatedRenderPass* render_pass) const {
  const gfx::Rect& root_damage_rect = current_frame_.root_damage_rect;
  const gfx::Rect framebuffer_damage = output_surface_->GetCurrentFramebufferDamage();

  if (!IsRootPass(render_pass)) {
    // Damage that reached the root from elsewhere (an overlay) is not in the pass's own terms.
    if (!current_frame_.root_render_pass->damage_rect.Contains(root_damage_rect)) {
      // With no way to tell which part of this pass the outside damage touches, the whole output
      // is redrawn.
      return render_pass->output_rect;
    }
    gfx::Rect damage = render_pass->damage_rect;
    gfx::Transform inverse;
    // Framebuffer damage is in root space, so it needs the inverse of the pass's transform. A
    // transform that has none, such as a scale to zero, adds nothing here.
    if (!framebuffer_damage.IsEmpty() &&
        render_pass->transform_to_root_target.GetInverse(&inverse)) {
      damage.Union(cc::MathUtil::MapEnclosingClippedRect(inverse, framebuffer_damage));
    }
    return damage;
  }

  const std::optional<int> viewport_area = current_frame_.device_viewport_size.GetCheckedArea();
  const std::optional<int> root_area = root_damage_rect.size().GetCheckedArea();
  if (!viewport_area || !root_area) return root_damage_rect;

  base::UmaHistogramPercentage(
      "Compositing.DirectRenderer.PartialSwap.FrameBufferDamage",
      Percentage(framebuffer_damage.size().GetCheckedArea(), *viewport_area));
  base::UmaHistogramPercentage("Compositing.DirectRenderer.PartialSwap.RootDamage",
                               Percentage(root_area, *viewport_area));

  gfx::Rect damage = root_damage_rect;
  damage.Union(framebuffer_damage);
  // A backdrop filter such as a blur spreads pixels, so a change under part of its output can
  // alter the rest. Touching the output therefore adds all of it: damage (45, 45, 5, 5) meeting an
  // output of (40, 40, 50, 50) grows to that whole rect.
  if (!backdrop_filter_output_rects_.empty() && !damage.IsEmpty()) {
    for (const DrawQuad* quad : current_frame_.root_render_pass->quad_list) {
      if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
      auto it = backdrop_filter_output_rects_.find(
          AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      if (it != backdrop_filter_output_rects_.end() && it->second.Intersects(damage)) {
        damage.Union(it->second);
      }
    }
  }

  const std::optional<int> final_area = damage.size().GetCheckedArea();
  base::UmaHistogramPercentage("Compositing.DirectRenderer.PartialSwap.TotalDamage",
                               Percentage(final_area, *viewport_area));
  // The share added on top of the root damage: a total of 2500 pixels less 25 of root damage is
  // 2475, or 24 percent of a 100 x 100 viewport. A total area that overflows is passed on as
  // missing rather than subtracted from.
  base::UmaHistogramPercentage(
      "Compositing.DirectRenderer.PartialSwap.ExtraDamage",
      Percentage(final_area ? std::optional<int>(*final_area - *root_area) : std::nullopt,
                 *viewport_area));
  return damage;
}

// Picks the size to reshape the output to, which may exceed the viewport while a window is being
// resized. The exact size is used when the output already has it, when the output cannot be larger
// than its viewport, or when exact sizes are asked for.
gfx::Size DirectRenderer::CalculateSizeForOutputSurface(const gfx::Size& requested_viewport_size) {
  if (requested_viewport_size == reshape_surface_size_ ||
      !output_surface_->capabilities().supports_surface_size_rounding ||
      settings_->keep_exact_texture_sizes) {
    device_viewport_size_ = requested_viewport_size;
    return requested_viewport_size;
  }
  const base::TimeTicks now = base::TimeTicks::Now();
  // Here device_viewport_size_ still holds the size requested by the previous call, which is why
  // it is updated only at the end. The slack goes once the same size has been asked for longer
  // than the delay.
  if (requested_viewport_size == device_viewport_size_ &&
      now - last_viewport_resize_time_ > kSurfaceShrinkDelay) {
    return requested_viewport_size;
  }

  // Growing keeps slack so that a window being resized does not reshape every frame.
  auto grown = [](int current, int requested) {
    // Each axis keeps its current length if that suffices, so shrinking a window does not reshape
    // at once: 600 x 500 on a 512 x 512 output changes the width alone.
    if (current >= requested) return current;
    // Adding 255 before rounding leaves at least 255 pixels of slack short of the int limit: 100
    // becomes 355 and then 512, and 600 becomes 855 and then 1024.
    return RoundUp(base::ClampAdd(requested, 255), 256);
  };
  const int width = grown(reshape_surface_size_.width(), requested_viewport_size.width());
  const int height = grown(reshape_surface_size_.height(), requested_viewport_size.height());
  if (requested_viewport_size != device_viewport_size_) {
    // The clock restarts only when the requested size changes; restarting it on each frame would
    // keep the output from ever shrinking.
    last_viewport_resize_time_ = now;
    device_viewport_size_ = requested_viewport_size;
  }
  return gfx::Size(std::max(width, 0), std::max(height, 0));
}

// Rounds each side up to a multiple of 64, so passes that differ slightly in size ask for the same
// texture size: 65 x 1 gives 128 x 64. An empty side stays 0.
gfx::Size DirectRenderer::CalculateTextureSizeForRenderPass(
    const AggregatedRenderPass* render_pass) const {
  int width = render_pass->output_rect.width();
  int height = render_pass->output_rect.height();
  if (!settings_->keep_exact_texture_sizes) {
    if (width > 0) width = RoundUp(width, 64);
    if (height > 0) height = RoundUp(height, 64);
  }
  return gfx::Size(std::max(width, 0), std::max(height, 0));
}

// One side over the limit is enough; a side exactly at it still passes.
bool DirectRenderer::IsRenderPassTooLarge(const AggregatedRenderPass* render_pass) {
  return render_pass->output_rect.width() > kMaxRenderPassTextureDimension ||
         render_pass->output_rect.height() > kMaxRenderPassTextureDimension;
}

// Says whether a quad reaches one of the squares or rectangles in which its bounds are curved.
// Elsewhere the rounded bounds do not differ from a plain rect, so the rounding can be left out
// for the quad.
bool DirectRenderer::ShouldApplyRoundedCorner(const DrawQuad* quad) const {
  const gfx::RRectF& bounds = quad->shared_quad_state->mask_filter_info.rounded_corner_bounds();
  const gfx::RRectF::Type type = bounds.GetType();
  if (type == gfx::RRectF::Type::kEmpty || type == gfx::RRectF::Type::kRect) return false;

  const gfx::RectF target_quad = cc::MathUtil::MapClippedRect(
      quad->shared_quad_state->quad_to_target_transform, gfx::RectF(quad->visible_rect));
  const gfx::RectF& rect = bounds.rect();
  const gfx::RRectF::Corner corners[] = {
      gfx::RRectF::Corner::kUpperLeft, gfx::RRectF::Corner::kUpperRight,
      gfx::RRectF::Corner::kLowerRight, gfx::RRectF::Corner::kLowerLeft};
  for (gfx::RRectF::Corner corner : corners) {
    const gfx::Vector2dF radii = bounds.GetCornerRadii(corner);
    const float rx = NonTrivialRadius(radii.x());
    const float ry = NonTrivialRadius(radii.y());
    const bool right =
        corner == gfx::RRectF::Corner::kUpperRight || corner == gfx::RRectF::Corner::kLowerRight;
    const bool bottom =
        corner == gfx::RRectF::Corner::kLowerRight || corner == gfx::RRectF::Corner::kLowerLeft;
    // The box that holds one corner's curve, placed inward from that corner. For bounds of 100 x
    // 100 with radius 10 the lower right box is (90, 90, 10, 10): a quad at (95, 95) meets it, one
    // covering 40 to 50 meets none.
    const gfx::RectF corner_rect(right ? rect.right() - rx : rect.x(),
                                 bottom ? rect.bottom() - ry : rect.y(), rx, ry);
    if (corner_rect.Intersects(target_quad)) return true;
  }
  return false;
}

gfx::ColorSpace DirectRenderer::RootRenderPassColorSpace() const {
  const AggregatedRenderPass* root = current_frame_.root_render_pass;
  return current_frame_.display_color_spaces.GetOutputColorSpace(root->content_color_usage,
                                                                 root->has_transparent_background);
}

gfx::ColorSpace DirectRenderer::CurrentRenderPassColorSpace() const {
  const AggregatedRenderPass* pass = current_frame_.current_render_pass;
  // The root goes to the display and takes its output color space; other passes are intermediate
  // and take the compositing one.
  if (IsRootPass(pass)) return RootRenderPassColorSpace();
  return current_frame_.display_color_spaces.GetCompositingColorSpace(
      pass->has_transparent_background, pass->content_color_usage);
}

gfx::RectF DirectRenderer::QuadVertexRect() { return gfx::RectF(-0.5f, -0.5f, 1.0f, 1.0f); }

void DirectRenderer::QuadRectTransform(gfx::Transform* quad_rect_transform,
                                       const gfx::Transform& quad_transform,
                                       const gfx::RectF& quad_rect) {
  *quad_rect_transform = quad_transform;
  // Later calls act on the points first, so the unit square centered on the origin is scaled to
  // the rect's size, moved to the rect's center and only then put through the quad's transform.
  // Swapping the two calls would scale the offset as well.
  quad_rect_transform->Translate(quad_rect.x() + quad_rect.width() * 0.5f,
                                 quad_rect.y() + quad_rect.height() * 0.5f);
  quad_rect_transform->Scale(quad_rect.width(), quad_rect.height());
}

// Joins the framebuffer's damage with the area the previous frame's overlays covered; without an
// overlay processor the framebuffer's damage stands alone.
gfx::Rect DirectRenderer::GetTargetDamageBoundingRect() const {
  gfx::Rect bounding_rect = output_surface_->GetCurrentFramebufferDamage();
  if (overlay_processor_) {
    bounding_rect.Union(overlay_processor_->GetPreviousFrameOverlaysBoundingRect());
  }
  return bounding_rect;
}

// Without an ink renderer the result is an empty rect, which adds nothing when joined with other
// damage.
gfx::Rect DirectRenderer::GetDelegatedInkTrailDamageRect() {
  if (DelegatedInkPointRendererBase* ink_renderer = GetDelegatedInkPointRenderer(false)) {
    return ink_renderer->GetDamageRect();
  }
  return gfx::Rect();
}

}  // namespace loom
