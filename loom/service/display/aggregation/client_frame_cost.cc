#include "loom/service/display/aggregation/client_frame_cost.h"

#include <algorithm>
#include <cmath>

#include "platform/base/numerics/clamped_math.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/size.h"

namespace loom::client_frame_cost {
namespace {

// A backdrop blur runs along every row of the backdrop within its reach of the draw and then
// down every column of the draw, each line padded by the reach at both ends. The lines are the
// blur's work; each pixel drawn is then only read back and filled again. The blur reaches about
// 5 sigma each way, and no further than its largest sigma (532) takes it; for a large sigma
// that dwarfs the area drawn.
constexpr float kBlurReachPerSigma = 5;
constexpr int64_t kCostLargestBlurReach = 2660;

// What `pixels` cost at `parts` 256ths of a unit each.
int64_t PixelsCost(int64_t pixels, int64_t parts) { return pixels * parts / 256; }

int64_t FilterPixelWeight(const cc::FilterOperations& filters, const Weights& weights) {
  return filters.HasFilterThatMovesPixels() ? weights.moving_filter_pixel_256ths
                                            : weights.color_filter_pixel_256ths;
}

gfx::Size ClampedSizeOf(const gfx::Rect& rect) {
  return gfx::Size(std::min<int>(rect.width(), kCostLargestSide),
                   std::min<int>(rect.height(), kCostLargestSide));
}

int64_t ClampedAreaOf(const gfx::Rect& rect) {
  const gfx::Size size = ClampedSizeOf(rect);
  return int64_t{size.width()} * size.height();
}

// How far the blurs of `filters` reach, one after another.
int64_t BlurReachOf(const cc::FilterOperations& filters) {
  int64_t reach = 0;
  for (size_t i = 0; i < filters.size(); ++i) {
    const cc::FilterOperation& operation = filters.at(i);
    if (operation.type() != cc::FilterOperation::BLUR &&
        operation.type() != cc::FilterOperation::DROP_SHADOW) {
      continue;
    }
    const float one = operation.amount() * kBlurReachPerSigma;
    // Beyond the largest blur: as far as a blur goes; not a number: no blur.
    reach += one >= 0 && one < kCostLargestBlurReach ? static_cast<int64_t>(one)
             : one >= 0                              ? kCostLargestBlurReach
                                                     : 0;
  }
  return std::min<int64_t>(reach, kCostLargestSide);
}

// The pixels of the lines a blur of `reach` runs along to filter the backdrop of a draw of
// `size` in a pass of `pass_rows` rows.
int64_t BlurLinePixels(const gfx::Size& size, int64_t pass_rows, int64_t reach) {
  const int64_t width = size.width();
  const int64_t height = size.height();
  const int64_t rows = std::min(pass_rows, height + 2 * reach);
  return rows * (width + 2 * reach) + width * (height + 2 * reach);
}

// The size of what the quad covers in its pass, at most the pass.
gfx::Size DrawnSizeOf(const DrawQuad& quad, const gfx::Rect& pass_rect) {
  const gfx::RectF mapped =
      quad.shared_quad_state->quad_to_target_transform.MapRect(gfx::RectF(quad.visible_rect));
  auto side = [](float drawn, int pass) {
    // Not a number, or beyond the pass: the whole pass.
    return drawn < static_cast<float>(pass) ? static_cast<int>(std::ceil(drawn)) : pass;
  };
  const gfx::Size pass = ClampedSizeOf(pass_rect);
  return gfx::Size(side(mapped.width(), pass.width()), side(mapped.height(), pass.height()));
}

// The most a quad of `state` covers in a pass of `pass_area` pixels: the pass and its clip.
int64_t DrawnAreaLimit(const SharedQuadState& state, int64_t pass_area) {
  if (!state.clip_rect) return pass_area;
  return std::min(pass_area, ClampedAreaOf(*state.clip_rect));
}

// How much the state's transform scales an area.
double AreaScale(const SharedQuadState& state) {
  const gfx::Transform& transform = state.quad_to_target_transform;
  return std::abs(transform.rc(0, 0) * transform.rc(1, 1) -
                  transform.rc(0, 1) * transform.rc(1, 0));
}

int64_t DrawnArea(const gfx::Rect& visible_rect, int64_t limit, double scale) {
  const double area = static_cast<double>(ClampedAreaOf(visible_rect)) * scale;
  // Not a number, or beyond what the pass holds: the whole pass.
  if (!(area < static_cast<double>(limit))) return limit;
  return static_cast<int64_t>(area);
}

// The pixels the quad covers in its pass, at most the pass and its clip.
int64_t DrawnAreaOf(const DrawQuad& quad, const gfx::Rect& pass_rect) {
  const SharedQuadState& state = *quad.shared_quad_state;
  return DrawnArea(quad.visible_rect, DrawnAreaLimit(state, ClampedAreaOf(pass_rect)),
                   AreaScale(state));
}

}  // namespace

int64_t DisplayCapacity(const gfx::Size& display_size, base::TimeDelta frame_interval,
                        const Weights& weights) {
  const gfx::Rect screen(display_size);
  const int64_t fill = weights.quad + PixelsCost(ClampedAreaOf(screen), weights.filled_pixel_256ths);
  const int64_t target =
      weights.pass + PixelsCost(ClampedAreaOf(screen), weights.pass_pixel_256ths);
  const int64_t layer = target + 2 * fill;
  // A unit is about a nanosecond of the output's time.
  const int64_t interval = std::max<int64_t>(frame_interval.InMicroseconds(), 0) * 1000;
  return interval + kCapacityLayers * std::max<int64_t>(layer, 1);
}

int64_t QuadCost(const DrawQuad& quad, const gfx::Rect& pass_rect, const Weights& weights) {
  return PassQuadCosts(pass_rect, weights).Of(quad);
}

PassQuadCosts::PassQuadCosts(const gfx::Rect& pass_rect, const Weights& weights)
    : pass_area_(ClampedAreaOf(pass_rect)), weights_(weights) {}

void PassQuadCosts::SetState(const SharedQuadState& state) {
  state_ = &state;
  fixed_ = state.sorting_context_id != 0 ? weights_.sorted_quad : weights_.quad;
  filled_pixel_256ths_ = weights_.filled_pixel_256ths;
  if (state.blend_mode > SkBlendMode::kLastCoeffMode) {
    fixed_ += weights_.blended_quad;
    filled_pixel_256ths_ += weights_.blended_pixel_256ths;
    if (state.blend_mode > SkBlendMode::kLastSeparableMode)
      filled_pixel_256ths_ += weights_.non_separable_pixel_256ths;
  }
  video_pixel_256ths_ = filled_pixel_256ths_ + weights_.converted_pixel_256ths;
  limit_ = DrawnAreaLimit(state, pass_area_);
  scale_ = AreaScale(state);
  unscaled_ = scale_ == 1.0 && filled_pixel_256ths_ >= 0 && video_pixel_256ths_ >= 0;
}

int64_t PassQuadCosts::ConversionOfQuadOfState(const DrawQuad& quad) const {
  DCHECK_EQ(quad.shared_quad_state, state_);
  return PixelsCost(DrawnArea(quad.visible_rect, limit_, scale_), weights_.converted_pixel_256ths);
}

int64_t NewColorSpacesCost(int64_t count, const Weights& weights) {
  return base::ClampMul(count, weights.filtered_draw);
}

int64_t ConvertedPixelsCost(int64_t pixels, const Weights& weights) {
  return base::ClampMul(pixels, weights.converted_pixel_256ths) / 256;
}

int64_t FiltersCost(const RenderPassInternal& pass, const Weights& weights) {
  if (pass.filters.IsEmpty()) return 0;
  return weights.filtered_draw +
         PixelsCost(ClampedAreaOf(pass.output_rect), FilterPixelWeight(pass.filters, weights));
}

int64_t PassCost(const RenderPassInternal& pass, const Weights& weights) {
  return PassCost(pass.output_rect, weights);
}

int64_t PassCost(const gfx::Rect& output_rect, const Weights& weights) {
  return weights.pass + PixelsCost(ClampedAreaOf(output_rect), weights.pass_pixel_256ths);
}

int64_t BackdropCost(const DrawQuad& quad, const cc::FilterOperations& backdrop_filters,
                     const gfx::Rect& pass_rect, const Weights& weights) {
  if (backdrop_filters.IsEmpty()) return 0;
  const int64_t reach = BlurReachOf(backdrop_filters);
  const int64_t area = DrawnAreaOf(quad, pass_rect);
  int64_t cost = weights.backdrop_draw +
                 PixelsCost(area, reach > 0 ? 2 * weights.filled_pixel_256ths
                                            : FilterPixelWeight(backdrop_filters, weights));
  if (reach > 0) {
    cost += PixelsCost(
        BlurLinePixels(DrawnSizeOf(quad, pass_rect), ClampedSizeOf(pass_rect).height(), reach),
        weights.blur_line_pixel_256ths);
  }
  return cost;
}

int64_t PassDrawCost(const DrawQuad& quad, const RenderPassInternal& drawn,
                     const gfx::Rect& pass_rect, const Weights& weights) {
  return FiltersCost(drawn, weights) +
         BackdropCost(quad, drawn.backdrop_filters, pass_rect, weights);
}

}  // namespace loom::client_frame_cost
