#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_SKIA_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_SKIA_H_

#include <memory>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/sk_promise_image_texture.h"
#include "platform/skia/sk_surface.h"
#include "platform/skia/sk_surface_props.h"

class GrBackendSemaphore;

namespace gpu {

// Gives the image to a Skia context of the GPU service as a texture of that context, whose
// textures are memory: a read access shares the image's snapshot, unchanged since the last
// write; a write access draws into a copy of the pixels, copied back when it ends. Used on the
// context's sequence. The simulated GPU has no semaphores: the lists given to an access are
// left as they are.
class LOOM_PLATFORM_EXPORT SharedImageRepresentationSkia : public SharedImageRepresentation {
 public:
  // Whether a write may start on an image never cleared. Its memory is zeroed at creation, so
  // either way the access sees defined pixels and both are accepted.
  enum class AllowUnclearedAccess { kNo, kYes };

  class ScopedReadAccess {
   public:
    ScopedReadAccess(SharedImageRepresentationSkia* representation, GrBackendTexture texture);
    ScopedReadAccess(const ScopedReadAccess&) = delete;
    ScopedReadAccess& operator=(const ScopedReadAccess&) = delete;
    ~ScopedReadAccess();

    SkPromiseImageTexture* promise_image_texture() const { return promise_texture_.get(); }

   private:
    SharedImageRepresentationSkia* const representation_;
    const GrBackendTexture texture_;
    const sk_sp<SkPromiseImageTexture> promise_texture_;
  };

  class ScopedWriteAccess {
   public:
    ScopedWriteAccess(SharedImageRepresentationSkia* representation, GrBackendTexture texture,
                      sk_sp<SkSurface> surface);
    ScopedWriteAccess(const ScopedWriteAccess&) = delete;
    ScopedWriteAccess& operator=(const ScopedWriteAccess&) = delete;
    // Draws what is still recorded into the image's memory, then ends the access.
    ~ScopedWriteAccess();

    SkSurface* surface() const { return surface_.get(); }

   private:
    SharedImageRepresentationSkia* const representation_;
    const GrBackendTexture texture_;
    sk_sp<SkSurface> surface_;
  };

  SharedImageRepresentationSkia(base::scoped_refptr<SharedImageBacking> backing,
                                MemoryTypeTracker* tracker,
                                base::scoped_refptr<SharedContextState> context_state);
  ~SharedImageRepresentationSkia() override;

  // Null when the access rules refuse it, the context is lost or has no Skia context, or the
  // texture cannot be made.
  std::unique_ptr<ScopedReadAccess> BeginScopedReadAccess(
      std::vector<GrBackendSemaphore>* begin_semaphores,
      std::vector<GrBackendSemaphore>* end_semaphores);
  std::unique_ptr<ScopedWriteAccess> BeginScopedWriteAccess(
      int final_msaa_count, const SkSurfaceProps& surface_props,
      std::vector<GrBackendSemaphore>* begin_semaphores,
      std::vector<GrBackendSemaphore>* end_semaphores, AllowUnclearedAccess allow_uncleared,
      bool use_sk_surface = true);

 private:
  GrDirectContext* LiveContext() const;
  static GrBackendFormat Format();
  // A texture of the context over the image's own memory, and a surface drawing into it.
  GrBackendTexture WriteTexture(int sample_count, const SkSurfaceProps& props,
                                sk_sp<SkSurface>* surface);
  void DeleteTexture(const GrBackendTexture& texture);

  const base::scoped_refptr<SharedContextState> context_state_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_IMAGE_SHARED_IMAGE_REPRESENTATION_SKIA_H_
