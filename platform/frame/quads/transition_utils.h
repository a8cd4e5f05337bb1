#ifndef PLATFORM_FRAME_QUADS_TRANSITION_UTILS_H_
#define PLATFORM_FRAME_QUADS_TRANSITION_UTILS_H_

#include <memory>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/platform_export.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/quads/compositor_render_pass.h"

namespace loom {

// Pass copies with quads left out or replaced, for shared-element transitions.
class LOOM_PLATFORM_EXPORT TransitionUtils {
 public:
  // Given a quad of the source and the copy being built; true leaves the quad out of the copy
  // (the callback may append states and quads of its own instead). When it runs, the copy's
  // last shared quad state is a copy of the quad's own.
  using FilterCallback =
      base::RepeatingCallback<bool(const DrawQuad& quad, CompositorRenderPass& copy_pass)>;

  // The pass with the same id and properties, no copy requests, and copies of the quads the
  // filter keeps, in order.
  static std::unique_ptr<CompositorRenderPass> CopyPassWithQuadFiltering(
      const CompositorRenderPass& source_pass, const FilterCallback& filter);

  // The accumulated opacity of every pass of a list, gathered in one walk over its quads.
  class AccumulatedOpacities {
   public:
    explicit AccumulatedOpacities(
        const std::vector<std::unique_ptr<CompositorRenderPass>>& render_passes);
    AccumulatedOpacities(const AccumulatedOpacities&) = delete;
    AccumulatedOpacities& operator=(const AccumulatedOpacities&) = delete;
    ~AccumulatedOpacities();

    // As ComputeAccumulatedOpacity; 1 for a pass not in the list.
    float Of(CompositorRenderPassId render_pass_id) const;

   private:
    base::flat_map<CompositorRenderPassId, float> opacities_;
  };

  // The product of the opacity of the first render-pass quad after the pass that draws it,
  // that of the first quad after that quad's pass that draws its pass, and so on up to a pass
  // nothing later draws. 1 when nothing draws it.
  static float ComputeAccumulatedOpacity(
      const std::vector<std::unique_ptr<CompositorRenderPass>>& render_passes,
      CompositorRenderPassId render_pass_id);
};

}  // namespace loom

#endif  // PLATFORM_FRAME_QUADS_TRANSITION_UTILS_H_
