/*
 * Decides for each frame which video, stream and texture quads of the root pass the system
 * compositor shows as layers of their own, and takes them out of what the renderer draws. Process
 * first validates the quads from front to back, then promotes the accepted ones, either as
 * overlays above the display's buffer or as underlays seen through a hole in it. Promotion also
 * notes damage, which UpdateRootDamageRect turns into the area to redraw by comparing with the
 * layers remembered from the previous frame. One processor therefore has to see a display's frames
 * in order.
 */
#include "loom/service/display/overlays/dc_layer_overlay_processor.h"

#include <algorithm>
#include <utility>

#include "loom/service/display/resources/display_resource_provider.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gl/direct_composition_support.h"
#include "platform/gl/gpu_switching_manager.h"

namespace loom {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;
// Exclusive upper bound of the histogram: a result of 12 or more would land in the overflow
// bucket, so adding such results means raising it.
constexpr int kDCLayerResultExclusiveMax = 12;
constexpr int kYUVOverlayCountExclusiveMax = 10;
constexpr int kDebugBorderWidth = 4;
constexpr int kDebugBorderOutset = 2;

// The type is compared as a number: IsOpaque accepts only 0, and Process makes an underlay of any
// accepted quad whose type is 2 or more.
int RoundedCornerType(const DrawQuad* quad) {
  return static_cast<int>(
      quad->shared_quad_state->mask_filter_info.rounded_corner_bounds().GetType());
}

bool IsOpaque(const DrawQuad* quad) {
  const SharedQuadState* state = quad->shared_quad_state;
  return !quad->needs_blending && state->opacity >= 1.0f &&
         state->blend_mode == SkBlendMode::kSrcOver && RoundedCornerType(quad) == 0;
}

// Tells the occlusion check which quads to pass over. Beyond near-zero opacity, only solid colours
// are judged by their alpha: alpha 0 gives 0 and is invisible, while alpha 1 at full opacity gives
// about 0.0039 and is not.
bool IsInvisible(const DrawQuad* quad) {
  const float opacity = quad->shared_quad_state->opacity;
  if (opacity < kEpsilon) return true;
  if (quad->material != DrawQuad::Material::kSolidColor || IsOpaque(quad)) return false;
  const float alpha =
      static_cast<float>(SkColorGetA(SolidColorDrawQuad::MaterialCast(quad)->color)) / 255.0f;
  return alpha * opacity < kEpsilon;
}

// Gives the quad's bounds in its pass's target space. The clip is applied after the transform
// because clip_rect is in that space too.
gfx::RectF ClippedQuadRectangle(const DrawQuad* quad) {
  const SharedQuadState* state = quad->shared_quad_state;
  gfx::RectF rect =
      cc::MathUtil::MapClippedRect(state->quad_to_target_transform, gfx::RectF(quad->rect));
  if (state->clip_rect) rect.Intersect(gfx::RectF(*state->clip_rect));
  return rect;
}

bool IsProtected(gfx::ProtectedVideoType type) {
  return type == gfx::ProtectedVideoType::kSoftwareProtected ||
         type == gfx::ProtectedVideoType::kHardwareProtected;
}

bool AllResourcesAreOverlayCandidates(DisplayResourceProvider* resource_provider,
                                      const DrawQuad* quad) {
  for (ResourceId id : quad->resources) {
    if (!resource_provider->IsOverlayCandidate(id)) return false;
  }
  return true;
}

bool IntersectsAny(const gfx::Rect& rect, const std::vector<gfx::Rect>& rects) {
  return std::any_of(rects.begin(), rects.end(),
                     [&rect](const gfx::Rect& other) { return rect.Intersects(other); });
}

void RecordDCLayerResult(DCLayerResult result, const DrawQuad* quad) {
  // Unsupported quads are too common to be worth a sample.
  if (result == DCLayerResult::kDCLayerFailedUnsupportedQuad) return;
  const char* name = nullptr;
  switch (quad->material) {
    case DrawQuad::Material::kStreamVideoContent:
      name = "GPU.DirectComposition.DCLayerResult.StreamVideo";
      break;
    case DrawQuad::Material::kTextureContent:
      name = "GPU.DirectComposition.DCLayerResult.Texture";
      break;
    case DrawQuad::Material::kYuvVideoContent:
      switch (YUVVideoDrawQuad::MaterialCast(quad)->protected_video_type) {
        case gfx::ProtectedVideoType::kClear:
          name = "GPU.DirectComposition.DCLayerResult.Video.Clear";
          break;
        case gfx::ProtectedVideoType::kSoftwareProtected:
          name = "GPU.DirectComposition.DCLayerResult.Video.SoftwareProtected";
          break;
        case gfx::ProtectedVideoType::kHardwareProtected:
          name = "GPU.DirectComposition.DCLayerResult.Video.HardwareProtected";
          break;
      }
      break;
    default:
      break;
  }
  if (!name) return;
  base::UmaHistogramExactLinear(name, static_cast<int>(result), kDCLayerResultExclusiveMax);
}

// Quad space to root target space, flattened to 2-D.
gfx::Transform LayerTransform(const AggregatedRenderPass& root_pass, const DrawQuad* quad,
                              const gfx::Transform& content_transform) {
  // PostConcat applies each step after the ones before it, so points go from content to quad, then
  // to the pass's target and last to the root. Another order would misplace the layer.
  gfx::Transform transform = content_transform;
  transform.PostConcat(quad->shared_quad_state->quad_to_target_transform);
  transform.PostConcat(root_pass.transform_to_root_target);
  transform.FlattenTo2d();
  return transform;
}

}  // namespace

DCLayerOverlayProcessor::DCLayerOverlayProcessor(const DebugRendererSettings* debug_settings,
                                                 int allowed_yuv_overlay_count,
                                                 bool skip_initialization)
    : allowed_yuv_overlay_count_(allowed_yuv_overlay_count), debug_settings_(debug_settings) {
  // Taken here on the owning thread, so that display notifications arriving on another thread only
  // have to copy it.
  weak_this_ = weak_ptr_factory_.GetWeakPtr();
  if (skip_initialization) return;
  task_runner_ = base::ThreadTaskRunnerHandle::Get();
  has_hw_overlay_support_ = gl::AreOverlaysSupportedWin();
  // Registered last, because a notification needs task_runner_ and weak_this_ to be set.
  ui::GpuSwitchingManager::GetInstance()->AddObserver(this);
}

DCLayerOverlayProcessor::~DCLayerOverlayProcessor() {
  ui::GpuSwitchingManager::GetInstance()->RemoveObserver(this);
}

void DCLayerOverlayProcessor::OnDisplayAdded() {
  // The notifier may call on any thread; the answer is read on the owning one, and a
  // processor destroyed meanwhile is not asked.
  task_runner_->PostTask(
      base::Location("OnDisplayAdded", "dc_layer_overlay", __LINE__),
      base::BindOnce(&DCLayerOverlayProcessor::UpdateHasHwOverlaySupport, weak_this_));
}

void DCLayerOverlayProcessor::OnDisplayRemoved() {
  task_runner_->PostTask(
      base::Location("OnDisplayRemoved", "dc_layer_overlay", __LINE__),
      base::BindOnce(&DCLayerOverlayProcessor::UpdateHasHwOverlaySupport, weak_this_));
}

void DCLayerOverlayProcessor::UpdateHasHwOverlaySupport() {
  has_hw_overlay_support_ = gl::AreOverlaysSupportedWin();
}

// With no layers remembered, each underlay of the next frame counts as changed and adds its rect
// to the damage.
void DCLayerOverlayProcessor::ClearOverlayState() {
  previous_frame_overlay_rects_.clear();
  previous_frame_underlay_is_opaque_ = true;
}

// Joins the areas the previous frame's layers covered, in root target space. Where a layer has
// moved or gone, the buffer needs drawing again.
gfx::Rect DCLayerOverlayProcessor::PreviousFrameOverlayDamageContribution() const {
  gfx::Rect rect;
  for (const OverlayRect& overlay_rect : previous_frame_overlay_rects_) {
    rect.Union(overlay_rect.rect);
  }
  return rect;
}

// Compares by position in the layer list, so a layer that keeps its rect but changes its place in
// the order counts as changed.
bool DCLayerOverlayProcessor::IsPreviousFrameUnderlayRect(const gfx::Rect& quad_rectangle,
                                                          size_t index) const {
  if (index >= previous_frame_overlay_rects_.size()) return false;
  const OverlayRect& previous = previous_frame_overlay_rects_[index];
  return previous.rect == quad_rectangle && !previous.is_overlay;
}

void DCLayerOverlayProcessor::Process(DisplayResourceProvider* resource_provider,
                                      const gfx::RectF& display_rect,
                                      const FilterOperationsMap& render_pass_filters,
                                      const FilterOperationsMap& render_pass_backdrop_filters,
                                      AggregatedRenderPassList* render_passes,
                                      gfx::Rect* damage_rect,
                                      std::vector<gfx::Rect> surface_damage_rect_list,
                                      std::vector<DCLayerOverlay>* dc_layer_overlays) {
  // Counts the quads accepted by validation at first, because ValidateQuad holds it against the
  // limit. It is reset after that loop, and MakeLayer then counts the layers really made.
  processed_yuv_overlay_count_ = 0;
  surface_damage_rect_list_ = std::move(surface_damage_rect_list);

  // The colour-conversion pass draws the real root.
  AggregatedRenderPass* root_pass = render_passes->back().get();
  if (root_pass->is_color_conversion_pass && render_passes->size() > 1) {
    root_pass = (*render_passes)[render_passes->size() - 2].get();
  }
  QuadList& quad_list = root_pass->quad_list;

  std::vector<gfx::Rect> backdrop_filter_rects;
  // Indices are kept rather than quad pointers, since erasing a promoted quad invalidates the
  // pointers into the list.
  std::vector<size_t> candidate_indices;
  int yuv_quads_in_quad_list = 0;
  bool has_protected_video_or_texture_overlays = false;
  size_t index = 0;
  // The list runs front to back, so when a quad is validated the backdrop filters in front of it
  // have already been collected. Such a filter reads the pixels drawn behind it, and a layer's
  // pixels would be missing there.
  for (auto it = quad_list.begin(); it != quad_list.end(); ++it, ++index) {
    const DrawQuad* quad = *it;
    if (quad->material == DrawQuad::Material::kAggregatedRenderPass) {
      if (render_pass_backdrop_filters.contains(
              AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id)) {
        backdrop_filter_rects.push_back(gfx::ToEnclosingRect(ClippedQuadRectangle(quad)));
      }
      continue;
    }
    const bool is_yuv = quad->material == DrawQuad::Material::kYuvVideoContent;
    if (is_yuv) ++yuv_quads_in_quad_list;
    const DCLayerResult result =
        ValidateQuad(resource_provider, render_pass_backdrop_filters, backdrop_filter_rects, quad);
    if (result != DCLayerResult::kDCLayerSuccess) {
      RecordDCLayerResult(result, quad);
      continue;
    }
    if (is_yuv) ++processed_yuv_overlay_count_;
    candidate_indices.push_back(index);
    if (!is_yuv || IsProtected(YUVVideoDrawQuad::MaterialCast(quad)->protected_video_type)) {
      has_protected_video_or_texture_overlays = true;
    }
  }

  // Showing some clear videos as layers and drawing others would tear between them.
  const int accepted_yuv_quads = processed_yuv_overlay_count_;
  processed_yuv_overlay_count_ = 0;
  // With three clear videos and a limit of two, 3 differs from 2 and all of them stay in the
  // buffer. A single protected video, stream or texture among the candidates switches this off, so
  // the accepted quads can still become layers.
  const bool reject_overlays = !candidate_indices.empty() &&
                               yuv_quads_in_quad_list != accepted_yuv_quads &&
                               !has_protected_video_or_texture_overlays;

  bool has_occluding_surface_damage = false;
  Position position{quad_list.begin(), 0};
  for (size_t candidate_index : candidate_indices) {
    // Candidate indices refer to the list as it was before any erasure, and position pairs the
    // current iterator with such an index. With candidates 2 and 5, erasing 2 leaves the iterator
    // on former quad 3 with index 3, and two steps reach 5.
    Position candidate{position.it, candidate_index};
    for (size_t i = position.index; i < candidate_index; ++i) ++candidate.it;
    position = candidate;
    const DrawQuad* quad = *candidate.it;
    if (reject_overlays) {
      RecordDCLayerResult(DCLayerResult::kDCLayerFailedTooManyOverlays, quad);
      continue;
    }
    const gfx::Rect target_rect = gfx::ToEnclosingRect(ClippedQuadRectangle(quad));
    // A quad goes on top only if no visible quad before it overlaps its area and its mask type is
    // below 2. Otherwise it goes underneath, where the hole drawn in its place does the shaping.
    const bool is_overlay =
        RoundedCornerType(quad) < 2 && !IsOccludedByQuadsBefore(target_rect, quad_list.cbegin(),
                                                                candidate.it, render_pass_filters);
    if (!is_overlay) {
      const bool may_be_transparent =
          quad->material == DrawQuad::Material::kStreamVideoContent ||
          (quad->material == DrawQuad::Material::kYuvVideoContent &&
           IsProtected(YUVVideoDrawQuad::MaterialCast(quad)->protected_video_type));
      // An underlay lies below the whole buffer and cannot blend over content behind it on the
      // page. A clear video or texture that is not opaque is therefore refused, unless its mask
      // type is 2 or more.
      if (!may_be_transparent && !IsOpaque(quad) && RoundedCornerType(quad) <= 1) {
        RecordDCLayerResult(DCLayerResult::kDCLayerFailedTransparentUnderlay, quad);
        continue;
      }
      if (!OccludingDamageRect(quad, target_rect).IsEmpty()) has_occluding_surface_damage = true;
    }
    position = UpdateDCLayerOverlays(display_rect, root_pass, candidate, target_rect, is_overlay,
                                     damage_rect, dc_layer_overlays);
  }

  // This must come before the remembered layer rects and display rect are overwritten, as it
  // compares the new frame with both.
  UpdateRootDamageRect(display_rect, damage_rect);
  previous_frame_overlay_rects_ = std::move(current_frame_overlay_rects_);
  current_frame_overlay_rects_.clear();
  previous_display_rect_ = display_rect;

  if (processed_yuv_overlay_count_ > 0) {
    base::UmaHistogramExactLinear("GPU.DirectComposition.DCLayer.YUVOverlayCount",
                                  processed_yuv_overlay_count_, kYUVOverlayCountExclusiveMax);
    const bool all_overlays =
        std::all_of(dc_layer_overlays->begin(), dc_layer_overlays->end(),
                    [](const DCLayerOverlay& layer) { return layer.z_order == 1; });
    OverlayProcessorInterface::RecordOverlayDamageRectHistograms(
        all_overlays, has_occluding_surface_damage,
        damage_rect->width() == 0 || damage_rect->height() == 0);
  }

  // Comes last so that the borders and the full-display damage they cause enter neither the
  // histograms nor the remembered state.
  if (debug_settings_ && debug_settings_->show_dc_layer_debug_borders) {
    InsertDebugBorderDrawQuad(*dc_layer_overlays, root_pass, display_rect, damage_rect);
  }
}

// The checks run in a fixed order, and the first failure is the one recorded. Success only makes
// the quad a candidate: Process may still refuse it as a transparent underlay or together with the
// other candidates.
DCLayerResult DCLayerOverlayProcessor::ValidateQuad(
    DisplayResourceProvider* resource_provider,
    const FilterOperationsMap& render_pass_backdrop_filters,
    const std::vector<gfx::Rect>& backdrop_filter_rects, const DrawQuad* quad) {
  const SharedQuadState* state = quad->shared_quad_state;
  switch (quad->material) {
    case DrawQuad::Material::kStreamVideoContent:
      return DCLayerResult::kDCLayerSuccess;
    case DrawQuad::Material::kTextureContent:
      if (!AllResourcesAreOverlayCandidates(resource_provider, quad)) {
        return DCLayerResult::kDCLayerFailedResourceNotOverlay;
      }
      if (state->blend_mode != SkBlendMode::kSrcOver) {
        return DCLayerResult::kDCLayerFailedBlendMode;
      }
      if (!state->quad_to_target_transform.Preserves2dAxisAlignment()) {
        return DCLayerResult::kDCLayerFailedTransform;
      }
      if (IntersectsAny(gfx::ToEnclosingRect(ClippedQuadRectangle(quad)), backdrop_filter_rects)) {
        return DCLayerResult::kDCLayerFailedBackdropFilters;
      }
      return DCLayerResult::kDCLayerSuccess;
    case DrawQuad::Material::kYuvVideoContent:
      // RecordDCLayerResult drops this result, so videos on a system without overlay support leave
      // no sample.
      if (!has_hw_overlay_support_) return DCLayerResult::kDCLayerFailedUnsupportedQuad;
      if (!AllResourcesAreOverlayCandidates(resource_provider, quad)) {
        return DCLayerResult::kDCLayerFailedResourceNotOverlay;
      }
      // Protected content can be shown nowhere else.
      if (YUVVideoDrawQuad::MaterialCast(quad)->protected_video_type ==
          gfx::ProtectedVideoType::kHardwareProtected) {
        return DCLayerResult::kDCLayerSuccess;
      }
      if (state->blend_mode != SkBlendMode::kSrcOver) {
        return DCLayerResult::kDCLayerFailedBlendMode;
      }
      if (!state->quad_to_target_transform.Preserves2dAxisAlignment()) {
        return DCLayerResult::kDCLayerFailedTransform;
      }
      // Hardware-protected videos skip this limit but are counted towards it. With a limit of 1,
      // such a video in front leaves no room for a clear one behind it, while the opposite order
      // accepts both.
      if (processed_yuv_overlay_count_ >= allowed_yuv_overlay_count_) {
        return DCLayerResult::kDCLayerFailedTooManyOverlays;
      }
      if (IntersectsAny(gfx::ToEnclosingRect(ClippedQuadRectangle(quad)), backdrop_filter_rects)) {
        return DCLayerResult::kDCLayerFailedBackdropFilters;
      }
      return DCLayerResult::kDCLayerSuccess;
    default:
      return DCLayerResult::kDCLayerFailedUnsupportedQuad;
  }
}

// Looks for a visible quad in front that overlaps the target. `end` is the candidate itself and is
// not examined, and quads already promoted as overlays are gone from the list.
bool DCLayerOverlayProcessor::IsOccludedByQuadsBefore(
    const gfx::Rect& target_rect, QuadList::ConstIterator begin, QuadList::ConstIterator end,
    const FilterOperationsMap& render_pass_filters) const {
  const gfx::RectF target(target_rect);
  for (auto it = begin; it != end; ++it) {
    const DrawQuad* quad = *it;
    if (IsInvisible(quad)) continue;
    gfx::RectF rect;
    const cc::FilterOperations* filters = nullptr;
    if (quad->material == DrawQuad::Material::kAggregatedRenderPass &&
        !render_pass_filters.empty()) {
      auto found = render_pass_filters.find(
          AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      if (found != render_pass_filters.end()) filters = found->second;
    }
    if (filters) {
      // Filters such as blurs spread the pass beyond its rect.
      gfx::RectF spread(quad->rect);
      spread.Outset(filters->MaximumPixelMovement());
      rect =
          cc::MathUtil::MapClippedRect(quad->shared_quad_state->quad_to_target_transform, spread);
    } else {
      rect = ClippedQuadRectangle(quad);
    }
    if (rect.Intersects(target)) return true;
  }
  return false;
}

gfx::Rect DCLayerOverlayProcessor::OccludingDamageRect(const DrawQuad* quad,
                                                       const gfx::Rect& target_rect) const {
  const std::optional<size_t>& damage_index = quad->shared_quad_state->overlay_damage_index;
  // Without an index the damage in front cannot be told apart, so the whole target counts as
  // damaged.
  if (!damage_index) return target_rect;
  gfx::Rect occluding_damage;
  // Entries before the quad's own belong to what lies in front of it: with index 2, entries 0 and
  // 1 are joined. The minimum keeps an index beyond the list from reading past its end.
  const size_t end = std::min(*damage_index, surface_damage_rect_list_.size());
  for (size_t i = 0; i < end; ++i) occluding_damage.Union(surface_damage_rect_list_[i]);
  occluding_damage.Intersect(target_rect);
  return occluding_damage;
}

// Reads the quad's state, so it has to run before the quad is erased or replaced. For a YUV video
// it also counts the layer in processed_yuv_overlay_count_.
DCLayerOverlay DCLayerOverlayProcessor::MakeLayer(const AggregatedRenderPass& root_pass,
                                                  const DrawQuad* quad) {
  DCLayerOverlay layer;
  layer.quad_rect = quad->rect;
  switch (quad->material) {
    case DrawQuad::Material::kStreamVideoContent: {
      layer.resources[0] = StreamVideoDrawQuad::MaterialCast(quad)->resource_id();
      layer.transform = LayerTransform(root_pass, quad, gfx::Transform());
      layer.color_space =
          gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kBT709,
                          gfx::ColorSpace::MatrixID::kRGB, gfx::ColorSpace::RangeID::kFull);
      layer.protected_video_type = gfx::ProtectedVideoType::kHardwareProtected;
      break;
    }
    case DrawQuad::Material::kTextureContent: {
      const TextureDrawQuad* texture = TextureDrawQuad::MaterialCast(quad);
      layer.resources[0] = texture->resource_id();
      layer.content_rect = gfx::Rect(texture->resource_size_in_pixels);
      gfx::Transform content_transform;
      // y becomes height - y: in content 100 high, 30 maps to 70.
      if (texture->y_flipped) {
        // Flips the content within its own height.
        content_transform = gfx::Transform::Affine(1, 0, 0, -1, 0, layer.content_rect.height());
      }
      layer.transform = LayerTransform(root_pass, quad, content_transform);
      layer.color_space =
          gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kSRGB,
                          gfx::ColorSpace::MatrixID::kRGB, gfx::ColorSpace::RangeID::kFull);
      break;
    }
    case DrawQuad::Material::kYuvVideoContent: {
      const YUVVideoDrawQuad* video = YUVVideoDrawQuad::MaterialCast(quad);
      layer.resources[0] = video->y_plane_resource_id();
      layer.resources[1] = video->u_plane_resource_id();
      layer.content_rect = gfx::ToNearestRect(video->ya_tex_coord_rect);
      layer.transform = LayerTransform(root_pass, quad, gfx::Transform());
      layer.color_space = video->video_color_space;
      layer.protected_video_type = video->protected_video_type;
      layer.hdr_metadata = video->hdr_metadata;
      ++processed_yuv_overlay_count_;
      break;
    }
    default:
      break;
  }
  // The quad's clip is in the pass's target space, so it is mapped to the root's. A quad without a
  // clip leaves the layer's clip unset.
  if (const std::optional<gfx::Rect>& clip = quad->shared_quad_state->clip_rect) {
    layer.clip_rect =
        gfx::ToEnclosingRect(root_pass.transform_to_root_target.MapRect(gfx::RectF(*clip)));
  }
  return layer;
}

// Turns one accepted candidate into a layer and returns where Process goes on from: the quad after
// an erased overlay, or the replaced quad of an underlay, which keeps its place in the list.
DCLayerOverlayProcessor::Position DCLayerOverlayProcessor::UpdateDCLayerOverlays(
    const gfx::RectF& display_rect, AggregatedRenderPass* root_pass, Position candidate,
    const gfx::Rect& target_rect, bool is_overlay, gfx::Rect* damage_rect,
    std::vector<DCLayerOverlay>* dc_layer_overlays) {
  RecordDCLayerResult(DCLayerResult::kDCLayerSuccess, *candidate.it);
  DCLayerOverlay layer = MakeLayer(*root_pass, *candidate.it);
  Position next = candidate;
  if (is_overlay) {
    next.it = ProcessForOverlay(display_rect, root_pass, candidate.it);
    next.index = candidate.index + 1;
  } else {
    ProcessForUnderlay(display_rect, root_pass, target_rect, candidate.it,
                       dc_layer_overlays->size(), damage_rect, &layer);
  }
  // Pushed in step with dc_layer_overlays, so that in the next frame IsPreviousFrameUnderlayRect
  // finds a layer's rect under its layer index. This relies on the layer list being empty when
  // Process starts.
  current_frame_overlay_rects_.push_back(
      {cc::MathUtil::MapEnclosingClippedRect(root_pass->transform_to_root_target, target_rect),
       is_overlay});
  dc_layer_overlays->push_back(std::move(layer));
  base::UmaHistogramBoolean("GPU.DirectComposition.IsUnderlay", !is_overlay);
  return next;
}

QuadList::Iterator DCLayerOverlayProcessor::ProcessForOverlay(const gfx::RectF& display_rect,
                                                              AggregatedRenderPass* root_pass,
                                                              QuadList::Iterator it) {
  const DrawQuad* quad = *it;
  // An unchanged opaque layer over an unchanged display leaves nothing below it to redraw.
  if (IsOpaque(quad) && display_rect == previous_display_rect_ &&
      quad->shared_quad_state->quad_to_target_transform.Preserves2dAxisAlignment()) {
    RemoveOverlayDamageRect(quad);
  }
  // Erasing invalidates `quad`, so whatever is read from it has to come earlier. The returned
  // iterator stands on the quad that followed.
  return root_pass->quad_list.EraseAndInvalidateAllPointers(it);
}

void DCLayerOverlayProcessor::ProcessForUnderlay(const gfx::RectF& display_rect,
                                                 AggregatedRenderPass* root_pass,
                                                 const gfx::Rect& quad_rectangle,
                                                 QuadList::Iterator it, size_t layer_index,
                                                 gfx::Rect* damage_rect, DCLayerOverlay* layer) {
  // Later quads lie further back and so get lower layers: with no layer made yet the order is -1,
  // with one already made it is -2.
  layer->z_order = -static_cast<int>(layer_index + 1);
  const DrawQuad* quad = *it;
  const bool preserves_2d_axis_alignment =
      quad->shared_quad_state->quad_to_target_transform.Preserves2dAxisAlignment();
  // A blend mode other than kSrcOver counts as opaque here, so such a quad gets the transparent
  // replacement below rather than the kDstOut one.
  const bool is_opaque =
      IsOpaque(quad) || quad->shared_quad_state->blend_mode != SkBlendMode::kSrcOver;
  // The damage bookkeeping reads the quad's state before the quad is replaced.
  const bool display_rect_changed = !(display_rect == previous_display_rect_);
  const bool underlay_rect_unchanged = IsPreviousFrameUnderlayRect(quad_rectangle, layer_index);
  // One flag serves all underlays and holds the opacity of the last one processed, so it is read
  // before it is overwritten.
  const bool opacity_changed = is_opaque != previous_frame_underlay_is_opaque_;
  previous_frame_underlay_is_opaque_ = is_opaque;
  // An underlay with the same rect, opacity and display rect as before leaves its hole as it was,
  // so its damage can go. Any change means drawing the hole again. The rect then joins both damage
  // records, because UpdateRootDamageRect may rebuild damage_rect from the list alone.
  if (!opacity_changed && underlay_rect_unchanged && preserves_2d_axis_alignment &&
      !display_rect_changed) {
    RemoveOverlayDamageRect(quad);
  } else {
    damage_rect->Union(quad_rectangle);
    surface_damage_rect_list_.push_back(quad_rectangle);
  }

  // The hole keeps the quad's state, so its opacity and rounded corners shape it.
  if (is_opaque) {
    root_pass->ReplaceExistingQuadWithSolidColor(it, SK_ColorTRANSPARENT, SkBlendMode::kSrcOver);
  } else {
    // kDstOut scales what is already drawn by one minus the source's alpha: a quad at opacity 0.25
    // keeps 75% of the content behind it and lets the layer show through the rest.
    root_pass->ReplaceExistingQuadWithSolidColor(it, SK_ColorBLACK, SkBlendMode::kDstOut);
  }
}

// Only notes the index; the entry stays in the list so that the other indices remain valid. A quad
// without a usable index keeps its damage.
void DCLayerOverlayProcessor::RemoveOverlayDamageRect(const DrawQuad* quad) {
  const std::optional<size_t>& damage_index = quad->shared_quad_state->overlay_damage_index;
  if (damage_index && *damage_index < surface_damage_rect_list_.size()) {
    damages_to_be_removed_.push_back(*damage_index);
  }
}

void DCLayerOverlayProcessor::UpdateRootDamageRect(const gfx::RectF& display_rect,
                                                   gfx::Rect* damage_rect) {
  // Damage may be dropped only when the layers and the display rect equal those of the previous
  // frame. Otherwise the noted indices have no effect, and the damage grows by the area the
  // earlier layers covered.
  const bool layers_unchanged = !current_frame_overlay_rects_.empty() &&
                                current_frame_overlay_rects_ == previous_frame_overlay_rects_ &&
                                display_rect == previous_display_rect_;
  if (layers_unchanged) {
    // Rebuilt entry by entry, since dropped damage cannot be taken back out of the already joined
    // damage_rect.
    gfx::Rect root_damage;
    for (size_t i = 0; i < surface_damage_rect_list_.size(); ++i) {
      if (std::find(damages_to_be_removed_.begin(), damages_to_be_removed_.end(), i) !=
          damages_to_be_removed_.end()) {
        continue;
      }
      gfx::Rect rect = surface_damage_rect_list_[i];
      // Damage below a layer that covers it needs no redraw.
      for (size_t removed : damages_to_be_removed_) {
        // Lower indices lie in front. Subtract shrinks a rect only if what remains is still a
        // rect: 100x100 less its top 100x60 leaves 100x40, while a hole in the middle leaves it
        // whole.
        if (removed < i) rect.Subtract(surface_damage_rect_list_[removed]);
      }
      root_damage.Union(rect);
    }
    *damage_rect = root_damage;
  } else {
    damage_rect->Union(PreviousFrameOverlayDamageContribution());
  }
  damage_rect->Intersect(gfx::ToEnclosingRect(display_rect));
  // The indices belong to this frame's damage list and would point at unrelated entries in the
  // next.
  damages_to_be_removed_.clear();
}

void DCLayerOverlayProcessor::InsertDebugBorderDrawQuad(
    const std::vector<DCLayerOverlay>& dc_layer_overlays, AggregatedRenderPass* root_pass,
    const gfx::RectF& display_rect, gfx::Rect* damage_rect) {
  const SharedQuadState* state = root_pass->CreateAndAppendSharedQuadState();
  QuadList& quad_list = root_pass->quad_list;
  auto insert_border = [&](gfx::Rect rect, SkColor color) {
    rect.Outset(kDebugBorderOutset);
    auto it =
        quad_list.InsertBeforeAndInvalidateAllPointers<DebugBorderDrawQuad>(quad_list.begin(), 1);
    static_cast<DebugBorderDrawQuad*>(*it)->SetNew(state, rect, rect, color, kDebugBorderWidth);
  };
  // Drawn before damage_rect is widened below, so the green border outlines the damage really
  // computed for the frame.
  insert_border(*damage_rect, SK_ColorGREEN);
  for (const DCLayerOverlay& layer : dc_layer_overlays) {
    gfx::RectF rect = layer.transform.MapRect(gfx::RectF(layer.quad_rect));
    if (layer.clip_rect) rect.Intersect(gfx::RectF(*layer.clip_rect));
    insert_border(gfx::ToEnclosingRect(rect), layer.z_order < 1 ? SK_ColorBLUE : SK_ColorRED);
  }
  // The whole display is redrawn, so that borders left by the previous frame do not stay on
  // screen.
  damage_rect->Union(gfx::ToEnclosingRect(display_rect));
}

}  // namespace loom
