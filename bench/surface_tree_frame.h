#ifndef BENCH_SURFACE_TREE_FRAME_H_
#define BENCH_SURFACE_TREE_FRAME_H_

#include <vector>

#include "platform/base/memory/weak_ptr.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/transform.h"

namespace loom {
class Surface;
class SurfaceClient;
class SurfaceManager;
}  // namespace loom

namespace bench {

// The scene of the aggregation and display benchmarks: 10 surfaces, 200 quads each.
inline constexpr int kSurfaces = 10;
inline constexpr int kQuadsPerSurface = 200;
inline constexpr int kStatesPerSurface = 10;
inline constexpr int kResourcesPerSurface = 50;
inline constexpr gfx::Size kRootSize(1000, 800);
inline constexpr gfx::Size kChildSize(300, 200);

struct EmbeddedChild {
  loom::SurfaceId id;
  gfx::Transform placement;
  bool allow_merge = true;
};

// How the surface's own quads lie: squares of `quad_side` on a 20-pixel grid, state `s`
// translated by `s` times `state_step`.
struct QuadLayout {
  int quad_side = 20;
  gfx::Vector2d state_step{1, 1};
};

// A wholly damaged frame of a surface of `size`: kResourcesPerSurface resources, one surface
// quad per child, then its own quads up to kQuadsPerSurface, half textures and half solid
// colours, in kStatesPerSurface states.
loom::CompositorFrame MakeSurfaceTreeFrame(const gfx::Size& size,
                                           const std::vector<EmbeddedChild>& children,
                                           const QuadLayout& layout);

// Creates the scene's kSurfaces surfaces in `manager`, each in a frame sink of its own: the root
// of kRootSize first, then the children of kChildSize. Appends their ids and surfaces.
void CreateSurfaceTree(loom::SurfaceManager& manager, base::WeakPtr<loom::SurfaceClient> client,
                       std::vector<loom::SurfaceId>* ids, std::vector<loom::Surface*>* surfaces);

}  // namespace bench

#endif  // BENCH_SURFACE_TREE_FRAME_H_
