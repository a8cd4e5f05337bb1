/*
 * Lends shared-memory bitmaps to the software renderer as images that read the client's memory in
 * place. A ScopedReadLockSkImage takes its lock through LockForRead, which looks up the bitmap if
 * the resource has none yet, and then reuses the image in resource_sk_images_ or builds and stores
 * one. Its destructor gives the lock back through UnlockForRead, which may let go of a resource
 * that was waiting for it. When resources fall out of use, their cached images are dropped before
 * the base class returns or marks them.
 */
#include "loom/service/display/resources/display_resource_provider_software.h"

#include "loom/service/display/resources/shared_bitmap_manager.h"
#include "platform/base/check.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_info.h"

namespace loom {

DisplayResourceProviderSoftware::DisplayResourceProviderSoftware(
    SharedBitmapManager* shared_bitmap_manager)
    : DisplayResourceProvider(kSoftware), shared_bitmap_manager_(shared_bitmap_manager) {}

// Destroy() runs here because in the base destructor a virtual call would no longer reach this
// class's override, and the image cache would be gone.
DisplayResourceProviderSoftware::~DisplayResourceProviderSoftware() { Destroy(); }

const DisplayResourceProvider::ChildResource* DisplayResourceProviderSoftware::LockForRead(
    ResourceId id) {
  ChildResource* resource = GetResource(id);
  // A failed lookup leaves this null, so the next lock asks the manager again; a bitmap once found
  // is kept.
  if (!resource->shared_bitmap) {
    const TransferableResource& transferable = resource->transferable;
    // The manager measures the memory for the resource's format, which import keeps to 32 bits
    // per pixel: exactly what the drawn image reads.
    resource->shared_bitmap = shared_bitmap_manager_->GetSharedBitmapFromId(
        transferable.size, transferable.format, transferable.mailbox_holder.mailbox);
    if (resource->shared_bitmap) {
      resource->shared_bitmap_tracing_guid =
          shared_bitmap_manager_->GetSharedBitmapTracingGUIDFromId(
              transferable.mailbox_holder.mailbox);
    }
  }
  // Counted even when no bitmap was found, since the lock's destructor unlocks in either case.
  ++resource->lock_for_read_count;
  return resource;
}

void DisplayResourceProviderSoftware::UnlockForRead(ResourceId id) {
  ChildResource* resource = GetResource(id);
  CHECK(resource->lock_for_read_count > 0);
  --resource->lock_for_read_count;
  // Comes after the decrement, so that the last unlock is seen as such. The resource may be gone
  // afterwards, so `resource` must not be used again.
  TryReleaseResource(id, resource);
}

// `resource->shared_bitmap` must be set; the caller checks it first.
bool DisplayResourceProviderSoftware::PopulateSkBitmapWithResource(SkBitmap* sk_bitmap,
                                                                   const ChildResource* resource,
                                                                   SkAlphaType alpha_type) {
  const gfx::Size& size = resource->transferable.size;
  // Rows have no padding: a 64 x 64 resource has rows of 64 * 4 = 256 bytes and reads 16384 bytes
  // in all.
  const SkImageInfo info =
      SkImageInfo::Make(size.width(), size.height(), kBGRA_8888_SkColorType, alpha_type, nullptr);
  // The shared bitmap owns the memory: no release procedure.
  return sk_bitmap->installPixels(info, resource->shared_bitmap->pixels(), info.minRowBytes());
}

std::vector<ReturnedResource>
DisplayResourceProviderSoftware::DeleteAndReturnUnusedResourcesToChildImpl(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  // Dropped even when the resource stays: a lock keeps its own reference, and a later lock
  // makes a new image.
  for (ResourceId local_id : unused) resource_sk_images_.erase(local_id);
  return ReturnOrMarkUnused(child_info, style, unused);
}

DisplayResourceProviderSoftware::ScopedReadLockSkImage::ScopedReadLockSkImage(
    DisplayResourceProviderSoftware* resource_provider, ResourceId resource_id,
    SkAlphaType alpha_type)
    : resource_provider_(resource_provider), resource_id_(resource_id) {
  // The lock is taken before the cache is searched, so that a cached image also holds its
  // resource. The early returns below keep the lock until the destructor.
  const ChildResource* resource = resource_provider_->LockForRead(resource_id_);
  auto cached = resource_provider_->resource_sk_images_.find(resource_id_);
  if (cached != resource_provider_->resource_sk_images_.end()) {
    sk_image_ = cached->second;
    return;
  }
  if (!resource->shared_bitmap) return;
  SkBitmap sk_bitmap;
  if (!resource_provider_->PopulateSkBitmapWithResource(&sk_bitmap, resource, alpha_type)) return;
  // An immutable bitmap lets MakeFromBitmap share the pixels; a mutable one would be copied.
  sk_bitmap.setImmutable();
  sk_image_ = SkImage::MakeFromBitmap(sk_bitmap);
  // A failed image is not cached, so a later lock tries again.
  if (sk_image_) resource_provider_->resource_sk_images_.emplace(resource_id_, sk_image_);
}

DisplayResourceProviderSoftware::ScopedReadLockSkImage::~ScopedReadLockSkImage() {
  resource_provider_->UnlockForRead(resource_id_);
}

}  // namespace loom
