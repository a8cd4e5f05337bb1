#ifndef LOOM_SERVICE_DISPLAY_CLIENT_FRAME_COST_WEIGHTS_H_
#define LOOM_SERVICE_DISPLAY_CLIENT_FRAME_COST_WEIGHTS_H_

#include "loom/service/display/client_frame_cost.h"

// What each output spends on each part of a frame, so that a budget is that output's own time.
// Measured in release with bench/client_frame_cost_benchmark and bench/hostile_client_benchmark
// on a loaded 8-CPU machine (medians moved up to 3x between runs); the GL output is llvmpipe.
// A full-screen page of one client (blurred cards and a backdrop-blurred header over two layers
// of tiles) is to stay whole on every output, which holds some weights below what their parts
// cost: blur lines cost every output 4-17 units a pixel, GL fills a pixel for about 1.1, a GL
// filtered draw 1.3-2.6 ms, a new target larger than the screen about 5.5 units a pixel on
// the Skia output and about one on the others.
namespace loom::client_frame_cost {

// The weights the model started with, about the dearest output's fixed costs: a display whose
// output draws nothing, or whose renderer a test makes, prices with them.
inline constexpr Weights kUnmeasuredOutputWeights{
    .quad = 5'000,
    .sorted_quad = 6'000,
    .pass = 550'000,
    .filtered_draw = 700'000,
    .backdrop_draw = 1'400'000,
    .filled_pixel_16ths = 8,
    .pass_pixel_16ths = 32,
    .moving_filter_pixel_16ths = 480,
    .color_filter_pixel_16ths = 224,
    .blur_line_pixel_16ths = 48,
};

inline constexpr Weights kSoftwareWeights{
    .quad = 500,
    .sorted_quad = 6'000,
    .pass = 25'000,
    .filtered_draw = 700'000,
    .backdrop_draw = 50'000,
    .filled_pixel_16ths = 6,
    .pass_pixel_16ths = 32,
    .moving_filter_pixel_16ths = 800,
    .color_filter_pixel_16ths = 480,
    .blur_line_pixel_16ths = 96,
};

// Filters run on the CPU between a read-back and an upload: about 1.8 ms for each
// backdrop-filtered draw of 100 x 100. A pass drawing another costs up to a millisecond.
inline constexpr Weights kGLWeights{
    .quad = 5'000,
    .sorted_quad = 6'000,
    .pass = 550'000,
    .filtered_draw = 1'350'000,
    .backdrop_draw = 2'200'000,
    .filled_pixel_16ths = 8,
    .pass_pixel_16ths = 20,
    .moving_filter_pixel_16ths = 480,
    .color_filter_pixel_16ths = 480,
    .blur_line_pixel_16ths = 48,
};

// A pass costs the GPU thread 100-500 us in the running service, and a pixel filled about
// 0.3-0.7 units.
inline constexpr Weights kSkiaWeights{
    .quad = 1'500,
    .sorted_quad = 6'000,
    .pass = 550'000,
    .filtered_draw = 700'000,
    .backdrop_draw = 1'400'000,
    .filled_pixel_16ths = 9,
    .pass_pixel_16ths = 32,
    .moving_filter_pixel_16ths = 480,
    .color_filter_pixel_16ths = 224,
    .blur_line_pixel_16ths = 48,
};

}  // namespace loom::client_frame_cost

#endif  // LOOM_SERVICE_DISPLAY_CLIENT_FRAME_COST_WEIGHTS_H_
