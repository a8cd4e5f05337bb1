/*
 * Ties three hit-test types to their wire structs. When writing, the serializer calls the static
 * getters to fetch the fields; when reading, it calls Read with a view of data that has been
 * validated. The frame sink ids, rects and transforms go through the traits of the two included
 * headers, so their rules apply here as well. The list in turn relies on the region's traits for
 * its elements.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_HIT_TEST_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_HIT_TEST_TRAITS_H_

#include <cstdint>
#include <vector>

#include "loom/public/cpp/compositing/identifier_traits.h"
#include "loom/public/wire/hit_test.weft-shared.h"
#include "platform/frame/hit_test/aggregated_hit_test_region.h"
#include "platform/frame/hit_test/hit_test_region.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/gfx/wire/geometry_traits.h"

// Hit-test regions. A region or list that fails to read names the failing field in the failure
// text; the aggregated region's refusals leave none.
namespace weft {

// Object fields are returned by reference to save copies, so the region must stay alive and
// unchanged while it is being written.
template <>
struct StructTraits<loom::wire::HitTestRegionDataView, loom::HitTestRegion> {
  static uint32_t flags(const loom::HitTestRegion& r) { return r.flags; }
  static uint32_t async_hit_test_reasons(const loom::HitTestRegion& r) {
    return r.async_hit_test_reasons;
  }
  static const loom::FrameSinkId& frame_sink_id(const loom::HitTestRegion& r) {
    return r.frame_sink_id;
  }
  static const gfx::Rect& rect(const loom::HitTestRegion& r) { return r.rect; }
  static const gfx::Transform& transform(const loom::HitTestRegion& r) { return r.transform; }
  static bool Read(loom::wire::HitTestRegionDataView data, loom::HitTestRegion* output);
};

// Carries the same flags, reasons and transform as a region, with bounds in place of a rect and
// the regions themselves in a vector.
template <>
struct StructTraits<loom::wire::HitTestRegionListDataView, loom::HitTestRegionList> {
  static uint32_t flags(const loom::HitTestRegionList& l) { return l.flags; }
  static uint32_t async_hit_test_reasons(const loom::HitTestRegionList& l) {
    return l.async_hit_test_reasons;
  }
  static const gfx::Rect& bounds(const loom::HitTestRegionList& l) { return l.bounds; }
  static const gfx::Transform& transform(const loom::HitTestRegionList& l) {
    return l.transform;
  }
  // The vector is handed over whole, and its elements are written through the region traits above,
  // in order.
  static const std::vector<loom::HitTestRegion>& regions(const loom::HitTestRegionList& l) {
    return l.regions;
  }
  static bool Read(loom::wire::HitTestRegionListDataView data, loom::HitTestRegionList* output);
};

template <>
struct StructTraits<loom::wire::AggregatedHitTestRegionDataView, loom::AggregatedHitTestRegion> {
  using Region = loom::AggregatedHitTestRegion;
  static const loom::FrameSinkId& frame_sink_id(const Region& r) { return r.frame_sink_id; }
  static uint32_t flags(const Region& r) { return r.flags; }
  static uint32_t async_hit_test_reasons(const Region& r) { return r.async_hit_test_reasons; }
  static const gfx::Rect& rect(const Region& r) { return r.rect; }
  static int32_t child_count(const Region& r) { return r.child_count; }
  static const gfx::Transform& transform(const Region& r) { return r.transform; }
  // Reads straight into the output. The three nested structs come first, and the integers are
  // assigned after all three succeed.
  static bool Read(loom::wire::AggregatedHitTestRegionDataView data, Region* output) {
    // Evaluation stops at the first failure: with a bad rect, the frame sink id is already stored
    // while the transform and the integers keep their old values.
    if (!data.ReadFrameSinkId(&output->frame_sink_id) || !data.ReadRect(&output->rect) ||
        !data.ReadTransform(&output->transform)) {
      return false;
    }
    output->flags = data.flags();
    output->async_hit_test_reasons = data.async_hit_test_reasons();
    // A signed count, copied as sent; this reader sets no range on it.
    output->child_count = data.child_count();
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_HIT_TEST_TRAITS_H_
