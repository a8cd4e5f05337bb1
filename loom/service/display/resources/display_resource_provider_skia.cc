/*
 * Lends resources to the output surface for drawing and returns them to the clients with a token
 * to wait on. LockResource gives a resource an image context on first use; the context stays with
 * it across frames until the resource is returned or an exclusive overlay lock takes the context
 * away. UnlockResources puts the frame's token on each locked resource and lets the provider
 * release it. A lock set must exist before a resource is locked, because its constructor supplies
 * the client that makes and releases contexts.
 */
#include "loom/service/display/resources/display_resource_provider_skia.h"

#include <memory>
#include <utility>

#include "platform/base/check.h"
#include "platform/gpu/scoped_allow_schedule_gpu_task.h"

namespace loom {

DisplayResourceProviderSkia::DisplayResourceProviderSkia() : DisplayResourceProvider(kGpu) {}

DisplayResourceProviderSkia::~DisplayResourceProviderSkia() {
  // Destroy must run while this class's override can still be reached and with access allowed, or
  // resources with contexts would be deferred into the batch.
  CHECK(can_access_gpu_thread_);
  Destroy();
}

std::vector<ReturnedResource>
DisplayResourceProviderSkia::DeleteAndReturnUnusedResourcesToChildImpl(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  std::vector<ReturnedResource> to_return;
  to_return.reserve(unused.size());
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> image_contexts;
  image_contexts.reserve(unused.size());
  // Positions in to_return, not in unused: resources that are kept or deferred have no entry
  // there, so the two would not match.
  std::vector<size_t> returns_with_context;
  returns_with_context.reserve(unused.size());
  std::vector<ResourceId>* deferred = nullptr;

  for (ResourceId local_id : unused) {
    auto it = resources_.find(local_id);
    CHECK(it != resources_.end());
    ChildResource& resource = *it->second;
    // Releasing the context needs the GPU thread: decide about the resource at the next flush.
    if (!can_access_gpu_thread_ && resource.image_context) {
      if (!deferred) deferred = &batched_returning_resources_[child_info.id];
      deferred->push_back(local_id);
      continue;
    }
    const CanDeleteNowResult can_delete = CanDeleteNow(child_info, resource, style);
    if (can_delete == kNo) {
      resource.marked_for_deletion = true;
      continue;
    }
    if (resource.image_context) {
      image_contexts.push_back(std::move(resource.image_context));
      // Taken before ReturnResource appends the entry. If the second of three returned resources
      // has no context, the positions are 0 and 2.
      returns_with_context.push_back(to_return.size());
    }
    ReturnResource(child_info, it, can_delete == kYesButLoseResource, to_return);
  }

  if (!image_contexts.empty()) {
    // One GPU task and one token serve every context of this return.
    [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
    const gpu::SyncToken sync_token =
        external_use_client_->ReleaseImageContexts(std::move(image_contexts));
    // The release token replaces the one each entry got from ReturnResource, since the contexts
    // are released last.
    for (size_t index : returns_with_context) to_return[index].sync_token = sync_token;
  }
  return to_return;
}

DisplayResourceProviderSkia::LockSetForExternalUse::LockSetForExternalUse(
    DisplayResourceProviderSkia* resource_provider, ExternalUseClient* client)
    : resource_provider_(resource_provider) {
  // Stays set after the lock set is gone, because later returns release contexts through it; the
  // client must outlive them.
  resource_provider_->external_use_client_ = client;
}

DisplayResourceProviderSkia::LockSetForExternalUse::~LockSetForExternalUse() = default;

ExternalUseClient::ImageContext* DisplayResourceProviderSkia::LockSetForExternalUse::LockResource(
    ResourceId id, bool maybe_concurrent_reads, bool is_video_plane,
    const std::optional<gfx::ColorSpace>& override_color_space, bool raw_draw_if_possible) {
  ChildResource* resource = resource_provider_->GetResource(id);
  // A second entry in the list would make UnlockResources touch a resource that the first entry
  // may already have returned.
  if (resource->locked_for_external_use) return resource->image_context.get();

  resources_.emplace_back(id, resource);
  if (!resource->image_context) {
    const TransferableResource& transferable = resource->transferable;
    // Video planes carry no colour space of their own: the planes' conversion supplies it.
    sk_sp<SkColorSpace> color_space;
    if (!is_video_plane) {
      color_space = override_color_space
                        ? override_color_space->ToSkColorSpace()
                        : transferable.color_space.GetAsFullRangeRGB().ToSkColorSpace();
    }
    resource->image_context = resource_provider_->external_use_client_->CreateImageContext(
        transferable.mailbox_holder, transferable.size, transferable.format, maybe_concurrent_reads,
        transferable.ycbcr_info, std::move(color_space), raw_draw_if_possible);
  }
  resource->locked_for_external_use = true;
  if (resource->transferable.read_lock_fences_enabled)
    resource_provider_->AttachReadLockFence(resource);
  return resource->image_context.get();
}

void DisplayResourceProviderSkia::LockSetForExternalUse::UnlockResources(
    const gpu::SyncToken& sync_token) {
  // Take the list first: an unlock may return a resource, and the list must not be walked
  // while a return callback runs.
  std::vector<std::pair<ResourceId, ChildResource*>> locked = std::move(resources_);
  resources_.clear();
  for (auto& [id, resource] : locked) {
    // Token and flag change before the release attempt, which may return the resource and so must
    // find it unlocked and carrying the frame's token.
    resource->UpdateSyncToken(sync_token);
    resource->locked_for_external_use = false;
    resource_provider_->TryReleaseResource(id, resource);
  }
  // Hands the emptied vector back so that the next frame can reuse its storage.
  locked.clear();
  resources_ = std::move(locked);
}

DisplayResourceProviderSkia::ScopedExclusiveReadLockSharedImage::ScopedExclusiveReadLockSharedImage(
    DisplayResourceProviderSkia* resource_provider, ResourceId resource_id)
    : lock_(resource_provider, resource_id) {
  // lock_ already holds the resource here. Without a context there is nothing to release and the
  // resource keeps its token.
  ChildResource* resource = resource_provider->GetResource(resource_id);
  if (!resource->image_context) return;
  std::vector<std::unique_ptr<ExternalUseClient::ImageContext>> image_contexts;
  image_contexts.push_back(std::move(resource->image_context));
  resource->UpdateSyncToken(
      resource_provider->external_use_client_->ReleaseImageContexts(std::move(image_contexts)));
}

DisplayResourceProviderSkia::ScopedExclusiveReadLockSharedImage::ScopedExclusiveReadLockSharedImage(
    ScopedExclusiveReadLockSharedImage&& other) = default;

DisplayResourceProviderSkia::ScopedExclusiveReadLockSharedImage::
    ~ScopedExclusiveReadLockSharedImage() = default;

}  // namespace loom
