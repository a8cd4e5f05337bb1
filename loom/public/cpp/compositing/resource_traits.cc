/*
 * Rebuilds resources and returned resources from their wire views, and hands a returned resource's
 * fence over for writing. Both readers do the reads that can fail first and stop at the first
 * refusal, so after false the output may be partly filled and must not be used.
 */
#include "loom/public/cpp/compositing/resource_traits.h"

#include <utility>

namespace weft {

bool StructTraits<loom::wire::TransferableResourceDataView, loom::TransferableResource>::Read(
    loom::wire::TransferableResourceDataView data, loom::TransferableResource* output) {
  if (!data.ReadSize(&output->size) || !data.ReadFormat(&output->format) ||
      !data.ReadMailboxHolder(&output->mailbox_holder) ||
      !data.ReadColorSpace(&output->color_space) ||
      !data.ReadHdrMetadata(&output->hdr_metadata) || !data.ReadYcbcrInfo(&output->ycbcr_info) ||
      !data.ReadId(&output->id)) {
    return false;
  }
  // The surface texture flag is left out here, so a sender that sets it has no effect on the
  // output.
  output->filter = data.filter();
  output->read_lock_fences_enabled = data.read_lock_fences_enabled();
  output->is_software = data.is_software();
  output->is_overlay_candidate = data.is_overlay_candidate();
  output->wants_promotion_hint = data.wants_promotion_hint();
  return true;
}

std::optional<gfx::GpuFenceHandle>
StructTraits<loom::wire::ReturnedResourceDataView, loom::ReturnedResource>::release_fence(
    loom::ReturnedResource& r) {
  if (r.release_fence.is_null()) return std::nullopt;
  // The handle is moved out, which is why the accessor takes a non-const reference.
  return std::move(r.release_fence);
}

bool StructTraits<loom::wire::ReturnedResourceDataView, loom::ReturnedResource>::Read(
    loom::wire::ReturnedResourceDataView data, loom::ReturnedResource* output) {
  std::optional<gfx::GpuFenceHandle> release_fence;
  if (!data.ReadSyncToken(&output->sync_token) || !data.ReadReleaseFence(&release_fence) ||
      !data.ReadId(&output->id)) {
    return false;
  }
  // An absent fence becomes a null handle, replacing whatever the output held before.
  output->release_fence = release_fence ? std::move(*release_fence) : gfx::GpuFenceHandle();
  output->count = data.count();
  output->lost = data.lost();
  return true;
}

}  // namespace weft
