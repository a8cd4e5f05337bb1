/*
 * Creates images for one client, enters them in the shared manager and counts their bytes until
 * they are destroyed. Both CreateSharedImage overloads build a backing and pass it to Register,
 * which takes a null backing as failure. images_ remembers the size counted for each mailbox, so
 * that DestroySharedImage frees the same number and touches only images made here. The destructor
 * goes through the same path, so it too must run on the sequence the factory is used on.
 */
#include "platform/gpu/command_buffer/service/shared_image/shared_image_factory.h"

#include <utility>

#include "platform/gpu/command_buffer/service/shared_image/buffer_plane_pixels.h"

namespace gpu {

SharedImageFactory::SharedImageFactory(const GpuPreferences& gpu_preferences,
                                       const GpuDriverBugWorkarounds& workarounds,
                                       const GpuFeatureInfo& gpu_feature_info,
                                       SharedContextState* context_state,
                                       MailboxManager* mailbox_manager,
                                       SharedImageManager* shared_image_manager,
                                       ImageFactory* image_factory, MemoryTracker* memory_tracker,
                                       bool enable_wrapped_sk_image, bool is_for_display_compositor)
    : shared_image_manager_(shared_image_manager), memory_type_tracker_(memory_tracker) {
  // Made by its client, then used on the GPU sequence only.
  DETACH_FROM_SEQUENCE(sequence_checker_);
}

SharedImageFactory::~SharedImageFactory() { DestroyAllSharedImages(); }

bool SharedImageFactory::CreateSharedImage(const Mailbox& mailbox, loom::ResourceFormat format,
                                           const gfx::Size& size,
                                           const gfx::ColorSpace& color_space,
                                           GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                           SurfaceHandle surface_handle, uint32_t usage) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!mailbox.IsSharedImage()) return false;
  return Register(SharedImageBacking::Create(mailbox, format, size, color_space, surface_origin,
                                             alpha_type, usage));
}

bool SharedImageFactory::CreateSharedImage(const Mailbox& mailbox, int client_id,
                                           gfx::GpuMemoryBufferHandle handle,
                                           gfx::BufferFormat format, gfx::BufferPlane plane,
                                           SurfaceHandle surface_handle, const gfx::Size& size,
                                           const gfx::ColorSpace& color_space,
                                           GrSurfaceOrigin surface_origin, SkAlphaType alpha_type,
                                           uint32_t usage) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!mailbox.IsSharedImage()) return false;
  // A handle that cannot be mapped needs no check here: a null plane gives a null backing, which
  // Register turns into false.
  return Register(SharedImageBacking::CreateOverBufferPlane(
      mailbox, BufferPlaneMemory::Map(handle, size, format, plane), color_space, surface_origin,
      alpha_type, usage));
}

bool SharedImageFactory::DestroySharedImage(const Mailbox& mailbox) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = images_.find(mailbox);
  if (it == images_.end()) return false;
  shared_image_manager_->Unregister(mailbox);
  // The bytes stop being counted now, even if a representation still holds the backing.
  memory_type_tracker_.TrackMemFree(it->second);
  images_.erase(it);
  return true;
}

void SharedImageFactory::DestroyAllSharedImages() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  while (!images_.empty()) {
    // A copy, because DestroySharedImage erases the map entry this key lives in.
    const Mailbox mailbox = images_.begin()->first;
    [[maybe_unused]] const bool destroyed = DestroySharedImage(mailbox);
  }
}

bool SharedImageFactory::Register(base::scoped_refptr<SharedImageBacking> backing) {
  if (!backing) return false;
  // Mailbox and size are taken first, since `backing` is empty once it has been moved to the
  // manager.
  const Mailbox mailbox = backing->mailbox();
  const size_t size = backing->GetEstimatedSize();
  // When the name is taken, nothing is recorded or counted. Otherwise the entry of an image made
  // here earlier would be overwritten, or this factory could destroy one made by another.
  if (!shared_image_manager_->Register(std::move(backing))) return false;
  images_[mailbox] = size;
  memory_type_tracker_.TrackMemAlloc(size);
  return true;
}

}  // namespace gpu
