#ifndef LOOM_SERVICE_DISPLAY_DISPLAY_RESOURCE_PROVIDER_SOFTWARE_H_
#define LOOM_SERVICE_DISPLAY_DISPLAY_RESOURCE_PROVIDER_SOFTWARE_H_

#include <vector>

#include "loom/service/display/display_resource_provider.h"

namespace loom {

class SharedBitmapManager;

// The provider of the software renderer: its resources are shared-memory bitmaps that clients
// registered with the shared-bitmap manager, fetched at their first read lock.
class DisplayResourceProviderSoftware : public DisplayResourceProvider {
 public:
  // Reads a resource's bitmap; the resource does not go back while the lock is held.
  class ScopedReadLockSkImage {
   public:
    ScopedReadLockSkImage(DisplayResourceProviderSoftware* resource_provider,
                          ResourceId resource_id);
    ScopedReadLockSkImage(const ScopedReadLockSkImage&) = delete;
    ScopedReadLockSkImage& operator=(const ScopedReadLockSkImage&) = delete;
    ~ScopedReadLockSkImage();

   private:
    DisplayResourceProviderSoftware* const resource_provider_;
    const ResourceId resource_id_;
  };

  // `shared_bitmap_manager` must outlive the provider.
  explicit DisplayResourceProviderSoftware(SharedBitmapManager* shared_bitmap_manager);
  ~DisplayResourceProviderSoftware() override;

 private:
  const ChildResource* LockForRead(ResourceId id);
  void UnlockForRead(ResourceId id);

  std::vector<ReturnedResource> DeleteAndReturnUnusedResourcesToChildImpl(
      Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) override;

  SharedBitmapManager* const shared_bitmap_manager_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DISPLAY_RESOURCE_PROVIDER_SOFTWARE_H_
