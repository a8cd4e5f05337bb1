#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_SOFTWARE_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_SOFTWARE_H_

#include <vector>

#include "loom/service/display/resources/display_resource_provider.h"
#include "platform/base/containers/flat_map.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_ref_cnt.h"

class SkBitmap;

namespace loom {

class SharedBitmapManager;

// The provider of the software renderer: its resources are shared-memory bitmaps that clients
// registered with the shared-bitmap manager, fetched at their first read lock and drawn through
// one image per resource, made at the first lock that finds the bitmap.
class DisplayResourceProviderSoftware : public DisplayResourceProvider {
 public:
  // Reads a resource's bitmap as an image; the resource does not go back while the lock is
  // held. The image is none while the manager does not know the bitmap.
  class ScopedReadLockSkImage {
   public:
    // `alpha_type` applies when the lock makes the resource's image; a cached image keeps its own.
    ScopedReadLockSkImage(DisplayResourceProviderSoftware* resource_provider,
                          ResourceId resource_id, SkAlphaType alpha_type);
    ScopedReadLockSkImage(const ScopedReadLockSkImage&) = delete;
    ScopedReadLockSkImage& operator=(const ScopedReadLockSkImage&) = delete;
    ~ScopedReadLockSkImage();

    const SkImage* sk_image() const { return sk_image_.get(); }

   private:
    DisplayResourceProviderSoftware* const resource_provider_;
    const ResourceId resource_id_;
    sk_sp<SkImage> sk_image_;
  };

  // `shared_bitmap_manager` must outlive the provider.
  explicit DisplayResourceProviderSoftware(SharedBitmapManager* shared_bitmap_manager);
  ~DisplayResourceProviderSoftware() override;

 private:
  const ChildResource* LockForRead(ResourceId id);
  void UnlockForRead(ResourceId id);
  // False, leaving `sk_bitmap` empty, when the pixels cannot be installed.
  [[nodiscard]] bool PopulateSkBitmapWithResource(SkBitmap* sk_bitmap,
                                                  const ChildResource* resource,
                                                  SkAlphaType alpha_type);

  std::vector<ReturnedResource> DeleteAndReturnUnusedResourcesToChildImpl(
      Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) override;

  SharedBitmapManager* const shared_bitmap_manager_;
  base::flat_map<ResourceId, sk_sp<SkImage>> resource_sk_images_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_SOFTWARE_H_
