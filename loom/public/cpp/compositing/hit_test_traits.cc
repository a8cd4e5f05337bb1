/*
 * Fills hit-test regions and region lists from their wire views, nested structs first and plain
 * integers last, stopping at the first field that fails. Results go straight into the caller's
 * object, so a refused read can leave it partly filled.
 */
#include "loom/public/cpp/compositing/hit_test_traits.h"

#include "platform/weft/deserialization_failure.h"

namespace weft {

bool StructTraits<loom::wire::HitTestRegionDataView, loom::HitTestRegion>::Read(
    loom::wire::HitTestRegionDataView data, loom::HitTestRegion* output) {
  if (!data.ReadFrameSinkId(&output->frame_sink_id)) {
    loom::SetDeserializationFailureReason("Failed read HitTestRegion::frame_sink_id");
    return false;
  }
  if (!data.ReadRect(&output->rect)) {
    loom::SetDeserializationFailureReason("Failed read HitTestRegion::rect");
    return false;
  }
  if (!data.ReadTransform(&output->transform)) return false;
  // Both bit sets are copied as sent, unknown bits included.
  output->flags = data.flags();
  output->async_hit_test_reasons = data.async_hit_test_reasons();
  return true;
}

bool StructTraits<loom::wire::HitTestRegionListDataView, loom::HitTestRegionList>::Read(
    loom::wire::HitTestRegionListDataView data, loom::HitTestRegionList* output) {
  // No reason is set here, because it would replace the more exact one a region's reader has just
  // left.
  if (!data.ReadRegions(&output->regions)) return false;
  if (!data.ReadBounds(&output->bounds)) {
    loom::SetDeserializationFailureReason("Failed read HitTestRegionList::bounds");
    return false;
  }
  if (!data.ReadTransform(&output->transform)) return false;
  output->flags = data.flags();
  output->async_hit_test_reasons = data.async_hit_test_reasons();
  return true;
}

}  // namespace weft
