#ifndef TESTING_DISPLAY_OPAQUE_COVER_CASES_H_
#define TESTING_DISPLAY_OPAQUE_COVER_CASES_H_

#include <functional>
#include <vector>

#include "platform/frame/quads/aggregated_render_pass.h"

namespace loom {

// Quads near the edge of what may skip clearing the pixels under it: opaque and whole, or not
// quite (between pixels, turned, clipped, partly visible, rounded, translucent, blended, in a
// child pass, over a backdrop filter). `add` puts a red quad into a 240 x 160 root or into the
// 120 x 100 child pass the root shows.
struct OpaqueCoverCase {
  const char* name;
  std::function<void(AggregatedRenderPass* child, AggregatedRenderPass* root)> add;
};
std::vector<OpaqueCoverCase> OpaqueCoverCases();

}  // namespace loom

#endif  // TESTING_DISPLAY_OPAQUE_COVER_CASES_H_
