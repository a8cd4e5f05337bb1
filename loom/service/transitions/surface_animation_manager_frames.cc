/*
 * Builds the frame shown in place of a surface's active frame while a transition runs. One path
 * copies the active frame's passes, lifts the shared elements out and redraws them, with the old
 * and new root, in an extra root pass appended last. The other path keeps the passes and swaps
 * placeholder quads for live passes or saved pictures. Both copy passes through a filter that
 * returns true for a quad that must stay out of the copy, and both store the result as the
 * surface's interpolated frame.
 */
#include <algorithm>
#include <utility>

#include "loom/service/surfaces/surface.h"
#include "loom/service/transitions/surface_animation_manager.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/frame/quads/shared_element_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/transition_utils.h"
#include "platform/gfx/geometry/size_conversions.h"

namespace loom {

namespace {

using Effect = CompositorFrameTransitionDirective::Effect;

SharedQuadState* AppendPlainState(CompositorRenderPass& pass, const gfx::Transform& transform,
                                  const gfx::Rect& rect, float opacity, SkBlendMode blend_mode) {
  SharedQuadState* state = pass.CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/false, opacity, blend_mode, /*sorting_context_id=*/0);
  return state;
}

// Stretches the whole texture over `rect`. The quad names the resource by id alone, so the caller
// must also put the resource in the frame's resource_list.
void AppendTextureQuad(CompositorRenderPass& pass, const SharedQuadState* state,
                       const gfx::Rect& rect, const gfx::Rect& visible_rect, bool needs_blending,
                       const TransferableResource& resource) {
  static constexpr float kOpaqueCorners[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  auto* quad = pass.CreateAndAppendDrawQuad<TextureDrawQuad>();
  quad->SetNew(state, rect, visible_rect, needs_blending, resource.id, /*premultiplied_alpha=*/true,
               gfx::PointF(0, 0), gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpaqueCorners,
               /*y_flipped=*/!resource.is_software, /*nearest_neighbor=*/true,
               /*secure_output_only=*/false, gfx::ProtectedVideoType::kClear);
}

// A quad that draws all of pass `render_pass_id` over `rect`, unmasked and unfiltered.
void AppendPlainPassQuad(CompositorRenderPass& pass, const SharedQuadState* state,
                         const gfx::Rect& rect, CompositorRenderPassId render_pass_id,
                         const gfx::Size& texture_size, bool force_anti_aliasing_off,
                         float backdrop_filter_quality) {
  // Measured in the pass's pixels from (0, 0), not from the output rect's origin: a 20 x 10 pass
  // gives (0, 0, 20, 10).
  const gfx::RectF tex_coord_rect(0, 0, std::max(0, texture_size.width()),
                                  std::max(0, texture_size.height()));
  auto* quad = pass.CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>();
  quad->SetNew(state, rect, rect, render_pass_id, ResourceId(), gfx::RectF(), gfx::Size(),
               gfx::Vector2dF(), gfx::PointF(), tex_coord_rect, force_anti_aliasing_off,
               backdrop_filter_quality);
}

bool OldRootOnTop(Effect effect) {
  return effect == Effect::kExplode || effect == Effect::kFade || effect == Effect::kRevealDown ||
         effect == Effect::kRevealLeft || effect == Effect::kRevealRight ||
         effect == Effect::kRevealUp;
}

// `from` must not be empty, or the division yields infinite or NaN factors. Scaling 40 x 40 to 20
// x 10 gives 0.5 and 0.25.
gfx::Transform ScaleTo(const gfx::Size& size, const gfx::Size& from) {
  return gfx::Transform::MakeScale(static_cast<float>(size.width()) / from.width(),
                                   static_cast<float>(size.height()) / from.height());
}

}  // namespace

SurfaceAnimationManager::RenderPassDrawData::RenderPassDrawData() = default;
SurfaceAnimationManager::RenderPassDrawData::RenderPassDrawData(RenderPassDrawData&&) = default;
SurfaceAnimationManager::RenderPassDrawData& SurfaceAnimationManager::RenderPassDrawData::operator=(
    RenderPassDrawData&&) = default;
SurfaceAnimationManager::RenderPassDrawData::~RenderPassDrawData() = default;

// Starts from the active frame and not from the previous interpolated one, so content the client
// submits during the animation appears in the live parts.
void SurfaceAnimationManager::InterpolateFrame(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Returning before the CHECK means the last frame needs neither the saved pictures nor the
  // directives.
  if (state_ == State::kLastFrame) {
    surface->ResetInterpolatedFrame();
    return;
  }
  CHECK(imported_frame_ && current_save_directive_ && current_animate_directive_);

  const CompositorFrame& active_frame = surface->GetActiveFrame();
  CompositorFrame interpolated_frame;
  interpolated_frame.metadata = active_frame.metadata.Clone();
  // The copied quads keep their resource ids, so the active frame's resources must come along. The
  // elements' pictures are added later, in AppendSharedElement.
  interpolated_frame.resource_list = active_frame.resource_list;
  interpolated_frame.resource_list.push_back(imported_frame_->root_resource.resource);

  const CompositorRenderPass& root_pass = *active_frame.render_pass_list.back();
  std::unique_ptr<CompositorRenderPass> animation_pass =
      CreateAnimationCompositorRenderPass(root_pass.output_rect);
  // Must run before AppendRootQuads: quads appended first are in front, and the elements belong
  // above both roots. It also gives the animation pass its final id.
  CopyAndInterpolateSharedElements(active_frame.render_pass_list, animation_pass.get(),
                                   interpolated_frame);
  AppendRootQuads(root_pass, animation_pass.get());
  interpolated_frame.render_pass_list.push_back(std::move(animation_pass));
  surface->SetInterpolatedFrame(std::move(interpolated_frame));
}

std::unique_ptr<CompositorRenderPass> SurfaceAnimationManager::CreateAnimationCompositorRenderPass(
    const gfx::Rect& output_rect) const {
  // An element adds at most one quad to this pass, and the two roots add one each.
  const size_t capacity = imported_frame_->element_resources.size() + 2;
  auto pass = CompositorRenderPass::Create(capacity, capacity);
  // Id 1 is provisional, as a client pass may use it. CopyAndInterpolateSharedElements replaces it
  // once it knows the largest id.
  pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), output_rect, output_rect,
               gfx::Transform());
  return pass;
}

// Both roots fill the present root pass's output rect, so a saved picture of another size is
// stretched. The new root is drawn through its copy in the interpolated frame, which keeps the id
// of `root_pass`.
void SurfaceAnimationManager::AppendRootQuads(const CompositorRenderPass& root_pass,
                                              CompositorRenderPass* animation_pass) const {
  const gfx::Rect& rect = root_pass.output_rect;
  auto append_old = [&] {
    const SharedQuadState* state =
        AppendPlainState(*animation_pass, root_animation_.old_transform.Apply(), rect,
                         root_animation_.old_opacity, SkBlendMode::kSrcOver);
    AppendTextureQuad(*animation_pass, state, rect, rect, /*needs_blending=*/true,
                      imported_frame_->root_resource.resource);
  };
  auto append_new = [&] {
    const SharedQuadState* state =
        AppendPlainState(*animation_pass, root_animation_.new_transform.Apply(), rect,
                         root_animation_.new_opacity, SkBlendMode::kSrcOver);
    AppendPlainPassQuad(*animation_pass, state, rect, root_pass.id, rect.size(),
                        /*force_anti_aliasing_off=*/false, /*backdrop_filter_quality=*/1.0f);
  };
  // The first quad is the front-most.
  if (OldRootOnTop(current_save_directive_->effect())) {
    append_old();
    append_new();
  } else {
    append_new();
    append_old();
  }
}

// Passes that are no elements go to the new frame in their old order, while element passes are
// held back in element_map. Elements are then appended in directive order, so the first one is
// front-most.
void SurfaceAnimationManager::CopyAndInterpolateSharedElements(
    const CompositorRenderPassList& render_passes, CompositorRenderPass* animation_pass,
    CompositorFrame& interpolated_frame) {
  // An element whose id matches no pass keeps a null render_pass and later counts as not live.
  // Elements naming the same pass share one entry.
  ElementMap element_map;
  for (const auto& element : current_animate_directive_->shared_elements())
    element_map.try_emplace(element.render_pass_id);

  // Read from the active frame's passes, because the copies made below lack the quads that draw
  // the elements.
  const TransitionUtils::AccumulatedOpacities opacities(render_passes);
  uint64_t largest_id = 0;
  for (const auto& render_pass : render_passes) {
    // Nothing serves requests of the frame the surface no longer shows.
    render_pass->copy_requests.clear();
    largest_id = std::max(largest_id, render_pass->id.GetUnsafeValue());
    // The callback holds a bare pointer to the local map, so it must not outlive this function.
    // Element passes are filtered too, so an element nested in another is lifted out as well.
    std::unique_ptr<CompositorRenderPass> copy = TransitionUtils::CopyPassWithQuadFiltering(
        *render_pass, base::BindRepeating(&SurfaceAnimationManager::FilterSharedElementQuads,
                                          base::Unretained(this), base::Unretained(&element_map)));
    auto element = element_map.find(copy->id);
    if (element == element_map.end()) {
      interpolated_frame.render_pass_list.push_back(std::move(copy));
      continue;
    }
    element->second.render_pass = std::move(copy);
    element->second.opacity = opacities.Of(element->first);
  }

  // Ids above the largest one in use can't clash. If that is 10, the animation pass gets 11, and a
  // first element with both pictures gets 12 for its blend pass and 13 for its live copy.
  uint64_t next_pass_id = largest_id + 1;
  animation_pass->id = CompositorRenderPassId::FromUnsafeValue(next_pass_id++);
  const auto& elements = current_animate_directive_->shared_elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    AppendSharedElement(i, element_map.at(elements[i].render_pass_id), &next_pass_id,
                        animation_pass, interpolated_frame);
  }
}

// A live pass and a saved picture are mixed in a blend pass of the element's size, which is then
// drawn into animation_pass. If there is just one of them, it is drawn straight into
// animation_pass; if neither, nothing is. The live copy enters the frame before the blend pass
// that draws it.
void SurfaceAnimationManager::AppendSharedElement(size_t index, const RenderPassDrawData& element,
                                                  uint64_t* next_pass_id,
                                                  CompositorRenderPass* animation_pass,
                                                  CompositorFrame& interpolated_frame) {
  // An empty live pass has nothing to show and no scale to fit it with.
  const bool live = element.render_pass && element.draw_quad &&
                    !element.render_pass->output_rect.IsEmpty();
  // Pictures are matched to elements by position, so this list must be as long as the directive's
  // element list.
  const std::optional<TransferableResourceTracker::PositionedResource>& snapshot =
      imported_frame_->element_resources[index];
  // Neither has an empty picture a scale.
  const bool has_snapshot = snapshot && !snapshot->draw_data.size.IsEmpty();

  // Runs before the animation's values are read, so that whatever it changes already counts in
  // this frame.
  RetargetSharedElementCurves(index, element, live);
  const SharedElementAnimation& animation = *shared_element_animations_[index];
  const float cross_fade = animation.cross_fade;
  // Both pictures are fitted to this one whole-pixel size so that they coincide in the blend pass.
  // 20.7 x 10.2 becomes 20 x 10.
  const gfx::Size size = gfx::ToFlooredSize(animation.size);
  const float opacity = animation.opacity;
  const gfx::Transform transform = animation.transform.Apply();

  std::unique_ptr<CompositorRenderPass> blend_pass;
  if (live && has_snapshot) {
    blend_pass = CompositorRenderPass::Create(2, 2);
    blend_pass->SetNew(CompositorRenderPassId::FromUnsafeValue((*next_pass_id)++), gfx::Rect(size),
                       gfx::Rect(size), transform);
  }

  if (has_snapshot) {
    const gfx::Size& snapshot_size = snapshot->draw_data.size;
    gfx::Transform snapshot_transform = ScaleTo(size, snapshot_size);
    float snapshot_opacity = 1.0f - cross_fade;
    if (!blend_pass) {
      // No blend pass will apply the element's placement and opacity, so this quad takes them on.
      // The product scales first and places afterwards.
      snapshot_transform = transform * snapshot_transform;
      snapshot_opacity *= opacity;
    }
    CompositorRenderPass& target = blend_pass ? *blend_pass : *animation_pass;
    // kPlus sums the two weighted pictures. At cross_fade 0.5 two opaque ones give 0.5 + 0.5 = 1,
    // where source-over would give 0.75 and let the background through.
    const SharedQuadState* state =
        AppendPlainState(target, snapshot_transform, gfx::Rect(snapshot_size), snapshot_opacity,
                         blend_pass ? SkBlendMode::kPlus : SkBlendMode::kSrcOver);
    AppendTextureQuad(target, state, gfx::Rect(snapshot_size), gfx::Rect(snapshot_size),
                      /*needs_blending=*/true,
                      snapshot->resource);
    interpolated_frame.resource_list.push_back(snapshot->resource);
  }

  if (live) {
    const gfx::Rect& output_rect = element.render_pass->output_rect;
    // A deep copy, because another element naming the same pass may draw from this entry too.
    std::unique_ptr<CompositorRenderPass> live_pass = element.render_pass->DeepCopy();
    live_pass->id = CompositorRenderPassId::FromUnsafeValue((*next_pass_id)++);
    // Moves the output rect's corner to the origin, then scales. With output_rect at (5, 5), 40 x
    // 20 in size, and an element size of 20 x 10, the far corner (45, 25) goes to (40, 20) and
    // then to (20, 10).
    gfx::Transform fit = ScaleTo(size, output_rect.size()) *
                         gfx::Transform::MakeTranslation(-output_rect.x(), -output_rect.y());
    // Set before `fit` may absorb `transform` below; afterwards the transform would count twice.
    live_pass->transform_to_root_target = transform * fit;
    float weight = cross_fade;
    if (!blend_pass) {
      fit = transform * fit;
      weight *= opacity;
    }
    CompositorRenderPass& target = blend_pass ? *blend_pass : *animation_pass;
    const SharedQuadState* state =
        AppendPlainState(target, fit, output_rect, weight,
                         blend_pass ? SkBlendMode::kSrc : SkBlendMode::kSrcOver);
    // The quad that drew the element was filtered out of its pass, so its mask and filter settings
    // are carried over here.
    const CompositorRenderPassDrawQuad& drawn_by = *element.draw_quad;
    auto* quad = target.CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>();
    quad->SetNew(state, output_rect, output_rect, live_pass->id, drawn_by.mask_resource_id(),
                 drawn_by.mask_uv_rect, drawn_by.mask_texture_size, drawn_by.filters_scale,
                 drawn_by.filters_origin, drawn_by.tex_coord_rect,
                 drawn_by.force_anti_aliasing_off, drawn_by.backdrop_filter_quality);
    interpolated_frame.render_pass_list.push_back(std::move(live_pass));
  }

  // Opacity applies once, to the finished mix. A blend pass implies a live element, so draw_quad
  // is set here.
  if (blend_pass) {
    const SharedQuadState* state = AppendPlainState(*animation_pass, transform, gfx::Rect(size),
                                                    opacity, SkBlendMode::kSrcOver);
    AppendPlainPassQuad(*animation_pass, state, gfx::Rect(size), blend_pass->id, size,
                        element.draw_quad->force_anti_aliasing_off,
                        /*backdrop_filter_quality=*/0.0f);
    interpolated_frame.render_pass_list.push_back(std::move(blend_pass));
  }
}

// Keeps a copy of the removed quad, whose settings AppendSharedElement needs. If several quads
// draw the same element, the last one visited is kept.
bool SurfaceAnimationManager::FilterSharedElementQuads(ElementMap* element_map,
                                                       const DrawQuad& quad,
                                                       CompositorRenderPass&) const {
  if (quad.material != CompositorRenderPassDrawQuad::kMaterial) return false;
  const auto* pass_quad = CompositorRenderPassDrawQuad::MaterialCast(&quad);
  auto element = element_map->find(pass_quad->render_pass_id);
  if (element == element_map->end()) return false;
  element->second.draw_quad = *pass_quad;
  return true;
}

void SurfaceAnimationManager::ReplaceSharedElementResources(Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const CompositorFrame& active_frame = surface->GetActiveFrame();
  if (!active_frame.metadata.has_shared_element_resources) return;
  // Both paths write the same interpolated frame, so replacing placeholders now would push out the
  // animation's frame.
  if (state_ == State::kAnimating || state_ == State::kLastFrame) {
    LOG(ERROR) << "Unexpected frame with shared element resources during loom animation";
    return;
  }

  CompositorFrame replacement_frame;
  replacement_frame.metadata = active_frame.metadata.Clone();
  replacement_frame.resource_list = active_frame.resource_list;
  PassesByElementId passes_by_element_id;
  for (const auto& render_pass : active_frame.render_pass_list) {
    // The copy is what gets drawn, so the requests move over to it.
    std::vector<std::unique_ptr<CopyOutputRequest>> copy_requests =
        std::move(render_pass->copy_requests);
    render_pass->copy_requests.clear();
    std::unique_ptr<CompositorRenderPass> copy = TransitionUtils::CopyPassWithQuadFiltering(
        *render_pass,
        base::BindRepeating(&SurfaceAnimationManager::FilterSharedElementsWithRenderPassOrResource,
                            base::Unretained(this),
                            base::Unretained(&replacement_frame.resource_list),
                            base::Unretained(&passes_by_element_id)));
    copy->copy_requests = std::move(copy_requests);
    // Entered after the pass's own copy is made, so a placeholder can reach earlier passes but not
    // its own or a later one. The first pass with an id wins. The raw pointer stays valid when the
    // unique_ptr moves into the list.
    if (copy->shared_element_resource_id.is_valid())
      passes_by_element_id.try_emplace(copy->shared_element_resource_id, copy.get());
    replacement_frame.render_pass_list.push_back(std::move(copy));
  }
  surface->SetInterpolatedFrame(std::move(replacement_frame));
}

// Prefers the live pass, then the saved picture, then nothing. It returns true in all three cases,
// so no placeholder reaches the copy.
bool SurfaceAnimationManager::FilterSharedElementsWithRenderPassOrResource(
    std::vector<TransferableResource>* resources, const PassesByElementId* passes,
    const DrawQuad& quad, CompositorRenderPass& copy_pass) const {
  if (quad.material != SharedElementDrawQuad::kMaterial) return false;
  const SharedElementResourceId id = SharedElementDrawQuad::MaterialCast(&quad)->resource_id;

  if (auto pass = passes->find(id); pass != passes->end()) {
    SharedQuadState* state = copy_pass.CreateAndAppendSharedQuadState();
    *state = *quad.shared_quad_state;
    auto* pass_quad = copy_pass.CreateAndAppendDrawQuad<CompositorRenderPassDrawQuad>();
    const gfx::Rect& output_rect = pass->second->output_rect;
    // The texture rect has the source pass's size, not the placeholder's: a 20 x 10 pass is
    // stretched over a 30 x 30 quad.
    pass_quad->SetNew(state, quad.rect, quad.visible_rect, pass->second->id, ResourceId(),
                      gfx::RectF(), gfx::Size(), gfx::Vector2dF(), gfx::PointF(),
                      gfx::RectF(0, 0, std::max(0, output_rect.width()),
                                 std::max(0, output_rect.height())),
                      /*force_anti_aliasing_off=*/false, /*backdrop_filter_quality=*/1.0f);
    return true;
  }
  if (!imported_frame_) return true;
  auto resource = imported_frame_->resources_by_element_id.find(id);
  if (resource == imported_frame_->resources_by_element_id.end()) return true;
  resources->push_back(resource->second);
  SharedQuadState* state = copy_pass.CreateAndAppendSharedQuadState();
  *state = *quad.shared_quad_state;
  AppendTextureQuad(copy_pass, state, quad.rect, quad.visible_rect, quad.needs_blending,
                    resource->second);
  return true;
}

}  // namespace loom
