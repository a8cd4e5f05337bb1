#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_SKIA_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_SKIA_H_

#include <optional>
#include <utility>
#include <vector>

#include "loom/service/display/resources/display_resource_provider.h"
#include "loom/service/display/resources/external_use_client.h"

namespace loom {

// The provider of the Skia renderer. It never touches a GL context: for each resource a frame
// draws it asks the output surface for an image context, and hands the contexts back in one
// call when the resources go back, giving the clients the token of that release. While
// GPU-thread access is forbidden, resources that hold an image context wait in the batch.
class DisplayResourceProviderSkia : public DisplayResourceProvider {
 public:
  // Locks the resources of one frame for the output surface; the renderer unlocks them all
  // after the frame with the token of the frame's GPU work.
  class LockSetForExternalUse {
   public:
    // Makes `client` the provider's source of image contexts.
    LockSetForExternalUse(DisplayResourceProviderSkia* resource_provider,
                          ExternalUseClient* client);
    LockSetForExternalUse(const LockSetForExternalUse&) = delete;
    LockSetForExternalUse& operator=(const LockSetForExternalUse&) = delete;
    // Does not unlock.
    ~LockSetForExternalUse();

    // A resource locked twice in a frame is listed once and keeps its first image context.
    ExternalUseClient::ImageContext* LockResource(
        ResourceId id, bool maybe_concurrent_reads, bool is_video_plane,
        const std::optional<gfx::ColorSpace>& override_color_space, bool raw_draw_if_possible);
    // The clients' next wait is on `sync_token`.
    void UnlockResources(const gpu::SyncToken& sync_token);

   private:
    DisplayResourceProviderSkia* const resource_provider_;
    std::vector<std::pair<ResourceId, ChildResource*>> resources_;
  };

  // An overlay lock that first hands the resource's image context back, so that the overlay
  // is the resource's only reader on the GPU side.
  class ScopedExclusiveReadLockSharedImage {
   public:
    ScopedExclusiveReadLockSharedImage(DisplayResourceProviderSkia* resource_provider,
                                       ResourceId resource_id);
    ScopedExclusiveReadLockSharedImage(ScopedExclusiveReadLockSharedImage&& other);
    ~ScopedExclusiveReadLockSharedImage();

   private:
    ScopedReadLockSharedImage lock_;
  };

  DisplayResourceProviderSkia();
  // GPU-thread access must be allowed, so that every resource can go back.
  ~DisplayResourceProviderSkia() override;

 private:
  std::vector<ReturnedResource> DeleteAndReturnUnusedResourcesToChildImpl(
      Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) override;

  ExternalUseClient* external_use_client_ = nullptr;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_SKIA_H_
