#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_FACTORY_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_FACTORY_H_

#include <cstdint>
#include <map>

#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gpu/command_buffer/common/resource_format_forward.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/mailbox.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color_type.h"

namespace gpu {

// Makes and destroys one client's shared images, in CPU memory, and registers them with the
// manager. Destroys the images it made when it goes. Used on the GPU sequence.
class LOOM_PLATFORM_EXPORT SharedImageFactory {
 public:
  // The managers and the tracker must outlive the factory.
  SharedImageFactory(const GpuPreferences& gpu_preferences,
                     const GpuDriverBugWorkarounds& workarounds,
                     const GpuFeatureInfo& gpu_feature_info, SharedContextState* context_state,
                     MailboxManager* mailbox_manager, SharedImageManager* shared_image_manager,
                     ImageFactory* image_factory, MemoryTracker* memory_tracker,
                     bool enable_wrapped_sk_image, bool is_for_display_compositor);
  SharedImageFactory(const SharedImageFactory&) = delete;
  SharedImageFactory& operator=(const SharedImageFactory&) = delete;
  ~SharedImageFactory();

  // False for a mailbox that is not a shared-image name or already names an image, or a size
  // that cannot be had.
  [[nodiscard]] bool CreateSharedImage(const Mailbox& mailbox, loom::ResourceFormat format,
                                       const gfx::Size& size, const gfx::ColorSpace& color_space,
                                       GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                       SurfaceHandle surface_handle, uint32_t usage);
  // From `plane` of a client's shared-memory buffer, whose pixels are copied now. False as
  // above, or when the handle does not hold such a buffer or plane.
  [[nodiscard]] bool CreateSharedImage(const Mailbox& mailbox, int client_id,
                                       gfx::GpuMemoryBufferHandle handle, gfx::BufferFormat format,
                                       gfx::BufferPlane plane, SurfaceHandle surface_handle,
                                       const gfx::Size& size, const gfx::ColorSpace& color_space,
                                       GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                       uint32_t usage);
  // False for an image this factory did not make (or made and destroyed already).
  [[nodiscard]] bool DestroySharedImage(const Mailbox& mailbox);
  void DestroyAllSharedImages();

  SharedImageManager* shared_image_manager() const { return shared_image_manager_; }
  MemoryTypeTracker* memory_type_tracker() { return &memory_type_tracker_; }

 private:
  [[nodiscard]] bool Register(base::scoped_refptr<SharedImageBacking> backing);

  SharedImageManager* const shared_image_manager_;
  MemoryTypeTracker memory_type_tracker_;
  // The images made here, with their sizes as counted.
  std::map<Mailbox, size_t> images_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_FACTORY_H_
