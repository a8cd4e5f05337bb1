// The passes put on top of the aggregated frame: display transform, colour conversion and root
// readback. Each becomes the new root pass and draws the previous root through one quad.

#include <utility>

#include "loom/service/display/aggregation/surface_aggregator.h"
#include "platform/base/check.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {

// Wraps the current last pass of dest_pass_list_ in a new pass appended behind it, so the last
// entry is at all times the root. The three Add methods decide whether a pass is needed and with
// what damage, transform and blending, then share AddRenderPassHelper to build it. Each one wraps
// whatever is last when it runs, so the order of calls sets the nesting. Pass ids and the
// last_frame_had flags live in the aggregator between frames, which lets a method notice that its
// pass has appeared or gone and damage the full output.
void SurfaceAggregator::AddRenderPassHelper(
    AggregatedRenderPassId render_pass_id, const gfx::Rect& output_rect,
    const gfx::Rect& damage_rect, gfx::ContentColorUsage content_color_usage,
    bool has_transparent_background, bool is_color_conversion_pass,
    const gfx::Transform& quad_state_to_target_transform, bool quad_state_contents_opaque,
    SkBlendMode quad_state_blend_mode, AggregatedRenderPassId quad_pass_id) {
  // Must be read before the push below, after which back() is the new pass. It stays in the old
  // root's own coordinates and can differ from output_rect: under a quarter turn a 1080x1920 root
  // is drawn into a 1920x1080 output, with the quad state's transform bridging the two.
  const gfx::Rect drawn_rect = dest_pass_list_->back()->output_rect;
  auto pass = std::make_unique<AggregatedRenderPass>(1, 1);
  pass->SetAll(render_pass_id, output_rect, damage_rect, gfx::Transform(), cc::FilterOperations(),
               cc::FilterOperations(), gfx::RRectF(), content_color_usage,
               has_transparent_background, /*cache_render_pass=*/false,
               /*has_damage_from_contributing_content=*/false, /*generate_mipmap=*/false);
  pass->is_color_conversion_pass = is_color_conversion_pass;
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(quad_state_to_target_transform, drawn_rect, drawn_rect, gfx::MaskFilterInfo(),
                std::nullopt, quad_state_contents_opaque, /*opacity=*/1.f, quad_state_blend_mode,
                /*sorting_context_id=*/0);
  auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  quad->SetNew(state, drawn_rect, drawn_rect, quad_pass_id, ResourceId(), gfx::RectF(), gfx::Size(),
               gfx::Vector2dF(), gfx::PointF(), gfx::RectF(drawn_rect),
               /*force_anti_aliasing_off=*/false, /*backdrop_filter_quality=*/1.f);
  dest_pass_list_->push_back(std::move(pass));
}

// Does nothing on an empty list. Otherwise the old root keeps its untransformed geometry, and the
// rotation or flip is applied once, by the quad that draws it.
void SurfaceAggregator::AddDisplayTransformPass() {
  if (dest_pass_list_->empty()) return;
  const AggregatedRenderPass& root_pass = *dest_pass_list_->back();
  // The id is generated once and then reused, so the pass keeps its identity from frame to frame.
  if (display_transform_render_pass_id_.is_null())
    display_transform_render_pass_id_ = render_pass_id_generator_.GenerateNextId();

  // A single state that is not opaque makes the whole quad count as not opaque.
  bool are_contents_opaque = true;
  for (const SharedQuadState* state : root_pass.shared_quad_state_list)
    are_contents_opaque &= state->are_contents_opaque;

  // Output and damage are both mapped into the transformed space, so partial damage stays partial
  // and lands where the turned content is drawn.
  AddRenderPassHelper(display_transform_render_pass_id_,
                      cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(
                          root_surface_transform_, root_pass.output_rect),
                      cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(
                          root_surface_transform_, root_pass.damage_rect),
                      root_pass.content_color_usage, root_pass.has_transparent_background,
                      /*is_color_conversion_pass=*/false, root_surface_transform_,
                      are_contents_opaque, SkBlendMode::kSrcOver, root_pass.id);
}

void SurfaceAggregator::AddColorConversionPass() {
  AggregatedRenderPass& root_pass = *dest_pass_list_->back();
  const gfx::Rect output_rect = root_pass.output_rect;
  const bool needs_conversion =
      !display_color_spaces_
           .GetOutputColorSpace(root_pass.content_color_usage, root_pass.has_transparent_background)
           .IsSuitableForBlending();
  // Adding or dropping the pass changes every pixel of the frame.
  if (needs_conversion != last_frame_had_color_conversion_pass_)
    root_pass.damage_rect = output_rect;
  // Stored before the early return, so a frame that drops the pass is remembered and the next one
  // is not fully damaged again.
  last_frame_had_color_conversion_pass_ = needs_conversion;
  if (!needs_conversion) return;

  // The copy of the root pass never takes the client's transform for it.
  DCHECK(root_pass.transform_to_root_target == gfx::Transform());
  if (color_conversion_render_pass_id_.is_null())
    color_conversion_render_pass_id_ = render_pass_id_generator_.GenerateNextId();
  // The damage widened above is passed on to the new root. kSrc overwrites the destination, alpha
  // included, so nothing is blended in an output colour space that may not suit blending.
  AddRenderPassHelper(color_conversion_render_pass_id_, output_rect, root_pass.damage_rect,
                      root_content_color_usage_, root_pass.has_transparent_background,
                      /*is_color_conversion_pass=*/true, gfx::Transform(),
                      /*quad_state_contents_opaque=*/false, SkBlendMode::kSrc, root_pass.id);
}

void SurfaceAggregator::AddRootReadbackPass() {
  if (extra_pass_for_readback_option_ == ExtraPassForReadbackOption::kNone) return;
  AggregatedRenderPass& root_pass = *dest_pass_list_->back();
  const gfx::Rect output_rect = root_pass.output_rect;
  DCHECK(root_pass.transform_to_root_target == gfx::Transform());

  bool add = extra_pass_for_readback_option_ == ExtraPassForReadbackOption::kAlwaysAddPass;
  // kAlwaysAddPass skips this scan. Otherwise the pass is added only if the root directly draws a
  // pass with backdrop filters; a filter on a pass nested deeper does not count.
  if (!add) {
    base::flat_set<AggregatedRenderPassId> drawn_ids;
    for (const DrawQuad* quad : root_pass.quad_list) {
      if (quad->material == DrawQuad::Material::kAggregatedRenderPass)
        drawn_ids.insert(AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
    }
    for (const std::unique_ptr<AggregatedRenderPass>& pass : *dest_pass_list_) {
      if (drawn_ids.contains(pass->id) && !pass->backdrop_filters.IsEmpty()) {
        add = true;
        break;
      }
    }
  }
  // Adding or dropping the pass changes every pixel of the frame.
  if (add != last_frame_had_readback_pass_) root_pass.damage_rect = output_rect;
  last_frame_had_readback_pass_ = add;
  if (!add) return;

  // Saved before the old root is forced to transparent, because the new root must report the
  // original value.
  const bool has_transparent_background = root_pass.has_transparent_background;
  root_pass.has_transparent_background = true;
  if (readback_render_pass_id_.is_null())
    readback_render_pass_id_ = render_pass_id_generator_.GenerateNextId();
  AddRenderPassHelper(readback_render_pass_id_, output_rect, root_pass.damage_rect,
                      root_content_color_usage_, has_transparent_background,
                      /*is_color_conversion_pass=*/false, gfx::Transform(),
                      /*quad_state_contents_opaque=*/false, SkBlendMode::kSrcOver, root_pass.id);
}

}  // namespace loom
