#include "platform/frame/quads/quad_list.h"

#include <algorithm>

#include "platform/frame/quads/draw_quad_kinds.h"

namespace loom {
namespace {

constexpr size_t kDefaultNumQuadsToReserve = 128;
constexpr size_t kDefaultNumSharedQuadStatesToReserve = 32;

constexpr size_t kLargestDrawQuadSize =
    std::max({sizeof(DebugBorderDrawQuad), sizeof(PictureDrawQuad),
              sizeof(CompositorRenderPassDrawQuad), sizeof(AggregatedRenderPassDrawQuad),
              sizeof(SolidColorDrawQuad), sizeof(SharedElementDrawQuad),
              sizeof(StreamVideoDrawQuad), sizeof(SurfaceDrawQuad), sizeof(TextureDrawQuad),
              sizeof(TileDrawQuad), sizeof(YUVVideoDrawQuad), sizeof(VideoHoleDrawQuad)});

constexpr size_t kLargestDrawQuadAlignment =
    std::max({alignof(DebugBorderDrawQuad), alignof(PictureDrawQuad),
              alignof(CompositorRenderPassDrawQuad), alignof(AggregatedRenderPassDrawQuad),
              alignof(SolidColorDrawQuad), alignof(SharedElementDrawQuad),
              alignof(StreamVideoDrawQuad), alignof(SurfaceDrawQuad), alignof(TextureDrawQuad),
              alignof(TileDrawQuad), alignof(YUVVideoDrawQuad), alignof(VideoHoleDrawQuad)});

}  // namespace

QuadList::QuadList() : QuadList(kDefaultNumQuadsToReserve) {}

QuadList::QuadList(size_t default_size_to_reserve)
    : ListContainer(kLargestDrawQuadAlignment, kLargestDrawQuadSize, default_size_to_reserve) {}

QuadList::Iterator QuadList::InsertCopyBeforeDrawQuad(Iterator at, size_t count) {
  const size_t index = at.index();
  const DrawQuad* quad = *at;
  VisitDrawQuadKind(quad->material, [&]<typename Kind>() {
    InsertBeforeAndInvalidateAllPointers<Kind>(at, count, *static_cast<const Kind*>(quad));
  });
  return IteratorAt(index + count);
}

SharedQuadStateList::SharedQuadStateList()
    : SharedQuadStateList(kDefaultNumSharedQuadStatesToReserve) {}

SharedQuadStateList::SharedQuadStateList(size_t default_size_to_reserve)
    : ListContainer(alignof(SharedQuadState), sizeof(SharedQuadState), default_size_to_reserve) {}

}  // namespace loom
