/*
 * Lends shared-memory bitmaps out by resource id and sorts the ones a child no longer uses. A
 * ScopedReadLockSkImage holds a read lock for its lifetime; its unlock tries to release the
 * resource. Unused resources go back at once or, where CanDeleteNow refuses, stay marked for
 * deletion.
 */
#include "loom/service/display/display_resource_provider_software.h"

#include "loom/service/display/shared_bitmap_manager.h"
#include "platform/base/check.h"

namespace loom {

DisplayResourceProviderSoftware::DisplayResourceProviderSoftware(
    SharedBitmapManager* shared_bitmap_manager)
    : DisplayResourceProvider(kSoftware), shared_bitmap_manager_(shared_bitmap_manager) {}

DisplayResourceProviderSoftware::~DisplayResourceProviderSoftware() { Destroy(); }

const DisplayResourceProvider::ChildResource* DisplayResourceProviderSoftware::LockForRead(
    ResourceId id) {
  ChildResource* resource = GetResource(id);
  if (!resource->shared_bitmap) {
    const TransferableResource& transferable = resource->transferable;
    // The manager measures the memory for the resource's format, which import keeps to 32 bits
    // per pixel: exactly what the drawn image reads.
    resource->shared_bitmap = shared_bitmap_manager_->GetSharedBitmapFromId(
        transferable.size, transferable.format, transferable.mailbox_holder.mailbox);
    // If the lookup fails, the bitmap stays null but the lock still counts, so the next
    // LockForRead asks the manager again.
    if (resource->shared_bitmap) {
      resource->shared_bitmap_tracing_guid =
          shared_bitmap_manager_->GetSharedBitmapTracingGUIDFromId(
              transferable.mailbox_holder.mailbox);
    }
  }
  ++resource->lock_for_read_count;
  return resource;
}

void DisplayResourceProviderSoftware::UnlockForRead(ResourceId id) {
  ChildResource* resource = GetResource(id);
  CHECK(resource->lock_for_read_count > 0);
  --resource->lock_for_read_count;
  // The count drops first, so TryReleaseResource sees this lock already gone.
  TryReleaseResource(id, resource);
}

std::vector<ReturnedResource>
DisplayResourceProviderSoftware::DeleteAndReturnUnusedResourcesToChildImpl(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  std::vector<ReturnedResource> to_return;
  to_return.reserve(unused.size());
  for (ResourceId local_id : unused) {
    auto it = resources_.find(local_id);
    // An unused id must still name a held resource; an unknown one ends the process here.
    CHECK(it != resources_.end());
    const CanDeleteNowResult can_delete = CanDeleteNow(child_info, *it->second, style);
    if (can_delete == kNo) {
      it->second->marked_for_deletion = true;
      continue;
    }
    ReturnResource(child_info, it, can_delete == kYesButLoseResource, to_return);
  }
  return to_return;
}

DisplayResourceProviderSoftware::ScopedReadLockSkImage::ScopedReadLockSkImage(
    DisplayResourceProviderSoftware* resource_provider, ResourceId resource_id)
    : resource_provider_(resource_provider), resource_id_(resource_id) {
  // Locks are counted, so several of these objects may hold one resource: two of them raise the
  // count to 2, and each destructor takes one away.
  resource_provider_->LockForRead(resource_id_);
}

DisplayResourceProviderSoftware::ScopedReadLockSkImage::~ScopedReadLockSkImage() {
  resource_provider_->UnlockForRead(resource_id_);
}

}  // namespace loom
