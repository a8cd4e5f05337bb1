/*
 * Walks render passes from the front-most quad to the back, gathering what the quads passed so far
 * cover opaquely and cutting that from the visible rects of quads further back. The work goes by
 * shared quad state: when the walk meets a new one, the state before it joins the occluder, which
 * is then mapped into the new state's content space. The quads of the state are emptied, shrunk or
 * split against that copy. Areas of backdrop filters that move pixels are gathered on the way and
 * keep quads behind them from being split there.
 */
#include "loom/service/display/damage/overdraw_removal.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "loom/service/display/aggregation/aggregated_frame.h"
#include "loom/service/display/overlays/overlay_processor_interface.h"
#include "platform/base/check.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/numerics/checked_math.h"
#include "platform/cc/base/math_util.h"
#include "platform/cc/base/region.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gfx/geometry/insets_f.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/gfx/geometry/rrect_f.h"

namespace loom {
namespace {

using BackdropFilterRects = base::flat_map<AggregatedRenderPassId, gfx::Rect>;

// Share of a rounded corner's radius kept out of the occluder: enough to stay clear of the curve.
constexpr float kRoundedCornerInsetFactor = 0.3f;

// What one pass's walk carries from quad to quad.
struct PassOcclusion {
  // In the pass's target space: what the states before `last_sqs` cover.
  cc::Region occluder;
  cc::Region backdrop_filter_region;
  // The part of `occluder` that meets `last_sqs`, in that state's content space; stays empty when
  // the transform is more than a positive scale or translation, or has no inverse.
  cc::Region content_occluder;
  gfx::Rect content_backdrop_rect;
  // State of the quads being handled; not yet part of `occluder`.
  const SharedQuadState* last_sqs = nullptr;
  // False until a second state begins, so quads of the first state, with nothing in front of them,
  // are skipped.
  bool intersects_occluder = false;
};

bool IsNeverSplit(DrawQuad::Material material) {
  switch (material) {
    case DrawQuad::Material::kDebugBorder:
    case DrawQuad::Material::kStreamVideoContent:
    case DrawQuad::Material::kTextureContent:
    case DrawQuad::Material::kYuvVideoContent:
    case DrawQuad::Material::kVideoHole:
      return true;
    default:
      return false;
  }
}

// All conditions must hold before the state's rect may count as hiding what lies below it. Quarter
// turns pass the transform test, since they map a rect to a rect; a 45 degree turn does not.
bool CanOcclude(const SharedQuadState& sqs) {
  return sqs.opacity == 1.0f && sqs.are_contents_opaque &&
         (sqs.blend_mode == SkBlendMode::kSrcOver || sqs.blend_mode == SkBlendMode::kSrc) &&
         sqs.quad_to_target_transform.NonDegeneratePreserves2dAxisAlignment();
}

// The part of a rounded rect that its corners certainly do not cut.
gfx::Rect RoundedCornerInterior(const gfx::RRectF& rrect) {
  using Corner = gfx::RRectF::Corner;
  auto radius = [&rrect](Corner corner) { return rrect.GetCornerRadii(corner).x(); };
  const float upper_left = radius(Corner::kUpperLeft);
  const float upper_right = radius(Corner::kUpperRight);
  const float lower_right = radius(Corner::kLowerRight);
  const float lower_left = radius(Corner::kLowerLeft);
  gfx::RectF interior = rrect.rect();
  // Each side moves in by the larger of its two corners' share. A circular corner of radius r cuts
  // in about 0.293 r along its diagonal, so 0.3 r clears it: bounds of 100 x 100 with radius 10
  // leave (3, 3, 94, 94).
  interior.Inset(
      gfx::InsetsF::TLBR(kRoundedCornerInsetFactor * std::max(upper_right, upper_left),
                         kRoundedCornerInsetFactor * std::max(lower_left, upper_left),
                         kRoundedCornerInsetFactor * std::max(lower_left, lower_right),
                         kRoundedCornerInsetFactor * std::max(lower_right, upper_right)));
  return gfx::ToEnclosedRect(interior);
}

gfx::Rect OccludingRect(const SharedQuadState& sqs) {
  // Mapped inwards, as an occluder that is too large would hide visible pixels, while one that is
  // too small only costs overdraw.
  gfx::Rect rect = cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(
      sqs.quad_to_target_transform, sqs.visible_quad_layer_rect);
  if (sqs.mask_filter_info.HasRoundedCorners())
    rect.Intersect(RoundedCornerInterior(sqs.mask_filter_info.rounded_corner_bounds()));
  if (sqs.clip_rect) rect.Intersect(*sqs.clip_rect);
  return rect;
}

// Drops the smallest rects until the region is simple enough to test against cheaply.
void LimitComplexity(cc::Region* region, int limit) {
  while (region->GetRegionComplexity() > limit) {
    gfx::Rect smallest;
    int smallest_area = 0;
    bool first = true;
    for (const gfx::Rect& rect : *region) {
      // An area that overflows counts as the largest, so such a rect is dropped last.
      const int area = rect.size().GetCheckedArea().value_or(std::numeric_limits<int>::max());
      if (first || area < smallest_area) {
        smallest = rect;
        smallest_area = area;
        first = false;
      }
    }
    region->Subtract(smallest);
  }
}

// Merges edge-sharing rects of `region` into `rects`; fails once `limit` rects are needed.
bool ReduceComplexity(const cc::Region& region, size_t limit, std::vector<gfx::Rect>* rects) {
  rects->clear();
  for (const gfx::Rect& rect : region) {
    auto merged = std::find_if(rects->begin(), rects->end(), [&rect](const gfx::Rect& kept) {
      return kept.SharesEdgeWith(rect);
    });
    if (merged != rects->end()) {
      merged->Union(rect);
      continue;
    }
    rects->push_back(rect);
    // Reaching the limit already fails, so a limit of 4 allows at most 3 pieces.
    if (rects->size() >= limit) return false;
  }
  return true;
}

// Weighs the pixels a split would save, times the scale factor for each axis, against
// `min_fragments`. Bounds of 30 x 10 with 200 visible pixels save 100, which at scale 2 counts as
// 400: enough for a minimum of 399, but not of 400.
bool SplitSavesEnough(DrawQuad::Material material, const std::vector<gfx::Rect>& rects,
                      const gfx::Size& bounding_size, int min_fragments, float scale_factor) {
  if (IsNeverSplit(material)) return false;
  base::CheckedNumeric<int> area = 0;
  for (const gfx::Rect& rect : rects) area += base::CheckMul(rect.width(), rect.height());
  int visible_area = 0;
  if (!area.AssignIfValid(&visible_area)) return false;
  const std::optional<int> bounding_area = bounding_size.GetCheckedArea();
  if (!bounding_area) return true;
  int saved = 0;
  if (!base::CheckSub(*bounding_area, visible_area).AssignIfValid(&saved)) return false;
  return static_cast<float>(saved) * scale_factor * scale_factor >
         static_cast<float>(min_fragments);
}

// Passes without such a filter get no entry, which the walk takes to mean that there is nothing to
// protect.
BackdropFilterRects PixelMovingBackdropFilterRects(const AggregatedFrame& frame) {
  BackdropFilterRects rects;
  for (const auto& pass : frame.render_passes) {
    if (pass->backdrop_filters.IsEmpty() || !pass->backdrop_filters.HasFilterThatMovesPixels())
      continue;
    rects[pass->id] =
        cc::MathUtil::MapEnclosingClippedRect(pass->transform_to_root_target, pass->output_rect);
  }
  return rects;
}

// Keeps a rect that the region could not hold when an edge lies at the integer limit.
gfx::Rect PullInFromIntegerLimit(gfx::Rect rect) {
  constexpr int kMax = std::numeric_limits<int>::max();
  if (rect.x() == kMax) rect.set_x(kMax - 1);
  if (rect.y() == kMax) rect.set_y(kMax - 1);
  if (rect.width() == kMax) rect.set_width(kMax - 1);
  if (rect.height() == kMax) rect.set_height(kMax - 1);
  return rect;
}

// Closes the previous state, which must be set, and prepares `pass` for the quads of `sqs`. The
// previous state's rect joins the occluder only here, so quads that follow one another in one
// state do not hide each other.
void BeginSharedQuadState(const SharedQuadState* sqs, int occluder_rect_limit,
                          PassOcclusion* pass) {
  if (CanOcclude(*pass->last_sqs)) {
    pass->occluder.Union(OccludingRect(*pass->last_sqs));
    LimitComplexity(&pass->occluder, occluder_rect_limit);
  }
  pass->content_occluder.Clear();
  pass->content_backdrop_rect = gfx::Rect();
  pass->last_sqs = sqs;

  const gfx::Transform& transform = sqs->quad_to_target_transform;
  const gfx::Rect sqs_rect =
      cc::MathUtil::MapEnclosingClippedRect(transform, sqs->visible_quad_layer_rect);
  pass->intersects_occluder = pass->occluder.Intersects(sqs_rect);
  if (!pass->intersects_occluder || !transform.IsPositiveScaleOrTranslation()) return;

  gfx::Transform inverse;
  if (!transform.GetInverse(&inverse)) return;
  // Mapped inwards again, so fractions never enlarge the occluder: under a scale of 2, a target
  // rect 50 wide becomes 25 wide in content.
  for (const gfx::Rect& rect : pass->occluder) {
    if (!rect.Intersects(sqs_rect)) continue;
    pass->content_occluder.Union(PullInFromIntegerLimit(
        cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(inverse, rect)));
  }
  if (!sqs_rect.Intersects(pass->backdrop_filter_region.bounds())) return;
  for (const gfx::Rect& rect : pass->backdrop_filter_region) {
    pass->content_backdrop_rect.Union(
        cc::MathUtil::MapEnclosedRectWith2dAxisAlignedTransform(inverse, rect));
  }
}

// Shrinks or empties the quad at `it`, or splits it; returns the iterator at the quad last
// handled (the split quad follows its copies).
QuadList::Iterator RemoveOverdraw(QuadList* quads, QuadList::Iterator it, const PassOcclusion& pass,
                                  const OverdrawRemovalContext& context) {
  DrawQuad* quad = *it;
  gfx::Rect& visible_rect = quad->visible_rect;
  if (pass.content_occluder.Contains(visible_rect)) {
    visible_rect.set_size(gfx::Size());
    return it;
  }
  if (pass.content_occluder.Intersects(visible_rect)) {
    // Not empty, as the occluder does not contain the whole rect; a successful split therefore has
    // at least one piece.
    cc::Region visible(visible_rect);
    visible.Subtract(pass.content_occluder);
    visible_rect = visible.bounds();
    const RendererSettings& settings = *context.settings;
    std::vector<gfx::Rect>& split_rects = *context.split_rects;
    // ReduceComplexity must run before SplitSavesEnough, which reads the pieces it writes to
    // `split_rects`. Without a split the quad keeps the shrunk bounds set above.
    const bool split =
        !context.overlay_processor->DisableSplittingQuads() &&
        !visible.Intersects(pass.content_backdrop_rect) &&
        ReduceComplexity(visible, static_cast<size_t>(settings.split_rect_limit), &split_rects) &&
        SplitSavesEnough(quad->material, split_rects, visible_rect.size(),
                         settings.min_split_fragments, context.scale_factor);
    if (!split) return it;
    const size_t copies = split_rects.size() - 1;
    it = quads->InsertCopyBeforeDrawQuad(it, copies);
    // With three pieces there are two copies: two steps back from the original reach the first
    // copy, and each quad then takes one piece.
    QuadList::Iterator piece = it;
    for (size_t i = 0; i < copies; ++i) --piece;
    for (const gfx::Rect& rect : split_rects) {
      piece->visible_rect = rect;
      ++piece;
    }
    return it;
  }
  // Fallback for states whose occluder could not be mapped to content space, such as rotated ones.
  // The quad's bounds are tested in target space, and the quad is either hidden whole or left as
  // it is.
  if (pass.content_occluder.IsEmpty() &&
      pass.occluder.Contains(cc::MathUtil::MapEnclosingClippedRect(
          quad->shared_quad_state->quad_to_target_transform, visible_rect))) {
    visible_rect.set_size(gfx::Size());
  }
  return it;
}

void RemoveOverdrawInPass(AggregatedRenderPass* render_pass, const BackdropFilterRects& backdrops,
                          const OverdrawRemovalContext& context) {
  if (!render_pass->filters.IsEmpty() || !render_pass->backdrop_filters.IsEmpty() ||
      render_pass->quad_list.size() == 1) {
    return;
  }
  PassOcclusion pass;
  QuadList& quads = render_pass->quad_list;
  for (auto it = quads.begin(); it != quads.end(); ++it) {
    const DrawQuad* quad = *it;
    if (quad->material == DrawQuad::Material::kAggregatedRenderPass) {
      auto backdrop =
          backdrops.find(AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
      if (backdrop != backdrops.end()) pass.backdrop_filter_region.Union(backdrop->second);
      // Render pass quads are neither cut nor added to the occluder; they only mark the backdrop
      // area for quads behind them.
      continue;
    }
    const SharedQuadState* sqs = quad->shared_quad_state;
    // Skipped before `last_sqs` can change, so a state interrupted by such quads goes on as the
    // same one.
    if (sqs->sorting_context_id != 0) continue;
    if (!pass.last_sqs) pass.last_sqs = sqs;
    if (sqs != pass.last_sqs)
      BeginSharedQuadState(sqs, context.settings->occluder_rect_limit, &pass);
    if (!pass.intersects_occluder) continue;
    // Goes on from the last piece, so that the loop does not visit the pieces again.
    it = RemoveOverdraw(&quads, it, pass, context);
  }
}

}  // namespace

void RemoveOverdrawQuads(AggregatedFrame* frame, const OverdrawRemovalContext& context) {
  DCHECK(context.settings);
  DCHECK(context.overlay_processor);
  DCHECK(context.split_rects);
  if (frame->render_passes.empty()) return;
  const BackdropFilterRects backdrops = PixelMovingBackdropFilterRects(*frame);
  for (auto& render_pass : frame->render_passes)
    RemoveOverdrawInPass(render_pass.get(), backdrops, context);
}

}  // namespace loom
