#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_FRAME_COST_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_FRAME_COST_H_

#include <algorithm>
#include <cstdint>

#include "platform/base/check_op.h"
#include "platform/base/time/time.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

class RenderPassInternal;
class SharedQuadState;

// What drawing parts of a client's frame costs the display, in units of about a nanosecond of
// its output's time, by that output's weights (client_frame_cost_weights.h). Each part costs a
// fixed amount plus the pixels it touches: a pass its target once a frame, each draw of it what
// the draw adds: its filters applied again and its backdrop filtered. A display's capacity
// (DisplayCapacity) is shared among its clients.
namespace client_frame_cost {

// What each part costs one output. Filling a pixel costs less than a unit, so the per-pixel
// weights are in 256ths of a unit.
struct Weights {
  // A draw call; quads in a 3-D sorting context are split and ordered against each other too.
  int64_t quad = 0;
  int64_t sorted_quad = 0;
  // A target made, bound, cleared and drawn into.
  int64_t pass = 0;
  // A pass's filters applied for one quad that shows it.
  int64_t filtered_draw = 0;
  // A backdrop read back, filtered and drawn again.
  int64_t backdrop_draw = 0;
  // What a quad whose blend mode reads what lies under it (any past the coefficient modes) adds
  // to its draw: the output waits for what came before it, or copies it.
  int64_t blended_quad = 0;
  // 256ths of a unit a pixel: one a quad fills; what blending it with what lies under it adds,
  // and a mode that mixes the channels (hue, saturation, colour, luminosity) more; one a video
  // quad's conversion from YUV adds to its fill; one of a pass's target; one a filter that moves
  // pixels (blurs, shadows) or only changes colour writes; one of the lines a backdrop blur runs
  // along.
  int64_t filled_pixel_256ths = 0;
  int64_t blended_pixel_256ths = 0;
  int64_t non_separable_pixel_256ths = 0;
  int64_t converted_pixel_256ths = 0;
  int64_t pass_pixel_256ths = 0;
  int64_t moving_filter_pixel_256ths = 0;
  int64_t color_filter_pixel_256ths = 0;
  int64_t blur_line_pixel_256ths = 0;

  bool operator==(const Weights&) const = default;
};

// How many full-screen layers a display's capacity holds beyond a frame's time: the busiest
// honest scene the example draws (16 clients at 1080p on GL) asks about two thirds of it, and
// a client taking all that others leave still lets GL draw a good frame in about 20 ms.
inline constexpr int kCapacityLayers = 5;
// No output makes a target larger than this on a side; larger rects are priced cut to it.
inline constexpr int kCostLargestSide = 16384;

// What all clients' frames together may cost a display of `display_size` that draws a frame
// every `frame_interval`: the output's time for a frame, and room beyond it for
// kCapacityLayers layers as large as the display, each a target made and cleared, a quad
// filling it and its draw onto the screen, so that a large display or a slow output keeps an
// honest page whole.
int64_t DisplayCapacity(const gfx::Size& display_size, base::TimeDelta frame_interval,
                        const Weights& weights);

// A quad of `pass`, or a render pass quad without what the pass it draws adds.
int64_t QuadCost(const DrawQuad& quad, const gfx::Rect& pass_rect, const Weights& weights);

// QuadCost of one pass's quads taken in order: what the pass and each quad's state fix is read
// once for a run of quads under one state.
class PassQuadCosts {
 public:
  PassQuadCosts(const gfx::Rect& pass_rect, const Weights& weights);

  // Inline: the budget walk prices every quad of a frame; only a new state costs a call.
  int64_t Of(const DrawQuad& quad) {
    Use(*quad.shared_quad_state);
    return OfQuadOfState(quad);
  }

  // For a walk that tells each new state once, before pricing its quads with OfQuadOfState.
  void Use(const SharedQuadState& state) {
    if (&state != state_) SetState(state);
  }
  // Of(quad), for a quad of the state told last.
  int64_t OfQuadOfState(const DrawQuad& quad) const {
    DCHECK_EQ(quad.shared_quad_state, state_);
    const int width = quad.visible_rect.width();
    const int height = quad.visible_rect.height();
    // Sizes are not negative: one test finds both sides within the largest.
    const int64_t clamped_area =
        (width | height) <= kCostLargestSide
            ? int64_t{width} * height
            : int64_t{std::min(width, kCostLargestSide)} * std::min(height, kCostLargestSide);
    // An unscaled area is whole and far below 2^53: in doubles it would compare and convert back
    // exactly, whatever the limit. With a weight that is not negative, the product is not
    // either, and divides as an unsigned number: by a shift.
    const int64_t pixel_256ths = quad.material == DrawQuad::Material::kYuvVideoContent
                                     ? video_pixel_256ths_
                                     : filled_pixel_256ths_;
    if (unscaled_) {
      const auto pixels_256ths =
          static_cast<uint64_t>(std::min(clamped_area, limit_) * pixel_256ths);
      return fixed_ + static_cast<int64_t>(pixels_256ths / 256);
    }
    const double area = static_cast<double>(clamped_area) * scale_;
    // Not a number, or beyond what the pass holds: the whole pass.
    const int64_t drawn = area < static_cast<double>(limit_) ? static_cast<int64_t>(area) : limit_;
    return fixed_ + drawn * pixel_256ths / 256;
  }
  // What converting the pixels a quad of the state told last fills costs, for an output that
  // converts a resource's samples at each draw of it.
  int64_t ConversionOfQuadOfState(const DrawQuad& quad) const;

 private:
  void SetState(const SharedQuadState& state);

  const int64_t pass_area_;
  const Weights& weights_;
  const SharedQuadState* state_ = nullptr;
  // Of the state's quads: filled, and blended by its mode; a video quad's converted too.
  int64_t filled_pixel_256ths_ = 0;
  int64_t video_pixel_256ths_ = 0;
  int64_t fixed_ = 0;
  // The most a quad of the state covers, and how the state scales an area.
  int64_t limit_ = 0;
  double scale_ = 0;
  // The scale is 1 and the pixel weights not negative.
  bool unscaled_ = false;
};
// What a frame pays for `count` colour spaces that its surface's frame before did not name: each
// may be a conversion the display builds anew, as dear as a pass's filters applied.
int64_t NewColorSpacesCost(int64_t count, const Weights& weights);
// What converting `pixels` of resources into the display's colour space costs, where an output
// converts a resource once rather than on every draw.
int64_t ConvertedPixelsCost(int64_t pixels, const Weights& weights);
// What a pass costs once a frame: its target made and cleared.
int64_t PassCost(const RenderPassInternal& pass, const Weights& weights);
int64_t PassCost(const gfx::Rect& output_rect, const Weights& weights);
// One application of the pass's filters, at most over all of it.
int64_t FiltersCost(const RenderPassInternal& pass, const Weights& weights);
// What filtering the backdrop of a draw by `quad` in a pass of `pass_rect` adds to the quad's own
// cost.
int64_t BackdropCost(const DrawQuad& quad, const cc::FilterOperations& backdrop_filters,
                     const gfx::Rect& pass_rect, const Weights& weights);
// What one draw of `drawn` by `quad` adds to the quad's own cost: the pass's filters applied and
// the backdrop filtered.
int64_t PassDrawCost(const DrawQuad& quad, const RenderPassInternal& drawn,
                     const gfx::Rect& pass_rect, const Weights& weights);

}  // namespace client_frame_cost
}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_FRAME_COST_H_
