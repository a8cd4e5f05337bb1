// The resource side of the frame sink: lent resources, their return, and shared bitmaps.

#include <iterator>
#include <utility>

#include "loom/service/display/resources/shared_bitmap_manager.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

namespace loom {

void CompositorFrameSinkSupport::ReceiveFromChild(
    const std::vector<TransferableResource>& resources) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  surface_resource_holder_.ReceiveFromChild(resources);
}

void CompositorFrameSinkSupport::RefResources(const std::vector<TransferableResource>& resources) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Both holders get the whole list, since the sink does not sort out here which ids belong to
  // which. UnrefResources() goes to the same two, so that references taken here are given up in
  // both.
  surface_animation_manager_.RefResources(resources);
  surface_resource_holder_.RefResources(resources);
}

void CompositorFrameSinkSupport::UnrefResources(std::vector<ReturnedResource> resources) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // This must come before the next line, which moves the list away; in the reverse order the
  // animation manager would be handed a moved-from vector.
  surface_animation_manager_.UnrefResources(resources);
  surface_resource_holder_.UnrefResources(std::move(resources));
}

// Resources go straight to the client only if it exists and no acknowledgement is pending.
// Otherwise they are gathered: {4} and then {5} returned during a pending ack are kept as {4, 5}.
void CompositorFrameSinkSupport::ReturnResources(std::vector<ReturnedResource> resources) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (resources.empty()) return;
  if (ack_pending_count_ == 0 && client_) {
    client_->ReturnResources(std::move(resources));
    return;
  }
  // They travel with the next acknowledgement or synchronous reply.
  if (surface_returned_resources_.empty()) {
    surface_returned_resources_ = std::move(resources);
    return;
  }
  surface_returned_resources_.insert(surface_returned_resources_.end(),
                                     std::make_move_iterator(resources.begin()),
                                     std::make_move_iterator(resources.end()));
}

bool CompositorFrameSinkSupport::DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion region,
                                                         const gpu::Mailbox& id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  SharedBitmapManager* bitmaps = frame_sink_manager_->shared_bitmap_manager();
  // The id is recorded as owned only after the manager accepts it. A refused registration, such as
  // a mailbox already in use, therefore gives this client no right to delete that bitmap later.
  if (!bitmaps || !bitmaps->ChildAllocatedSharedBitmap(region.Map(), id)) return false;
  owned_bitmaps_.insert(id);
  return true;
}

void CompositorFrameSinkSupport::DidDeleteSharedBitmap(const gpu::Mailbox& id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Mailboxes are process-wide: another client's bitmap is not this client's to delete.
  if (!owned_bitmaps_.erase(id)) return;
  if (SharedBitmapManager* bitmaps = frame_sink_manager_->shared_bitmap_manager())
    bitmaps->ChildDeletedSharedBitmap(id);
}

void CompositorFrameSinkSupport::OnCompositorFrameTransitionDirectiveProcessed(
    uint32_t sequence_id) {
  // The sink can be without a client, and then the notice is dropped.
  if (client_) client_->OnCompositorFrameTransitionDirectiveProcessed(sequence_id);
}

}  // namespace loom
