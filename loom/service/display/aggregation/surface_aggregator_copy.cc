// The copy of surfaces' render passes and quads into the aggregated frame, and the surface
// damage list that overlay processing reads.

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/aggregation/surface_aggregator_util.h"
#include "platform/base/check.h"
#include "platform/base/check_op.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {

using surface_aggregator_util::AppendTransformedSharedQuadState;
using surface_aggregator_util::Concat;
using surface_aggregator_util::MarkPassesDrawnForCopies;
using surface_aggregator_util::MoveCopyRequestsOfPass;
using surface_aggregator_util::MovedByInverseWholeTranslation;
using surface_aggregator_util::NeedsFullRedraw;
using surface_aggregator_util::Placement;
using surface_aggregator_util::TranslatesFinitely;

namespace {

// The mask in force for a quad: the one from above when there is one (null when there is
// none, found once for all the quads of a pass), else the quad's own.
MaskFilterInfoExt EffectiveMaskFilterInfo(const MaskFilterInfoExt* from_above,
                                          const SharedQuadState& state,
                                          const gfx::Transform& target_transform) {
  if (from_above) return *from_above;
  MaskFilterInfoExt own{state.mask_filter_info, state.is_fast_rounded_corner};
  if (!own.mask_filter_info.IsEmpty()) (void)own.mask_filter_info.Transform(target_transform);
  return own;
}

// Whether the surface was drawn (and so copied) already in this aggregation.
bool AnyPassCopied(const ResolvedFrameData& resolved_frame) {
  for (const ResolvedPassData& resolved_pass : resolved_frame.resolved_passes()) {
    if (resolved_pass.aggregation().copied) return true;
  }
  return false;
}

// `rect` through the inverse of `transform`, where that has one. Out of line: the whole-pixel
// moves that come first then need none of its room.
[[gnu::noinline]] std::optional<gfx::Rect> ProjectedThroughInverse(const gfx::Transform& transform,
                                                                   const gfx::Rect& rect) {
  gfx::Transform inverse;
  if (!transform.GetInverse(&inverse)) return std::nullopt;
  return cc::MathUtil::ProjectEnclosingClippedRect(inverse, rect);
}

// Non-empty damage as its edges, which a quad's rect is tested against without reading the
// damage's size again for every quad.
class DamageEdges {
 public:
  explicit DamageEdges(const gfx::Rect& damage)
      : left_(damage.x()), top_(damage.y()), right_(damage.right()), bottom_(damage.bottom()) {}

  // gfx::Rect::Intersects, for damage that is not empty.
  bool Overlaps(const gfx::Rect& rect) const {
    return !rect.IsEmpty() && rect.x() < right_ && left_ < rect.right() && rect.y() < bottom_ &&
           top_ < rect.bottom();
  }

 private:
  int left_;
  int top_;
  int right_;
  int bottom_;
};

// Whether the texture may be shown on a secure output only. Read as volatile, apart from the
// copy's own read of the flags beside it: the compiler would otherwise build the copy's flags
// byte by byte around the one held for this test.
bool ShownSecurelyOnly(const TextureDrawQuad& texture) {
  return static_cast<const volatile bool&>(texture.secure_output_only);
}

bool IsValidEmbedding(const SurfaceId& id) {
  const LocalSurfaceId& local_id = id.local_surface_id();
  return id.frame_sink_id().is_valid() && local_id.parent_sequence_number() != 0 &&
         local_id.child_sequence_number() != 0 && !local_id.embed_token().is_empty();
}

}  // namespace

void SurfaceAggregator::CopyPasses(ResolvedFrameData& resolved_frame) {
  Surface* surface = resolved_frame.surface();
  const CompositorFrame& frame = surface->GetActiveOrInterpolatedFrame();
  Surface::CopyRequestsMap copy_requests;
  if (take_copy_requests_) surface->TakeCopyOutputRequests(&copy_requests);
  if (!resolved_frame.is_valid()) return;

  ++stats().copied_surface_count;
  const gfx::Transform surface_transform =
      IsRootSurface(surface) ? root_surface_transform_ : gfx::Transform();
  if (frame.metadata.delegated_ink_metadata) {
    TransformAndStoreDelegatedInkMetadata(
        frame.render_pass_list.back()->transform_to_root_target * surface_transform,
        surface->TakeDelegatedInkMetadata());
  }

  MarkPassesDrawnForCopies(resolved_frame, copy_requests);
  bool root_baked_transform = true;
  for (ResolvedPassData& resolved_pass : resolved_frame.resolved_passes()) {
    if (!resolved_pass.budget_cut().within_budget || !resolved_pass.IsDrawn()) continue;
    resolved_pass.aggregation().copied = true;
    const CompositorRenderPass& source = resolved_pass.render_pass();
    std::unique_ptr<AggregatedRenderPass> pass = MakePassFor(resolved_pass);
    MoveCopyRequestsOfPass(source.id, copy_requests, pass->copy_requests);

    // A pass with copy requests keeps its own orientation; an extra pass rotates it.
    const bool bake_transform = resolved_pass.is_root() &&
                                (pass->copy_requests.empty() || surface_transform.IsIdentity());
    gfx::Rect output_rect = source.output_rect;
    // The root pass is the root target; a transform the client sent for it means nothing.
    gfx::Transform transform_to_root_target =
        resolved_pass.is_root() ? gfx::Transform() : source.transform_to_root_target;
    if (bake_transform) {
      output_rect =
          cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(surface_transform, output_rect);
    } else {
      transform_to_root_target = surface_transform * transform_to_root_target;
    }
    if (resolved_pass.is_root()) root_baked_transform = bake_transform;

    pass->SetAll(resolved_pass.remapped_id(), output_rect, output_rect, transform_to_root_target,
                 source.filters, source.backdrop_filters, source.backdrop_filter_bounds,
                 root_content_color_usage_, source.has_transparent_background,
                 source.cache_render_pass,
                 resolved_pass.aggregation().has_damage_from_contributing_content,
                 source.generate_mipmap);
    pass->client_id = surface_aggregator_util::ClientOfPass(surface->surface_id(), root_surface_id_);
    if (resolved_pass.is_root() && needs_surface_damage_rect_list_) {
      AddSurfaceDamageToDamageList(gfx::Rect(), surface_transform, std::nullopt,
                                   pass->transform_to_root_target, &resolved_frame);
    }
    CopyQuadsToPass(resolved_frame, resolved_pass, pass.get(), frame.metadata.device_scale_factor,
                    bake_transform ? surface_transform : gfx::Transform(), std::nullopt,
                    std::nullopt, surface, MaskFilterInfoExt());
    ClipPassDamageToRootDamage(resolved_pass, *pass);
    dest_pass_list_->push_back(std::move(pass));
  }
  if (!root_baked_transform) AddDisplayTransformPass();
}

void SurfaceAggregator::CopyUndrawnSurfaces(PrewalkResult& result) {
  if (result.undrawn_surfaces.empty()) return;
  undrawn_work_list_.assign(result.undrawn_surfaces.begin(), result.undrawn_surfaces.end());
  for (size_t i = 0; i < undrawn_work_list_.size(); ++i) {
    const SurfaceId surface_id = undrawn_work_list_[i];
    ResolvedFrameData* resolved_frame = GetResolvedFrame(surface_id);
    if (!resolved_frame) continue;
    Surface* surface = resolved_frame->surface();
    if (surface->HasCopyOutputRequests() && !AnyPassCopied(*resolved_frame)) {
      result.undrawn_surfaces.erase(surface_id);
      referenced_surfaces_.push_back(surface_id);
      CopyPasses(*resolved_frame);
      referenced_surfaces_.pop_back();
      continue;
    }
    for (const SurfaceId& referenced_id : surface->active_referenced_surfaces()) {
      if (result.undrawn_surfaces.insert(referenced_id).second)
        undrawn_work_list_.push_back(referenced_id);
    }
  }
}

void SurfaceAggregator::ClipPassDamageToRootDamage(const ResolvedPassData& resolved_pass,
                                                   AggregatedRenderPass& pass) const {
  if (NeedsFullRedraw(resolved_pass.aggregation())) return;
  if (const std::optional<gfx::Rect> damage = RootDamageInSpaceOf(pass.transform_to_root_target))
    pass.damage_rect.Intersect(*damage);
}

bool SurfaceAggregator::IgnoresUndamaged(const AggregationPassData& pass_data) const {
  return aggregate_only_damaged_ && !has_copy_requests_ && !has_pixel_moving_backdrop_filter_ &&
         !pass_data.in_cached_render_pass && !pass_data.in_pixel_moving_filter_pass;
}

UndamagedContent SurfaceAggregator::UndamagedContentOf(
    const ResolvedPassData& resolved_pass, const gfx::Transform& dest_to_root_target,
    const gfx::Transform& target_transform) const {
  if (!IgnoresUndamaged(resolved_pass.aggregation())) return UndamagedContent::kKept;
  // Asked once for all the pass's embedded surfaces, and only where there are some.
  const bool no_root_damage = root_damage_rect_.width() == 0 && root_damage_rect_.height() == 0;
  if (no_root_damage && resolved_pass.budget_cut().kept_embedding_quads != 0 &&
      TranslatesFinitely(dest_to_root_target) && TranslatesFinitely(target_transform)) {
    return UndamagedContent::kLeftOutUnderTranslations;
  }
  return UndamagedContent::kLeftOut;
}

std::optional<gfx::Rect> SurfaceAggregator::RootDamageInSpaceOf(
    const gfx::Transform& to_root_target, bool translates) const {
  // A point maps to a point, which intersects nothing: an undamaged frame needs no inverse.
  // Every translation has one.
  if (root_damage_rect_.width() == 0 && root_damage_rect_.height() == 0) {
    if (!translates && !to_root_target.IsInvertible()) return std::nullopt;
    return gfx::Rect();
  }
  // Most of what is drawn is placed by whole pixels.
  if (translates || to_root_target.IsIdentityOrTranslation()) {
    if (std::optional<gfx::Rect> moved =
            MovedByInverseWholeTranslation(to_root_target, root_damage_rect_))
      return moved;
  }
  return ProjectedThroughInverse(to_root_target, root_damage_rect_);
}

SharedQuadState* SurfaceAggregator::CopyQuad(
    const DrawQuad& quad, const DrawQuad::Resources& remapped_resources,
    SharedQuadState* dest_state, const ResolvedFrameData& resolved_frame,
    const AggregationPassData& pass_data, const gfx::Transform& target_transform,
    const std::optional<gfx::Rect>& dest_root_target_clip_rect, AggregatedRenderPass* dest_pass) {
  // The material is tested once: plain casts spare the checked ones.
  switch (quad.material) {
    case DrawQuad::Material::kTextureContent: {
      // Only textures shown as black come here; the rest go with their run.
      auto* black = dest_pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
      black->SetNew(dest_pass->shared_quad_state_list.back(), quad.rect, quad.visible_rect,
                    SK_ColorBLACK, /*force_anti_aliasing_off=*/false);
      black->resources = remapped_resources;
      break;
    }
    case DrawQuad::Material::kCompositorRenderPass: {
      const auto* pass_quad = static_cast<const CompositorRenderPassDrawQuad*>(&quad);
      const ResolvedPassData& drawn =
          resolved_frame.GetRenderPassDataById(pass_quad->render_pass_id);
      if (needs_surface_damage_rect_list_ && pass_data.will_draw) {
        AddRenderPassFilterDamageToDamageList(resolved_frame, pass_quad, target_transform,
                                              dest_root_target_clip_rect,
                                              dest_pass->transform_to_root_target);
      }
      if (!drawn.aggregation().filtered_ahead_rect.IsEmpty())
        return DrawFilteredAhead(*pass_quad, drawn, remapped_resources, *dest_state, dest_pass);
      AggregatedRenderPassDrawQuad* copy =
          dest_pass->CopyFromAndAppendRenderPassDrawQuad(pass_quad, drawn.remapped_id());
      copy->resources = remapped_resources;
      break;
    }
    default:
      // Built with its state and the display's resource ids in one go.
      dest_pass->quad_list.AppendCopyOf(quad, dest_state, remapped_resources);
      break;
  }
  return dest_state;
}

void SurfaceAggregator::CopyQuadsToPass(const ResolvedFrameData& resolved_frame,
                                        const ResolvedPassData& resolved_pass,
                                        AggregatedRenderPass* dest_pass,
                                        float parent_device_scale_factor,
                                        const gfx::Transform& target_transform,
                                        const std::optional<gfx::Rect>& clip_rect,
                                        const std::optional<gfx::Rect>& dest_root_target_clip_rect,
                                        const Surface* surface,
                                        const MaskFilterInfoExt& mask_filter_info) {
  const CompositorRenderPass& source_pass = resolved_pass.render_pass();
  const AggregationPassData& pass_data = resolved_pass.aggregation();
  const UndamagedContent undamaged =
      UndamagedContentOf(resolved_pass, dest_pass->transform_to_root_target, target_transform);
  size_t overlay_damage_index = 0;
  const DrawQuad* quad_with_overlay_damage = nullptr;
  if (needs_surface_damage_rect_list_ && pass_data.will_draw) {
    quad_with_overlay_damage =
        FindQuadWithOverlayDamage(source_pass, surface, &overlay_damage_index);
  }

  // Most quads are copied straight into the root target, where a state's transform already
  // maps to the root: no product, nor test for the identity, per state.
  const bool dest_is_root_target = dest_pass->transform_to_root_target.IsIdentity();
  const MaskFilterInfoExt* mask_from_above =
      mask_filter_info.mask_filter_info.IsEmpty() ? nullptr : &mask_filter_info;
  gfx::Transform state_to_root_scratch;
  // Placed once for all the pass's states.
  const Placement placement(target_transform);
  // The client's list does not change while it is copied.
  const QuadList::ConstElementView quads = source_pass.quad_list.elements();
  const ResolvedQuadData* const quad_data = resolved_pass.quad_data().data();
  // What lies beyond the client's cost budget is left out; drawn ahead in part, so is what
  // other frames draw.
  size_t kept_quads = resolved_pass.budget_cut().kept_quads;
  size_t position = 0;
  if (pass_data.ahead_end_quad > 0) {
    position = pass_data.ahead_first_quad;
    kept_quads = std::min<size_t>(kept_quads, pass_data.ahead_end_quad);
  }
  // The renderer charges their drawing to the client whose content they are.
  const std::optional<uint32_t> owner =
      surface_aggregator_util::ClientOfPass(surface->surface_id(), root_surface_id_);
  // Bounded once here: the loop walks the list by position, with no test of it per quad.
  CHECK_LE(kept_quads, quads.size());
  // Surface quads come in the order of the pass's embedding quads, which hold them all.
  const std::vector<DrawQuad*>& embedding_quads = resolved_pass.embedding_quads();
  size_t embedding = 0;
  while (position < kept_quads) {
    const size_t index = position;
    const DrawQuad* quad = quads[index];
    if (quad->material == DrawQuad::Material::kSurfaceContent) {
      while (embedding_quads[embedding] != quad) ++embedding;
      const auto* surface_quad = SurfaceDrawQuad::MaterialCast(quad);
      if (IsValidEmbedding(surface_quad->surface_range.end())) {
        HandleSurfaceQuad(
            source_pass, surface_quad, ResolutionOf(resolved_pass, embedding),
            parent_device_scale_factor, target_transform, clip_rect, dest_root_target_clip_rect,
            dest_pass, undamaged,
            EffectiveMaskFilterInfo(mask_from_above, *quad->shared_quad_state, target_transform));
      }
      ++position;
      continue;
    }

    // A run of quads under one state and with no surface's content starts here: its state is
    // copied once, and its quads are copied in a loop of their own that asks neither.
    size_t run_end = std::min<size_t>(quad_data[index].state_run_end, kept_quads);
    // A part drawn ahead may start inside a run.
    if (run_end == 0) {
      run_end = index + 1;
      while (run_end < kept_quads && quads[run_end]->shared_quad_state == quad->shared_quad_state &&
             quads[run_end]->material != DrawQuad::Material::kSurfaceContent) {
        ++run_end;
      }
    }
    CHECK_GT(run_end, index);
    const SharedQuadState& source_state = *quad->shared_quad_state;
    bool state_translates = false;
    dest_pass->NoteQuadOwner(owner);
    SharedQuadState* dest_state = AppendTransformedSharedQuadState(
        source_state, source_state.quad_to_target_transform, placement,
        source_state.quad_layer_rect, source_state.visible_quad_layer_rect, clip_rect,
        mask_from_above, dest_pass, &state_translates);
    // The quad's own damage is looked up only where the pass sends any.
    if (source_pass.has_per_quad_damage && pass_data.will_draw && GetQuadDamageRect(quad)) {
      dest_state->overlay_damage_index = surface_damage_rect_list_->size();
      AddSurfaceDamageToDamageList(*GetQuadDamageRect(quad), target_transform,
                                   dest_root_target_clip_rect, dest_pass->transform_to_root_target,
                                   nullptr);
    } else if (quad == quad_with_overlay_damage) {
      dest_state->overlay_damage_index = overlay_damage_index;
    }
    if (de_jelly_enabled_ && !new_frame_surfaces_.contains(surface->surface_id()))
      dest_state->de_jelly_delta_y = 0.f;
    // The root damage in the space of the run's quads, which they are tested against.
    std::optional<gfx::Rect> damage;
    if (undamaged != UndamagedContent::kKept) {
      const gfx::Transform* state_to_root = &dest_state->quad_to_target_transform;
      if (!dest_is_root_target) {
        state_to_root_scratch =
            Concat(dest_pass->transform_to_root_target, dest_state->quad_to_target_transform);
        state_to_root = &state_to_root_scratch;
        state_translates = false;
      }
      damage = RootDamageInSpaceOf(*state_to_root, state_translates);
      // No quad intersects empty damage: the run is skipped unread.
      if (damage && damage->IsEmpty()) {
        position = run_end;
        continue;
      }
    }
    // Whether the run's quads are tested is known for the whole run.
    auto copy_run = [&](auto is_drawn) {
      while (position < run_end) {
        // The kinds a frame holds by the thousand go as the kind they are into room made for
        // the rest of the run at once; any other closes that room and is copied on its own.
        {
          auto run = dest_pass->quad_list.AppendRun<SolidColorDrawQuad, TextureDrawQuad>(run_end -
                                                                                         position);
          for (; position < run_end; ++position) {
            const DrawQuad& run_quad = *quads[position];
            if (!is_drawn(run_quad.visible_rect)) continue;
            // By value: the copy's fields are then written once, not copied and overwritten.
            auto set_state_and_resources =
                [dest_state, resources = quad_data[position].remapped_resources](DrawQuad& copy) {
                  copy.shared_quad_state = dest_state;
                  copy.resources = resources;
                };
            if (run_quad.material == DrawQuad::Material::kSolidColor) {
              run.AppendCopyOf(static_cast<const SolidColorDrawQuad&>(run_quad),
                               set_state_and_resources);
            } else if (run_quad.material == DrawQuad::Material::kTextureContent &&
                       !(ShownSecurelyOnly(static_cast<const TextureDrawQuad&>(run_quad)) &&
                         (!output_is_secure_ || pass_data.in_copy_request_pass))) {
              run.AppendCopyOf(static_cast<const TextureDrawQuad&>(run_quad),
                               set_state_and_resources);
            } else {
              break;
            }
          }
        }
        if (position == run_end) break;
        dest_state = CopyQuad(*quads[position], quad_data[position].remapped_resources, dest_state,
                              resolved_frame, pass_data, target_transform,
                              dest_root_target_clip_rect, dest_pass);
        ++position;
      }
    };
    if (damage) {
      const DamageEdges edges(*damage);
      copy_run([edges](const gfx::Rect& rect) { return edges.Overlaps(rect); });
    } else {
      copy_run([](const gfx::Rect&) { return true; });
    }
  }
}

void SurfaceAggregator::AddSurfaceDamageToDamageList(
    const gfx::Rect& default_damage_rect, const gfx::Transform& parent_target_transform,
    const std::optional<gfx::Rect>& dest_root_target_clip_rect,
    const gfx::Transform& dest_transform_to_root_target,
    const ResolvedFrameData* resolved_frame) {
  gfx::Rect damage = default_damage_rect;
  if (resolved_frame) {
    damage = NeedsFullRedraw(resolved_frame->GetRootRenderPassData().aggregation())
                 ? resolved_frame->GetOutputRect()
                 : DamageRectForSurface(*resolved_frame, /*include_per_quad_damage=*/false);
  }
  if (damage.IsEmpty()) {
    added_zero_damage_rect_ = true;
    return;
  }
  added_zero_damage_rect_ = false;
  gfx::Rect damage_in_root = cc::MathUtil::MapEnclosingClippedRect(
      dest_transform_to_root_target * parent_target_transform, damage);
  if (dest_root_target_clip_rect) damage_in_root.Intersect(*dest_root_target_clip_rect);
  surface_damage_rect_list_->push_back(damage_in_root);
}

void SurfaceAggregator::AddRenderPassFilterDamageToDamageList(
    const ResolvedFrameData& resolved_frame, const CompositorRenderPassDrawQuad* quad,
    const gfx::Transform& parent_target_transform,
    const std::optional<gfx::Rect>& dest_root_target_clip_rect,
    const gfx::Transform& dest_transform_to_root_target) {
  const CompositorRenderPass& drawn_pass =
      resolved_frame.GetRenderPassDataById(quad->render_pass_id).render_pass();
  const bool filters_move_pixels = drawn_pass.filters.HasFilterThatMovesPixels();
  if (!filters_move_pixels && !drawn_pass.backdrop_filters.HasFilterThatMovesPixels()) return;

  const SharedQuadState& state = *quad->shared_quad_state;
  gfx::Rect damage;
  if (filters_move_pixels) {
    gfx::RectF rect(quad->rect);
    rect.Outset(drawn_pass.filters.MaximumPixelMovement());
    damage = cc::MathUtil::MapEnclosingClippedRect(state.quad_to_target_transform,
                                                   gfx::ToEnclosingRect(rect));
  } else {
    damage = cc::MathUtil::MapEnclosingClippedRect(state.quad_to_target_transform, quad->rect);
    if (state.clip_rect) damage.Intersect(*state.clip_rect);
  }
  damage = cc::MathUtil::MapEnclosingClippedRect(
      dest_transform_to_root_target * parent_target_transform, damage);
  if (dest_root_target_clip_rect) damage.Intersect(*dest_root_target_clip_rect);
  if (!damage.Intersects(root_damage_rect_)) return;
  AddSurfaceDamageToDamageList(damage, gfx::Transform(), std::nullopt, gfx::Transform(), nullptr);
}

const DrawQuad* SurfaceAggregator::FindQuadWithOverlayDamage(
    const CompositorRenderPass& source_pass, const Surface* surface,
    size_t* overlay_damage_index) {
  if (surface->HasSurfaceAnimationDamage()) return nullptr;
  if (&source_pass != surface->GetActiveFrame().render_pass_list.back().get()) return nullptr;

  const DrawQuad* candidate = nullptr;
  for (const DrawQuad* quad : source_pass.quad_list) {
    if (source_pass.has_per_quad_damage && GetQuadDamageRect(quad)) continue;
    // Only a single quad's damage can go to an overlay.
    if (candidate) return nullptr;
    candidate = quad;
  }
  if (!candidate) return nullptr;
  if (added_zero_damage_rect_) {
    added_zero_damage_rect_ = false;
    surface_damage_rect_list_->push_back(gfx::Rect());
  }
  *overlay_damage_index = surface_damage_rect_list_->size() - 1;
  return candidate;
}

void SurfaceAggregator::TransformAndStoreDelegatedInkMetadata(
    const gfx::Transform& transform, std::unique_ptr<gfx::DelegatedInkMetadata> metadata) {
  if (!metadata) return;
  // The newest metadata of the frame wins; equal times let the later one win.
  if (delegated_ink_metadata_ && delegated_ink_metadata_->timestamp() > metadata->timestamp())
    return;
  auto transformed = std::make_unique<gfx::DelegatedInkMetadata>(
      transform.MapPoint(metadata->point()), metadata->diameter(), metadata->color(),
      metadata->timestamp(), transform.MapRect(metadata->presentation_area()),
      metadata->frame_time(), metadata->is_hovering());
  TRACE_EVENT_INSTANT2("loom", "SurfaceAggregator::TransformAndStoreDelegatedInkMetadata",
                       TRACE_EVENT_SCOPE_THREAD, "original metadata", metadata->ToString(),
                       "transformed metadata", transformed->ToString());
  delegated_ink_metadata_ = std::move(transformed);
}

}  // namespace loom
