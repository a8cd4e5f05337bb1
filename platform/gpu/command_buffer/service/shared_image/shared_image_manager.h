#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_MANAGER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_MANAGER_H_

#include <cstddef>
#include <map>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_backing.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/gpu/mailbox.h"

namespace gpu {

// Every shared image of the GPU service under its mailbox. Thread-safe: the display compositor
// may read images on a GPU thread of its own. A mailbox that names no image (never made, or
// destroyed) produces no representation.
class LOOM_PLATFORM_EXPORT SharedImageManager {
 public:
  explicit SharedImageManager(bool thread_safe = false,
                              bool display_context_on_another_thread = false);
  SharedImageManager(const SharedImageManager&) = delete;
  SharedImageManager& operator=(const SharedImageManager&) = delete;
  ~SharedImageManager();

  // False when the mailbox already names an image.
  [[nodiscard]] bool Register(base::scoped_refptr<SharedImageBacking> backing);
  // Representations still held keep the backing until they go.
  void Unregister(const Mailbox& mailbox);
  bool HasImage(const Mailbox& mailbox) const;
  size_t num_images() const;

  std::unique_ptr<SharedImageRepresentationSkia> ProduceSkia(
      const Mailbox& mailbox, MemoryTypeTracker* tracker,
      base::scoped_refptr<SharedContextState> context_state);
  std::unique_ptr<SharedImageRepresentationRaster> ProduceRaster(const Mailbox& mailbox,
                                                                 MemoryTypeTracker* tracker);
  std::unique_ptr<SharedImageRepresentationOverlay> ProduceOverlay(const Mailbox& mailbox,
                                                                   MemoryTypeTracker* tracker);
  std::unique_ptr<SharedImageRepresentationGLTexture> ProduceGLTexture(const Mailbox& mailbox,
                                                                       MemoryTypeTracker* tracker);

  bool is_thread_safe() const { return thread_safe_; }
  bool display_context_on_another_thread() const { return display_context_on_another_thread_; }

 private:
  base::scoped_refptr<SharedImageBacking> Find(const Mailbox& mailbox) const;

  const bool thread_safe_;
  const bool display_context_on_another_thread_;
  mutable base::Lock lock_;
  std::map<Mailbox, base::scoped_refptr<SharedImageBacking>> images_ GUARDED_BY(lock_);
};

// Produces the representations one user asks for, counting them under its memory tracker.
class LOOM_PLATFORM_EXPORT SharedImageRepresentationFactory {
 public:
  SharedImageRepresentationFactory(SharedImageManager* manager, MemoryTracker* tracker);
  SharedImageRepresentationFactory(const SharedImageRepresentationFactory&) = delete;
  SharedImageRepresentationFactory& operator=(const SharedImageRepresentationFactory&) = delete;
  ~SharedImageRepresentationFactory();

  // Each is null for a mailbox that names no image.
  std::unique_ptr<SharedImageRepresentationSkia> ProduceSkia(
      const Mailbox& mailbox, base::scoped_refptr<SharedContextState> context_state);
  std::unique_ptr<SharedImageRepresentationRaster> ProduceRaster(const Mailbox& mailbox);
  std::unique_ptr<SharedImageRepresentationOverlay> ProduceOverlay(const Mailbox& mailbox);
  std::unique_ptr<SharedImageRepresentationGLTexture> ProduceGLTexture(const Mailbox& mailbox);

 private:
  SharedImageManager* const manager_;
  MemoryTypeTracker tracker_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_MANAGER_H_
