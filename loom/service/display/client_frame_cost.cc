#include "loom/service/display/client_frame_cost.h"

#include <algorithm>
#include <cmath>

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

// About the slowest output's time in release. The fixed costs were measured through the
// running service beside the frame of a client that sends nothing (GL on llvmpipe); the filter
// weights by bench/client_frame_cost_benchmark on all three outputs on a loaded 8-CPU machine,
// each at no less than two thirds of the least of the slowest output's medians over runs that
// varied by up to three times.
// A draw call: GL spends about 5 us on each quad.
constexpr int64_t kCostPerQuad = 5'000;
// Quads in a 3-D sorting context are split and ordered against each other as well.
constexpr int64_t kCostPerSortedQuad = 6'000;
// A target made, bound, cleared and drawn into: GL spends 450-550 us on each.
constexpr int64_t kCostPerPass = 550'000;
// Filling a pixel costs about half a nanosecond on the raster outputs and on llvmpipe: a quad
// pays that for what it covers. A pass pays more: the Skia output clears a pass no opaque quad
// covers at about 10 ns a pixel, which a target larger than a screen turns into many ms.
constexpr int64_t kCostFilledPixelsPerUnit = 2;
constexpr int64_t kCostPerPassPixel = 2;
// A pass's filters are applied anew for each quad that shows it, GL filtering the part each
// draw shows: it spends 500-900 us on each draw of a blurred pass.
constexpr int64_t kCostPerFilteredDraw = 700'000;
// The backdrop read back, filtered and drawn again: GL spends 600-950 us on each of 16 x 16 and
// about 1.5 ms on each of 100 x 100 through the service.
constexpr int64_t kCostPerBackdropDraw = 1'400'000;
// Filters that move pixels (blurs, shadows) read many pixels for each one they write: a blur of
// a pass costs 33-68 ns a pixel on each output (the software one the slowest), a colour filter
// 20-29 ns on the software output and less on the others.
constexpr int64_t kCostPerMovingFilterPixel = 30;
constexpr int64_t kCostPerColorFilterPixel = 14;
// A backdrop blur runs along every row of the backdrop within its reach of the draw and then
// down every column of the draw, each line padded by the reach at both ends. The lines are the
// blur's work; each pixel drawn is then only read back and filled again. The Skia output spends
// 8-12 ns on each pixel of those lines on that machine, the others 1-5: the weight stays below
// that so that a full-screen page with a backdrop-blurred header stays within a budget. The blur
// reaches about 5 sigma each way, and no further than its largest sigma (532) takes it; for a
// large sigma that dwarfs the area drawn.
constexpr int64_t kCostPerBlurLinePixel = 3;
constexpr float kBlurReachPerSigma = 5;
constexpr int64_t kCostLargestBlurReach = 2660;
// No output makes a target larger than this on a side; larger passes are cut to it.
constexpr int64_t kCostLargestSide = 16384;

int64_t FilterPixelCost(const cc::FilterOperations& filters) {
  return filters.HasFilterThatMovesPixels() ? kCostPerMovingFilterPixel : kCostPerColorFilterPixel;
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
  return std::min(reach, kCostLargestSide);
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

// One application of the pass's filters, at most over all of it.
int64_t FiltersCost(const CompositorRenderPass& pass) {
  if (pass.filters.IsEmpty()) return 0;
  return kCostPerFilteredDraw + FilterPixelCost(pass.filters) * ClampedAreaOf(pass.output_rect);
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

int64_t QuadCost(const DrawQuad& quad, const gfx::Rect& pass_rect) {
  return PassQuadCosts(pass_rect).Of(quad);
}

PassQuadCosts::PassQuadCosts(const gfx::Rect& pass_rect) : pass_area_(ClampedAreaOf(pass_rect)) {}

int64_t PassQuadCosts::Of(const DrawQuad& quad) {
  if (quad.shared_quad_state != state_) {
    state_ = quad.shared_quad_state;
    fixed_ = state_->sorting_context_id != 0 ? kCostPerSortedQuad : kCostPerQuad;
    limit_ = DrawnAreaLimit(*state_, pass_area_);
    scale_ = AreaScale(*state_);
  }
  return fixed_ + DrawnArea(quad.visible_rect, limit_, scale_) / kCostFilledPixelsPerUnit;
}

int64_t PassCost(const CompositorRenderPass& pass) {
  return kCostPerPass + kCostPerPassPixel * ClampedAreaOf(pass.output_rect);
}

int64_t PassDrawCost(const DrawQuad& quad, const CompositorRenderPass& drawn,
                     const gfx::Rect& pass_rect) {
  int64_t cost = FiltersCost(drawn);
  if (!drawn.backdrop_filters.IsEmpty()) {
    const int64_t reach = BlurReachOf(drawn.backdrop_filters);
    const int64_t area = DrawnAreaOf(quad, pass_rect);
    cost += kCostPerBackdropDraw + (reach > 0 ? 2 * area / kCostFilledPixelsPerUnit
                                              : FilterPixelCost(drawn.backdrop_filters) * area);
    if (reach > 0) {
      cost += kCostPerBlurLinePixel * BlurLinePixels(DrawnSizeOf(quad, pass_rect),
                                                     ClampedSizeOf(pass_rect).height(), reach);
    }
  }
  return cost;
}

}  // namespace loom::client_frame_cost
