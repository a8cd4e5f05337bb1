/*
 * Keeps quads of different kinds in one list of equal slots and chooses the code that copies or
 * destroys a quad by its material. Appending a copy goes through a table of functions indexed by
 * material, while inserting copies and destroying go through VisitDrawQuadKind. Both ways downcast
 * without a check, so a quad's material must name the exact type it was built as. Compile-time
 * checks tie the list of kinds to the material enum.
 */
#include "platform/frame/quads/quad_list.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "platform/base/check.h"
#include "platform/frame/quads/draw_quad_kinds.h"

namespace loom {
namespace {

constexpr size_t kDefaultQuadListReserve = 128;
// One more than the highest material, so that a material can be used directly as an index: a
// kMaxValue of 12 needs 13 entries, entry 0 being kInvalid.
constexpr size_t kMaterialCount = static_cast<size_t>(DrawQuad::Material::kMaxValue) + 1;
constexpr size_t kDefaultSharedQuadStateListReserve = 32;

// Each slot has this size, so a new kind has to be added here as well as to AllKinds; the
// static_assert on AllKinds does not look at this list.
constexpr size_t kLargestDrawQuadSize =
    std::max({sizeof(DebugBorderDrawQuad), sizeof(PictureDrawQuad),
              sizeof(CompositorRenderPassDrawQuad), sizeof(AggregatedRenderPassDrawQuad),
              sizeof(SolidColorDrawQuad), sizeof(SharedElementDrawQuad),
              sizeof(StreamVideoDrawQuad), sizeof(SurfaceDrawQuad), sizeof(TextureDrawQuad),
              sizeof(TileDrawQuad), sizeof(YUVVideoDrawQuad), sizeof(VideoHoleDrawQuad)});

// Worked out apart from the size, since the largest kind need not be the one with the strictest
// alignment.
constexpr size_t kLargestDrawQuadAlignment =
    std::max({alignof(DebugBorderDrawQuad), alignof(PictureDrawQuad),
              alignof(CompositorRenderPassDrawQuad), alignof(AggregatedRenderPassDrawQuad),
              alignof(SolidColorDrawQuad), alignof(SharedElementDrawQuad),
              alignof(StreamVideoDrawQuad), alignof(SurfaceDrawQuad), alignof(TextureDrawQuad),
              alignof(TileDrawQuad), alignof(YUVVideoDrawQuad), alignof(VideoHoleDrawQuad)});

using AppendCopyFunction = DrawQuad* (*)(QuadList& list, const DrawQuad& quad);

// Valid only for a quad whose material is Kind::kMaterial. The cast gives AllocateAndCopyFrom the
// real type, so the whole kind is copied and not just its DrawQuad part.
template <typename Kind>
DrawQuad* AppendCopyOfKind(QuadList& list, const DrawQuad& quad) {
  return list.AllocateAndCopyFrom(static_cast<const Kind*>(&quad));
}

template <typename... Kinds>
struct KindList {
  static constexpr bool CoversEveryMaterialOnce() {
    // Counts the kinds that claim each material. Two kinds claiming 5 would make seen[5] equal 2,
    // and a material without a kind would stay at 0; both give false.
    std::array<int, kMaterialCount> seen{};
    (++seen[static_cast<size_t>(Kinds::kMaterial)], ...);
    for (size_t material = 1; material < kMaterialCount; ++material) {
      if (seen[material] != 1) return false;
    }
    return seen[static_cast<size_t>(DrawQuad::Material::kInvalid)] == 0;
  }

  static constexpr std::array<AppendCopyFunction, kMaterialCount> AppendCopyTable() {
    // Entries that no kind fills stay null, which AppendCopyOf relies on to reject kInvalid.
    std::array<AppendCopyFunction, kMaterialCount> table{};
    ((table[static_cast<size_t>(Kinds::kMaterial)] = &AppendCopyOfKind<Kinds>), ...);
    return table;
  }
};

using AllKinds = KindList<DebugBorderDrawQuad, PictureDrawQuad, CompositorRenderPassDrawQuad,
                          AggregatedRenderPassDrawQuad, SolidColorDrawQuad, SharedElementDrawQuad,
                          StreamVideoDrawQuad, SurfaceDrawQuad, TextureDrawQuad, TileDrawQuad,
                          YUVVideoDrawQuad, VideoHoleDrawQuad>;
static_assert(AllKinds::CoversEveryMaterialOnce());

// One small copy function per kind, picked by material: cheaper per quad than a switch over
// every kind's copy inlined into one large function.
constexpr std::array<AppendCopyFunction, kMaterialCount> kAppendCopyByMaterial =
    AllKinds::AppendCopyTable();

// The kinds a display aggregates by the thousand hold nothing to release, so destroying a
// frame of them costs nothing per quad.
static_assert(std::is_trivially_destructible_v<SolidColorDrawQuad> &&
              std::is_trivially_destructible_v<TextureDrawQuad> &&
              std::is_trivially_destructible_v<TileDrawQuad>);
static_assert(std::is_trivially_destructible_v<SharedQuadState>);

}  // namespace

void DrawQuadDestroyer::Destroy(DrawQuad* quad) {
  // The quad is of exactly the kind its material names (every kind is final).
  VisitDrawQuadKind(quad->material, [quad]<typename Kind>() {
    // Naming Kind's destructor calls it directly, without virtual dispatch. Only the object ends
    // here; its memory is not freed.
    if constexpr (!std::is_trivially_destructible_v<Kind>) static_cast<Kind*>(quad)->Kind::~Kind();
  });
}

QuadList::QuadList() : QuadList(kDefaultQuadListReserve) {}

QuadList::QuadList(size_t default_size_to_reserve)
    : ListContainer(kLargestDrawQuadAlignment, kLargestDrawQuadSize, default_size_to_reserve) {}

DrawQuad* QuadList::AppendCopyOf(const DrawQuad& quad, const SharedQuadState* state,
                                 const DrawQuad::Resources& resources) {
  const auto material = static_cast<size_t>(quad.material);
  // The range test comes first, because a material past the end must not be used to index the
  // table.
  CHECK(material < kMaterialCount && kAppendCopyByMaterial[material])
      << "quad without a kind: " << material;
  // The copy starts with the source's state pointer and resources; both are then overwritten in
  // the copy alone.
  DrawQuad* copy = kAppendCopyByMaterial[material](*this, quad);
  copy->shared_quad_state = state;
  copy->resources = resources;
  return copy;
}

QuadList::Iterator QuadList::InsertCopyBeforeDrawQuad(Iterator at, size_t count) {
  // Taken before the insertion, which invalidates `at`; the position afterwards is worked out from
  // this number.
  const size_t index = at.index();
  const DrawQuad* quad = *at;
  VisitDrawQuadKind(quad->material, [&]<typename Kind>() {
    InsertBeforeAndInvalidateAllPointers<Kind>(at, count, *static_cast<const Kind*>(quad));
  });
  // With the quad at index 1 and a count of 2, the copies take 1 and 2 and the original is found
  // at 3.
  return IteratorAt(index + count);
}

SharedQuadStateList::SharedQuadStateList()
    : SharedQuadStateList(kDefaultSharedQuadStateListReserve) {}

SharedQuadStateList::SharedQuadStateList(size_t default_size_to_reserve)
    : ListContainer(alignof(SharedQuadState), sizeof(SharedQuadState), default_size_to_reserve) {}

}  // namespace loom
