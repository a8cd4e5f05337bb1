#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_FRAME_COST_WEIGHTS_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_FRAME_COST_WEIGHTS_H_

#include "loom/service/display/aggregation/client_frame_cost.h"

// What each output spends on each part of a frame, so that a budget is that output's own time.
// Release runs of bench/client_frame_cost_benchmark on an 8-CPU machine at a load average of
// about 2, the benchmark's own raster and GL threads included, which spread a fill over every
// CPU: on two CPUs a filled pixel costs about three times as much. The GL output is llvmpipe,
// whose pass and backdrop figures move by up to 3x between runs. A pass's target costs no more
// for being larger: only what is drawn into it does. Filling a pixel costs the software and Skia
// outputs about a twentieth of a unit. The blend weights were measured by the process's CPU time
// on two CPUs and scaled by what a filled pixel's weight is to its CPU time there (0.6 software,
// 0.25 GL, 0.45 Skia), so that they are in the units of the rest: a pixel blended by a mode that
// mixes the channels costs the software and Skia outputs about 600 times its fill; llvmpipe
// blends every mode that reads the backdrop at 12 times its fill, and each such draw waits. The
// blur line weights, and the software output's colour filter since it filters eight pixels at
// once, were measured the same way and are taken as measured, but for the Skia output's blur
// line: 5 units where it measured 7.5-8.2, so that a 4K page whose header blurs its backdrop
// still fits a 4K display's capacity alone.
namespace loom::client_frame_cost {

// The weights the model started with, about the dearest output's fixed costs: a display whose
// output draws nothing, or whose renderer a test makes, prices with them.
inline constexpr Weights kUnmeasuredOutputWeights{
    .quad = 5'000,
    .sorted_quad = 6'000,
    .pass = 550'000,
    .filtered_draw = 700'000,
    .backdrop_draw = 1'400'000,
    .blended_quad = 4'000,
    .filled_pixel_256ths = 128,
    .blended_pixel_256ths = 4'096,
    .non_separable_pixel_256ths = 15'360,
    .converted_pixel_256ths = 1'024,
    .pass_pixel_256ths = 512,
    .moving_filter_pixel_256ths = 7'680,
    .color_filter_pixel_256ths = 3'584,
    .blur_line_pixel_256ths = 768,
};

inline constexpr Weights kSoftwareWeights{
    .quad = 500,
    .sorted_quad = 1'000,
    .pass = 6'000,
    .filtered_draw = 200'000,
    .backdrop_draw = 9'000,
    .blended_quad = 0,
    .filled_pixel_256ths = 14,
    .blended_pixel_256ths = 150,
    .non_separable_pixel_256ths = 9'000,
    .converted_pixel_256ths = 0,
    .pass_pixel_256ths = 0,
    .moving_filter_pixel_256ths = 3'840,
    .color_filter_pixel_256ths = 672,
    .blur_line_pixel_256ths = 576,
};

// Filters run on the CPU between a read-back and an upload, and a new target is bound and
// cleared on the GPU: each dearer than on the other outputs.
inline constexpr Weights kGLWeights{
    .quad = 500,
    .sorted_quad = 2'000,
    .pass = 200'000,
    .filtered_draw = 300'000,
    .backdrop_draw = 300'000,
    .blended_quad = 3'700,
    .filled_pixel_256ths = 80,
    .blended_pixel_256ths = 1'000,
    .non_separable_pixel_256ths = 0,
    .converted_pixel_256ths = 0,
    .pass_pixel_256ths = 0,
    .moving_filter_pixel_256ths = 4'864,
    .color_filter_pixel_256ths = 1'280,
    .blur_line_pixel_256ths = 576,
};

// The GPU thread's time for each part, timed until it has run the frame. A video pixel's
// conversion was measured at a load of about 6, at which filled pixels cost 1.0-1.1 times their
// weight.
inline constexpr Weights kSkiaWeights{
    .quad = 1'000,
    .sorted_quad = 1'700,
    .pass = 8'000,
    .filtered_draw = 150'000,
    .backdrop_draw = 10'000,
    .blended_quad = 0,
    .filled_pixel_256ths = 11,
    .blended_pixel_256ths = 120,
    .non_separable_pixel_256ths = 6'400,
    .converted_pixel_256ths = 1'024,
    .pass_pixel_256ths = 0,
    .moving_filter_pixel_256ths = 3'840,
    .color_filter_pixel_256ths = 576,
    .blur_line_pixel_256ths = 1'280,
};

}  // namespace loom::client_frame_cost

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_CLIENT_FRAME_COST_WEIGHTS_H_
