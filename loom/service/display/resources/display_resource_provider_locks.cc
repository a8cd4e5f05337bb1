// Locks, fences and batched returns of the display resource provider.

#include <algorithm>
#include <utility>

#include "loom/service/display/resources/display_resource_provider.h"
#include "platform/base/check.h"

namespace loom {

// Holds resources back from return while an overlay reads them, and gathers returns so that they
// reach the clients in batches. A read lock counts itself on the resource; dropping it lowers the
// count and then asks the provider to release the resource. Queued returns go out only when no
// batch scope is open and GPU-thread access is allowed, so both setters try the flush when their
// own condition is met. Locks and scopes keep a raw provider pointer and must end before the
// provider does.
DisplayResourceProvider::ScopedReadLockSharedImage::ScopedReadLockSharedImage(
    DisplayResourceProvider* resource_provider, ResourceId resource_id)
    : resource_provider_(resource_provider),
      resource_id_(resource_id),
      resource_(resource_provider->GetResource(resource_id)) {
  ++resource_->lock_for_overlay_count;
}

DisplayResourceProvider::ScopedReadLockSharedImage::ScopedReadLockSharedImage(
    ScopedReadLockSharedImage&& other)
    : resource_provider_(std::exchange(other.resource_provider_, nullptr)),
      resource_id_(std::exchange(other.resource_id_, ResourceId())),
      resource_(std::exchange(other.resource_, nullptr)) {}

DisplayResourceProvider::ScopedReadLockSharedImage&
DisplayResourceProvider::ScopedReadLockSharedImage::operator=(ScopedReadLockSharedImage&& other) {
  // Without this check a self-move would drop the lock in Reset and leave the object empty.
  if (this == &other) return *this;
  Reset();
  resource_provider_ = std::exchange(other.resource_provider_, nullptr);
  resource_id_ = std::exchange(other.resource_id_, ResourceId());
  resource_ = std::exchange(other.resource_, nullptr);
  return *this;
}

DisplayResourceProvider::ScopedReadLockSharedImage::~ScopedReadLockSharedImage() { Reset(); }

void DisplayResourceProvider::ScopedReadLockSharedImage::Reset() {
  // A moved-from or already reset lock holds null, so a lock lowers the count once at most.
  if (!resource_) return;
  --resource_->lock_for_overlay_count;
  // Release through locals: returning the resource frees it.
  DisplayResourceProvider* provider = std::exchange(resource_provider_, nullptr);
  ChildResource* resource = std::exchange(resource_, nullptr);
  provider->TryReleaseResource(std::exchange(resource_id_, ResourceId()), resource);
}

void DisplayResourceProvider::ScopedReadLockSharedImage::SetReleaseFence(
    gfx::GpuFenceHandle release_fence) {
  resource_->release_fence = std::move(release_fence);
}

bool DisplayResourceProvider::ScopedReadLockSharedImage::HasReadLockFence() const {
  return resource_->transferable.read_lock_fences_enabled;
}

const gpu::Mailbox& DisplayResourceProvider::ScopedReadLockSharedImage::mailbox() const {
  return resource_->transferable.mailbox_holder.mailbox;
}

const gpu::SyncToken& DisplayResourceProvider::ScopedReadLockSharedImage::sync_token() const {
  return resource_->sync_token;
}

DisplayResourceProvider::ScopedBatchReturnResources::ScopedBatchReturnResources(
    DisplayResourceProvider* resource_provider, bool allow_access_to_gpu_thread)
    : resource_provider_(resource_provider),
      was_access_to_gpu_thread_allowed_(resource_provider->can_access_gpu_thread_) {
  // The batch opens before access is allowed, since allowing access flushes at once when the count
  // is 0.
  resource_provider_->SetBatchReturnResources(true);
  if (allow_access_to_gpu_thread) resource_provider_->SetAllowAccessToGPUThread(true);
}

DisplayResourceProvider::ScopedBatchReturnResources::~ScopedBatchReturnResources() {
  // The batch closes first, while access may still be allowed. With access forbidden before the
  // scope and allowed in it, the count going from 1 to 0 flushes here, and the next call forbids
  // access again; the reverse order would leave the queue waiting.
  resource_provider_->SetBatchReturnResources(false);
  resource_provider_->SetAllowAccessToGPUThread(was_access_to_gpu_thread_allowed_);
}

void DisplayResourceProvider::SetBatchReturnResources(bool batch) {
  if (batch) {
    ++batch_return_resources_lock_count_;
    return;
  }
  CHECK(batch_return_resources_lock_count_ > 0);
  // Batches nest: from 2 to 1 nothing is sent, from 1 to 0 the queue is flushed.
  if (--batch_return_resources_lock_count_ == 0) TryFlushBatchedResources();
}

void DisplayResourceProvider::SetAllowAccessToGPUThread(bool allow) {
  can_access_gpu_thread_ = allow;
  if (allow) TryFlushBatchedResources();
}

void DisplayResourceProvider::TryFlushBatchedResources() {
  if (batch_return_resources_lock_count_ != 0 || !can_access_gpu_thread_) return;
  // Returns may queue again (the Skia form defers while access is forbidden), so flush a
  // list taken out of the member.
  base::flat_map<int, std::vector<ResourceId>> batched = std::move(batched_returning_resources_);
  batched_returning_resources_.clear();
  for (auto& [child_id, ids] : batched) {
    auto child_it = children_.find(child_id);
    CHECK(child_it != children_.end());
    // One resource can be queued more than once: {7, 3, 7} becomes {3, 7}. A second entry would be
    // looked up after the first had returned the resource.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    DeleteAndReturnUnusedResourcesToChild(child_it, kNormal, ids);
  }
}

}  // namespace loom
