/*
 * Turns one draw quad into the description of a hardware overlay plane, or gives the reason why it
 * cannot be one. FromDrawQuad makes the checks shared by the quad kinds, then hands over by
 * material to a helper; apart from video holes, which carry no resource, those helpers meet again
 * in FromDrawQuadResource for geometry, damage, clipping and tracking id. The candidate is filled
 * step by step and the order counts: FromDrawQuadResource sets the resource size before
 * AssignDamage scales by it. The remaining static methods judge a quad alone or against a range of
 * quads that the caller picks.
 */
#include "loom/service/display/overlays/overlay_candidate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "loom/service/display/resources/display_resource_provider.h"
#include "platform/base/hash/hash.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/cc/base/math_util.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/video_hole_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/skia/sk_deferred_display_list.h"

namespace loom {
namespace {

// An absolute tolerance, not a relative one: an axis component or an opacity closer to 0 than this
// counts as 0.
constexpr float kFloatEpsilon = 1.1920929e-7f;
// Float sizes this small count as empty.
constexpr float kTrivialSize = 1.0f / (1 << 20);

using Status = OverlayCandidate::CandidateStatus;

// NaN fails the comparison and so becomes 0 as well, which makes a 0 / 0 size in FromTileQuad end
// as an empty one.
float NonTrivial(float value) { return value > kTrivialSize ? value : 0.0f; }

// The tolerance absorbs rounding noise: a quarter turn whose cosine came out as -4.4e-8 still
// reads as 0. A real scale below the tolerance reads as 0 too, and OverlayTransformOf then finds
// no match for it.
int Sign(float value) {
  if (std::abs(value) < kFloatEpsilon) return 0;
  return value > 0.0f ? 1 : -1;
}

// Stricter than OpaqueForOverlay, because rounded corners let what lies behind show through. Use
// this test to decide whether a quad hides others, as EstimateVisibleDamage does.
bool DrawnOpaquely(const DrawQuad* quad) {
  const SharedQuadState* state = quad->shared_quad_state;
  return !quad->needs_blending && state->opacity >= 1.0f &&
         state->blend_mode == SkBlendMode::kSrcOver &&
         state->mask_filter_info.rounded_corner_bounds().GetType() == gfx::RRectF::Type::kEmpty;
}

// Leaves rounded corners out of the answer, since the candidate reports them separately in
// has_rounded_corners.
bool OpaqueForOverlay(const DrawQuad* quad) {
  const SharedQuadState* state = quad->shared_quad_state;
  return !quad->needs_blending && state->opacity >= 1.0f &&
         state->blend_mode == SkBlendMode::kSrcOver;
}

// The plane transform that shows the quad as `transform` draws it, or INVALID.
gfx::OverlayTransform OverlayTransformOf(const gfx::Transform& transform, bool y_flipped) {
  // A plane can be mirrored or turned by quarter turns but not skewed or tilted, so a rotation by
  // 30 degrees ends here.
  if (!transform.Preserves2dAxisAlignment()) return gfx::OVERLAY_TRANSFORM_INVALID;
  const gfx::Vector3dF x_axis = cc::MathUtil::GetXAxis(transform);
  gfx::Vector3dF y_axis = cc::MathUtil::GetYAxis(transform);
  // A resource stored bottom-up is already mirrored, so the flip is folded into the matrix. With
  // an identity transform yy becomes -1 and the result is FLIP_VERTICAL; with a transform that
  // mirrors vertically the two cancel out to NONE.
  if (y_flipped) y_axis.Scale(-1.0f);
  if (Sign(x_axis.z()) != 0 || Sign(y_axis.z()) != 0) return gfx::OVERLAY_TRANSFORM_INVALID;
  const int xx = Sign(x_axis.x());
  const int xy = Sign(x_axis.y());
  const int yx = Sign(y_axis.x());
  const int yy = Sign(y_axis.y());
  // Only directions are compared, not lengths: a scale of 2 or 0.5 gives the same signs, and the
  // scaling itself is carried by the display rect.
  if (xy == 0 && yx == 0) {
    if (xx == 1 && yy == 1) return gfx::OVERLAY_TRANSFORM_NONE;
    if (xx == -1 && yy == 1) return gfx::OVERLAY_TRANSFORM_FLIP_HORIZONTAL;
    if (xx == 1 && yy == -1) return gfx::OVERLAY_TRANSFORM_FLIP_VERTICAL;
    if (xx == -1 && yy == -1) return gfx::OVERLAY_TRANSFORM_ROTATE_180;
  }
  if (xx == 0 && yy == 0) {
    // The x axis points to +y and the y axis to -x, which is a clockwise quarter turn as y grows
    // downwards.
    if (xy == 1 && yx == -1) return gfx::OVERLAY_TRANSFORM_ROTATE_90;
    if (xy == -1 && yx == 1) return gfx::OVERLAY_TRANSFORM_ROTATE_270;
  }
  // Reached by a quarter turn combined with a mirror, such as xy == 1 and yx == 1, and by an axis
  // that collapsed to 0.
  return gfx::OVERLAY_TRANSFORM_INVALID;
}

gfx::RectF NonNegativeRectF(const gfx::Rect& rect) {
  return gfx::RectF(rect.x(), rect.y(), std::max(rect.width(), 0), std::max(rect.height(), 0));
}

// The quad's damage in target space.
gfx::Rect QuadDamageRect(const DrawQuad* quad, const std::vector<gfx::Rect>& surface_damage_rects) {
  const SharedQuadState* state = quad->shared_quad_state;
  // A quad with an index owns one entry of the list, returned as it stands and not cut to the
  // quad. An index past the end counts as no damage.
  if (state->overlay_damage_index) {
    const size_t index = *state->overlay_damage_index;
    return index < surface_damage_rects.size() ? surface_damage_rects[index] : gfx::Rect();
  }
  gfx::Rect damage =
      gfx::ToRoundedRect(state->quad_to_target_transform.MapRect(gfx::RectF(quad->rect)));
  // Without an index the quad gets its share of the bounding box of the whole list, which can be
  // too large but not too small. Damage at (0,0,10,10) and (90,90,10,10) unites to 100x100, so a
  // quad at (40,40,20,20) counts as fully damaged although neither rect touches it.
  gfx::Rect all_damage;
  for (const gfx::Rect& rect : surface_damage_rects) all_damage.Union(rect);
  damage.Intersect(all_damage);
  return damage;
}

// The quad's full rect in whole target pixels. Neither visible_rect nor the clip rect is applied,
// so a clipped quad still counts with its unclipped extent.
gfx::Rect MappedQuadRect(const DrawQuad* quad) {
  return gfx::ToRoundedRect(cc::MathUtil::MapClippedRect(
      quad->shared_quad_state->quad_to_target_transform, gfx::RectF(quad->rect)));
}

// Lets callers pass a null list. The returned reference stays valid because the empty list is a
// function-local static.
const std::vector<gfx::Rect>& DamageList(const std::vector<gfx::Rect>* list) {
  static const std::vector<gfx::Rect> kEmpty;
  return list ? *list : kEmpty;
}

// Applied to quads with a resource only; solid colour and render-pass quads have no buffer whose
// format could be refused.
bool IsScanoutFormat(gfx::BufferFormat format) {
  switch (format) {
    case gfx::BufferFormat::BGR_565:
    case gfx::BufferFormat::RGBX_8888:
    case gfx::BufferFormat::RGBA_8888:
    case gfx::BufferFormat::BGRX_8888:
    case gfx::BufferFormat::BGRA_8888:
    case gfx::BufferFormat::YUV_420_BIPLANAR:
    case gfx::BufferFormat::P010:
      return true;
    default:
      return false;
  }
}

// `value` rounded half away from zero, a trivial value counting as 0, made even.
int EvenRounded(float value) {
  const int rounded =
      value <= kTrivialSize ? 0 : base::saturated_cast<int>(std::round(static_cast<double>(value)));
  // Integer division drops the odd pixel: 100.6 rounds to 101 and gives 100, while 1.2 gives 0.
  return rounded / 2 * 2;
}

}  // namespace

// Defaulted here, where sk_deferred_display_list.h is included: copying or destroying the sk_sp
// member needs the full type, which the header only declares.
OverlayCandidate::OverlayCandidate() = default;
OverlayCandidate::OverlayCandidate(const OverlayCandidate& other) = default;
OverlayCandidate& OverlayCandidate::operator=(const OverlayCandidate& other) = default;
OverlayCandidate::~OverlayCandidate() = default;

bool OverlayCandidate::RequiresOverlay(const DrawQuad* quad) {
  switch (quad->material) {
    case DrawQuad::Material::kVideoHole:
      return true;
    case DrawQuad::Material::kYuvVideoContent:
      return YUVVideoDrawQuad::MaterialCast(quad)->protected_video_type ==
             gfx::ProtectedVideoType::kHardwareProtected;
    case DrawQuad::Material::kTextureContent: {
      const TextureDrawQuad* texture = TextureDrawQuad::MaterialCast(quad);
      return texture->protected_video_type == gfx::ProtectedVideoType::kHardwareProtected ||
             texture->overlay_priority_hint == gfx::OverlayPriorityHint::kRequired;
    }
    default:
      return false;
  }
}

// Errs towards visible: apart from zero opacity, transparency is recognised for solid colours
// only. A texture whose texels are all transparent still counts as visible.
bool OverlayCandidate::IsInvisibleQuad(const DrawQuad* quad) {
  const float opacity = quad->shared_quad_state->opacity;
  if (std::abs(opacity) < kFloatEpsilon) return true;
  // A solid quad drawn without blending writes its colour whatever its alpha is, so the alpha test
  // below applies to blended ones only.
  if (quad->material != DrawQuad::Material::kSolidColor || DrawnOpaquely(quad)) return false;
  // Opacity and colour alpha multiply. Opacity 0.5 with alpha 0 gives 0, invisible; opacity 1 with
  // alpha 1 gives about 0.0039, which is far above the tolerance and visible.
  const float alpha =
      opacity * static_cast<float>(SkColorGetA(SolidColorDrawQuad::MaterialCast(quad)->color)) /
      255.0f;
  return std::abs(alpha) < kFloatEpsilon;
}

bool OverlayCandidate::IsOccluded(const OverlayCandidate& candidate,
                                  QuadList::ConstIterator quad_list_begin,
                                  QuadList::ConstIterator quad_list_end) {
  // Both sides are compared in whole pixels, so a sliver of overlap is ignored. A candidate from x
  // 0 to 100.3 and a quad starting at 100.2 both round to the edge 100 and do not intersect.
  const gfx::Rect display_rect = gfx::ToRoundedRect(candidate.display_rect);
  for (auto it = quad_list_begin; it != quad_list_end; ++it) {
    if (IsInvisibleQuad(*it)) continue;
    if (MappedQuadRect(*it).Intersects(display_rect)) return true;
  }
  return false;
}

// A backdrop filter reads the pixels behind its quad, so a candidate under one cannot simply be
// lifted out onto its own plane. Unlike IsOccluded, this compares unrounded rects, so even a
// fractional overlap counts, and it does not skip invisible quads.
bool OverlayCandidate::IsOccludedByFilteredQuad(
    const OverlayCandidate& candidate, QuadList::ConstIterator quad_list_begin,
    QuadList::ConstIterator quad_list_end,
    const OverlayProcessorInterface::FilterOperationsMap& render_pass_backdrop_filters) {
  for (auto it = quad_list_begin; it != quad_list_end; ++it) {
    const DrawQuad* quad = *it;
    if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
    const gfx::RectF target_rect = cc::MathUtil::MapClippedRect(
        quad->shared_quad_state->quad_to_target_transform, gfx::RectF(quad->rect));
    // The map is keyed by render pass id; the presence of an entry is enough and its filters are
    // not looked at.
    if (target_rect.Intersects(candidate.display_rect) &&
        render_pass_backdrop_filters.contains(
            AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id)) {
      return true;
    }
  }
  return false;
}

int OverlayCandidate::EstimateVisibleDamage(const DrawQuad* quad,
                                            const std::vector<gfx::Rect>& surface_damage_rect_list,
                                            QuadList::ConstIterator quad_list_begin,
                                            QuadList::ConstIterator quad_list_end) {
  const gfx::Rect damage = QuadDamageRect(quad, surface_damage_rect_list);
  // Overlapping occluders are each subtracted in full.
  int64_t occluded = 0;
  for (auto it = quad_list_begin; it != quad_list_end; ++it) {
    // Translucent quads and quads with rounded corners leave damage showing through, so they
    // subtract nothing.
    if (IsInvisibleQuad(*it) || !DrawnOpaquely(*it)) continue;
    occluded += gfx::IntersectRects(MappedQuadRect(*it), damage).size().GetArea();
  }
  // Can go negative because of shared areas: with damage of 100x100 and two opaque quads over the
  // same 60x100 part, 10000 - 12000 gives -2000, which is reported as 0. The result is thus a low
  // estimate when occluders overlap.
  const int64_t visible = damage.size().GetArea() - occluded;
  return visible < 1 ? 0 : base::saturated_cast<int>(visible);
}

// Expects a freshly constructed candidate: fields that do not apply to the quad's kind are not
// reset, so solid_color or render_pass_draw_quad from an earlier call would survive. Solid colour
// and render-pass quads also rely on the default uv_rect covering the whole resource.
OverlayCandidate::CandidateStatus OverlayCandidate::FromDrawQuad(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const SkM44& output_color_matrix, const DrawQuad* quad, const gfx::RectF& primary_rect,
    OverlayCandidate* candidate, bool is_delegated_context) {
  // A default SkM44 is the identity. A plane bypasses the step that would apply any other matrix,
  // so its colours would differ from the rest of the frame.
  if (!(output_color_matrix == SkM44())) return Status::kFailColorMatrix;
  const SharedQuadState* state = quad->shared_quad_state;
  // The tolerance lets 0.99999994 pass as full opacity, while OpaqueForOverlay asks for at least 1
  // and reports such a quad as not opaque.
  if (std::abs(state->opacity - 1.0f) >= kFloatEpsilon && !is_delegated_context) {
    return Status::kFailOpacity;
  }
  candidate->opacity = state->opacity;
  candidate->rounded_corners = state->mask_filter_info.rounded_corner_bounds();
  if (state->blend_mode != SkBlendMode::kSrc && state->blend_mode != SkBlendMode::kSrcOver) {
    return Status::kFailBlendMode;
  }
  // Must be set before the dispatch below, as FromTextureQuad reads it to decide whether to bake
  // in the clip.
  candidate->requires_overlay = RequiresOverlay(quad);
  candidate->overlay_damage_index =
      state->overlay_damage_index ? base::saturated_cast<int>(*state->overlay_damage_index) : -1;

  switch (quad->material) {
    case DrawQuad::Material::kAggregatedRenderPass:
      if (!is_delegated_context) return Status::kFailQuadKind;
      return FromAggregateQuad(resource_provider, surface_damage_rect_list, quad, candidate,
                               primary_rect);
    case DrawQuad::Material::kSolidColor:
      if (!is_delegated_context) return Status::kFailQuadKind;
      return FromSolidColorQuad(resource_provider, surface_damage_rect_list, quad, candidate,
                                primary_rect);
    case DrawQuad::Material::kStreamVideoContent:
      return FromStreamVideoQuad(resource_provider, surface_damage_rect_list,
                                 StreamVideoDrawQuad::MaterialCast(quad), candidate,
                                 is_delegated_context, primary_rect);
    case DrawQuad::Material::kTextureContent:
      return FromTextureQuad(resource_provider, surface_damage_rect_list,
                             TextureDrawQuad::MaterialCast(quad), primary_rect, candidate,
                             is_delegated_context);
    case DrawQuad::Material::kTiledContent:
      if (!is_delegated_context) return Status::kFailQuadKind;
      return FromTileQuad(resource_provider, surface_damage_rect_list,
                          TileDrawQuad::MaterialCast(quad), primary_rect, candidate);
    case DrawQuad::Material::kVideoHole:
      return FromVideoHoleQuad(surface_damage_rect_list, VideoHoleDrawQuad::MaterialCast(quad),
                               candidate);
    default:
      return Status::kFailQuadKind;
  }
}

OverlayCandidate::CandidateStatus OverlayCandidate::FromAggregateQuad(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const DrawQuad* quad, OverlayCandidate* candidate, const gfx::RectF& primary_rect) {
  // With the invalid id, the shared code skips the format, colour space and mailbox lookups and
  // takes the size from the display rect.
  const Status status = FromDrawQuadResource(
      resource_provider, surface_damage_rect_list, quad, kInvalidResourceId,
      /*y_flipped=*/false, candidate, /*is_delegated_context=*/true, primary_rect);
  if (status == Status::kSuccess) {
    // Borrowed, not copied: the quad has to outlive each use of this pointer, including uses
    // through copies of the candidate.
    candidate->render_pass_draw_quad = AggregatedRenderPassDrawQuad::MaterialCast(quad);
  }
  return status;
}

OverlayCandidate::CandidateStatus OverlayCandidate::FromSolidColorQuad(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const DrawQuad* quad, OverlayCandidate* candidate, const gfx::RectF& primary_rect) {
  const Status status = FromDrawQuadResource(
      resource_provider, surface_damage_rect_list, quad, kInvalidResourceId,
      /*y_flipped=*/false, candidate, /*is_delegated_context=*/true, primary_rect);
  if (status == Status::kSuccess) {
    candidate->solid_color = SolidColorDrawQuad::MaterialCast(quad)->color;
  }
  return status;
}

OverlayCandidate::CandidateStatus OverlayCandidate::FromStreamVideoQuad(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const StreamVideoDrawQuad* quad, OverlayCandidate* candidate, bool is_delegated_context,
    const gfx::RectF& primary_rect) {
  const Status status =
      FromDrawQuadResource(resource_provider, surface_damage_rect_list, quad, quad->resource_id(),
                           /*y_flipped=*/false, candidate, is_delegated_context, primary_rect);
  if (status == Status::kSuccess) {
    candidate->resource_size_in_pixels = quad->resource_size_in_pixels;
    candidate->uv_rect = gfx::BoundingRect(quad->uv_top_left, quad->uv_bottom_right);
  }
  return status;
}

OverlayCandidate::CandidateStatus OverlayCandidate::FromTextureQuad(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const TextureDrawQuad* quad, const gfx::RectF& primary_rect, OverlayCandidate* candidate,
    bool is_delegated_context) {
  // The low hint is a request to stay out of overlays, and a delegated context ignores it.
  if (!is_delegated_context && quad->overlay_priority_hint == gfx::OverlayPriorityHint::kLow) {
    return Status::kFailLowPriority;
  }
  if (quad->nearest_neighbor) return Status::kFailNearestNeighbor;
  // The background shows through transparent texels and a plane does not draw it. Transparent adds
  // nothing, and black is accepted only for a quad drawn opaquely; a white background is refused
  // in either case.
  if (quad->background_color != SK_ColorTRANSPARENT &&
      (quad->background_color != SK_ColorBLACK || !DrawnOpaquely(quad))) {
    return Status::kFailBlendMode;
  }
  // Has to precede FromDrawQuadResource, which crops uv_rect along with the display rect in a
  // delegated context. Set afterwards, it would undo that crop.
  candidate->uv_rect = gfx::BoundingRect(quad->uv_top_left, quad->uv_bottom_right);
  const Status status =
      FromDrawQuadResource(resource_provider, surface_damage_rect_list, quad, quad->resource_id(),
                           quad->y_flipped, candidate, is_delegated_context, primary_rect);
  if (status != Status::kSuccess) return status;
  // In a delegated context the clip has already been applied by ApplyClip, so it is not applied
  // again here.
  if (!is_delegated_context && candidate->requires_overlay) {
    HandleClipAndSubsampling(candidate, primary_rect);
  }
  candidate->priority_hint = gfx::OverlayPriorityHint::kRegular;
  return Status::kSuccess;
}

OverlayCandidate::CandidateStatus OverlayCandidate::FromTileQuad(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const TileDrawQuad* quad, const gfx::RectF& primary_rect, OverlayCandidate* candidate) {
  if (quad->nearest_neighbor) return Status::kFailNearestNeighbor;
  const ResourceId resource_id = quad->resources.ids[0];
  // A resource the provider does not offer for overlays fails below; its size is not read.
  const gfx::Size size = resource_provider->IsOverlayCandidate(resource_id)
                             ? resource_provider->GetResourceBackedSize(resource_id)
                             : gfx::Size();
  candidate->resource_size_in_pixels = size;
  const gfx::RectF& tex = quad->tex_coord_rect;
  const float width = static_cast<float>(size.width());
  const float height = static_cast<float>(size.height());
  // Tile coordinates come in texels and are normalised here: a tex_coord_rect of (0,0,128,64) in a
  // 256x256 resource becomes (0,0,0.5,0.25).
  candidate->uv_rect =
      gfx::RectF(tex.x() / width, tex.y() / height, NonTrivial(tex.width() / width),
                 NonTrivial(tex.height() / height));
  return FromDrawQuadResource(resource_provider, surface_damage_rect_list, quad, resource_id,
                              /*y_flipped=*/false, candidate, /*is_delegated_context=*/true,
                              primary_rect);
}

// A hole stands for content that arrives by another route, so there is no resource to check or
// look up. Neither the clip rect nor the visible rect is consulted.
OverlayCandidate::CandidateStatus OverlayCandidate::FromVideoHoleQuad(
    std::vector<gfx::Rect>* surface_damage_rect_list, const VideoHoleDrawQuad* quad,
    OverlayCandidate* candidate) {
  const SharedQuadState* state = quad->shared_quad_state;
  const gfx::OverlayTransform transform =
      OverlayTransformOf(state->quad_to_target_transform, /*y_flipped=*/false);
  if (transform == gfx::OVERLAY_TRANSFORM_INVALID) return Status::kFailTransform;
  candidate->display_rect = state->quad_to_target_transform.MapRect(NonNegativeRectF(quad->rect));
  candidate->transform = transform;
  candidate->is_opaque = OpaqueForOverlay(quad);
  candidate->has_rounded_corners = !state->mask_filter_info.rounded_corner_bounds().IsEmpty();
  AssignDamage(quad, DamageList(surface_damage_rect_list), candidate);
  uint8_t bytes[16];
  // The id comes from the plane id alone, not from the rect as in FromDrawQuadResource, so a hole
  // keeps its tracking id when it moves or is resized.
  const uint64_t high = quad->overlay_plane_id.GetHighForSerialization();
  const uint64_t low = quad->overlay_plane_id.GetLowForSerialization();
  std::memcpy(bytes, &high, sizeof(high));
  std::memcpy(bytes + sizeof(high), &low, sizeof(low));
  candidate->tracking_id = static_cast<uint32_t>(base::FastHash(std::span<const uint8_t>(bytes)));
  return Status::kSuccess;
}

OverlayCandidate::CandidateStatus OverlayCandidate::FromDrawQuadResource(
    DisplayResourceProvider* resource_provider, std::vector<gfx::Rect>* surface_damage_rect_list,
    const DrawQuad* quad, ResourceId resource_id, bool y_flipped, OverlayCandidate* candidate,
    bool is_delegated_context, const gfx::RectF& primary_rect) {
  const bool has_resource = resource_id != kInvalidResourceId;
  // Only resources the provider holds are overlay candidates, so the lookups below are safe.
  if (has_resource && !resource_provider->IsOverlayCandidate(resource_id)) {
    return Status::kFailResourceNotOverlay;
  }
  // Tested before the lookups, so a quad that shows nothing fails with this status even if its
  // format would be refused too.
  if (quad->visible_rect.width() == 0 || quad->visible_rect.height() == 0) {
    return Status::kFailEmptyVisibleRect;
  }
  if (has_resource) {
    candidate->format = resource_provider->GetBufferFormat(resource_id);
    candidate->color_space = resource_provider->GetColorSpace(resource_id);
    candidate->hdr_metadata = resource_provider->GetHDRMetadata(resource_id);
    if (!IsScanoutFormat(candidate->format)) return Status::kFailBufferFormat;
  }
  const SharedQuadState* state = quad->shared_quad_state;
  const gfx::OverlayTransform transform =
      OverlayTransformOf(state->quad_to_target_transform, y_flipped);
  if (transform == gfx::OVERLAY_TRANSFORM_INVALID) return Status::kFailTransform;
  candidate->transform = transform;
  candidate->display_rect = state->quad_to_target_transform.MapRect(NonNegativeRectF(quad->rect));
  candidate->clip_rect = state->clip_rect;
  candidate->is_opaque = OpaqueForOverlay(quad);
  candidate->has_rounded_corners = !state->mask_filter_info.rounded_corner_bounds().IsEmpty();
  // Without a buffer, one resource pixel stands for one target pixel. This reads the display rect
  // before any clip, so the size describes the whole quad.
  candidate->resource_size_in_pixels =
      has_resource
          ? resource_provider->GetResourceBackedSize(resource_id)
          : gfx::Size(std::max(base::saturated_cast<int>(candidate->display_rect.width()), 0),
                      std::max(base::saturated_cast<int>(candidate->display_rect.height()), 0));
  // Needs the resource size from the statement above to scale the damage.
  AssignDamage(quad, DamageList(surface_damage_rect_list), candidate);
  candidate->resource_id = resource_id;
  if (has_resource) candidate->mailbox = resource_provider->GetMailbox(resource_id);
  if (is_delegated_context) {
    // Clip rect first, then primary rect; each call crops what the one before left. The clip_rect
    // field stays set although it has been applied. Outside a delegated context it is handed on
    // unapplied.
    if (candidate->clip_rect) ApplyClip(candidate, gfx::RectF(*candidate->clip_rect));
    ApplyClip(candidate, primary_rect);
  }

  const FrameSinkId frame_sink_id =
      has_resource ? resource_provider->GetSurfaceId(resource_id).frame_sink_id() : FrameSinkId();
  // The rect is in the quad's own space, so scrolling through the transform leaves the id
  // unchanged, while a new origin or size changes it. Two quads with equal rects and the same
  // frame sink get equal ids; quads without a resource share the default sink.
  const uint32_t words[6] = {static_cast<uint32_t>(quad->rect.x()),
                             static_cast<uint32_t>(quad->rect.y()),
                             static_cast<uint32_t>(quad->rect.width()),
                             static_cast<uint32_t>(quad->rect.height()),
                             frame_sink_id.client_id(),
                             frame_sink_id.sink_id()};
  uint8_t bytes[sizeof(words)];
  std::memcpy(bytes, words, sizeof(words));
  candidate->tracking_id = base::Hash(std::span<const uint8_t>(bytes));
  return Status::kSuccess;
}

// Carries the damage from target space back to the resource. With an identity transform, quad rect
// (10,20,100,50) and a 200x100 resource, damage (35,20,50,25) becomes (25,0,50,25) relative to the
// quad, and a scale of 2 on both axes gives (50,0,100,50).
void OverlayCandidate::AssignDamage(const DrawQuad* quad,
                                    const std::vector<gfx::Rect>& surface_damage_rect_list,
                                    OverlayCandidate* candidate) {
  const gfx::Rect damage = QuadDamageRect(quad, surface_damage_rect_list);
  candidate->damage_area_estimate = base::saturated_cast<int>(damage.size().GetArea());
  gfx::Transform inverse;
  // A transform that cannot be inverted offers no way back, so the whole resource is marked as
  // damaged rather than too little.
  if (!quad->shared_quad_state->quad_to_target_transform.GetInverse(&inverse)) {
    candidate->damage_rect =
        gfx::RectF(gfx::SizeF(std::max(candidate->resource_size_in_pixels.width(), 0),
                              std::max(candidate->resource_size_in_pixels.height(), 0)));
    return;
  }
  gfx::RectF resource_damage = inverse.MapRect(gfx::RectF(damage));
  resource_damage -= gfx::Vector2dF(quad->rect.x(), quad->rect.y());
  // Avoids a division by zero; for an empty quad the damage stays in quad units.
  if (quad->rect.width() != 0 && quad->rect.height() != 0) {
    const float x_scale = static_cast<float>(candidate->resource_size_in_pixels.width()) /
                          static_cast<float>(quad->rect.width());
    const float y_scale = static_cast<float>(candidate->resource_size_in_pixels.height()) /
                          static_cast<float>(quad->rect.height());
    resource_damage = gfx::RectF(gfx::ScalePoint(resource_damage.origin(), x_scale, y_scale),
                                 gfx::ScaleSize(resource_damage.size(), x_scale, y_scale));
  }
  candidate->damage_rect = resource_damage;
}

// Crops the picture and its place on screen together, so the rest is not stretched. Display
// (0,0,100,100) with the full uv and clip (50,0,100,100) gives display (50,0,50,100) and uv
// (0.5,0,0.5,1).
void OverlayCandidate::ApplyClip(OverlayCandidate* candidate, const gfx::RectF& clip_rect) {
  const gfx::RectF clipped = gfx::IntersectRects(candidate->display_rect, clip_rect);
  // The proportion is taken against the old display rect, so this has to come before display_rect
  // is overwritten.
  candidate->uv_rect =
      cc::MathUtil::ScaleRectProportional(candidate->uv_rect, candidate->display_rect, clipped);
  candidate->display_rect = clipped;
}

// Bakes the clip into a 4:2:0 candidate that must be an overlay, then aligns its source to chroma
// blocks. Other formats keep their clip_rect for the consumer to apply.
void OverlayCandidate::HandleClipAndSubsampling(OverlayCandidate* candidate,
                                                const gfx::RectF& primary_rect) {
  if (!candidate->clip_rect) return;
  if (candidate->format != gfx::BufferFormat::YUV_420_BIPLANAR &&
      candidate->format != gfx::BufferFormat::P010) {
    return;
  }
  gfx::Rect clip = *candidate->clip_rect;
  // An empty primary rect means no bound, not an empty screen; intersecting with it would wipe out
  // the candidate.
  if (primary_rect.width() != 0.0f && primary_rect.height() != 0.0f) {
    clip.Intersect(gfx::ToNearestRect(primary_rect));
  }
  const gfx::RectF clip_f(clip);
  // The clip may reach beyond the display rect, so the scaled result is cut back to the old uv.
  // Display (0,0,100,100) and clip (-50,0,100,100) scale the full uv to (-0.5,0,1,1), and the
  // intersection leaves (0,0,0.5,1).
  candidate->uv_rect.Intersect(
      cc::MathUtil::ScaleRectProportional(candidate->uv_rect, candidate->display_rect, clip_f));
  candidate->display_rect.Intersect(clip_f);
  // The clip now lives in the two rects; left set, it would be applied a second time.
  candidate->clip_rect.reset();
  candidate->display_rect = gfx::RectF(gfx::ToRoundedRect(candidate->display_rect));

  // Chroma comes in 2x2 blocks: show whole blocks only.
  const float width = static_cast<float>(candidate->resource_size_in_pixels.width());
  const float height = static_cast<float>(candidate->resource_size_in_pixels.height());
  if (width <= 0.0f || height <= 0.0f) return;
  const gfx::RectF& uv = candidate->uv_rect;
  // All four values are computed before uv_rect is assigned, because uv refers to that same field.
  // For a resource 1920 wide, a uv width worth 101.4 pixels rounds to 101, drops to 100 and is
  // stored as 100 / 1920.
  const int x = EvenRounded(uv.x() * width);
  const int y = EvenRounded(uv.y() * height);
  const int w = EvenRounded(uv.width() * width);
  const int h = EvenRounded(uv.height() * height);
  candidate->uv_rect =
      gfx::RectF(x / width, y / height, NonTrivial(w / width), NonTrivial(h / height));
}

}  // namespace loom
