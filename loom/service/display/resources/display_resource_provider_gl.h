#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_GL_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_GL_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "loom/service/display/resources/display_resource_provider.h"
#include "loom/service/display/resources/read_lock_fence.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/hdr_metadata.h"

namespace gpu::gles2 {
class GLES2Interface;
}

namespace loom {

class ContextProvider;

// The provider of the GL renderer. Each resource becomes a texture of the display's context at
// its first lock; the renderer waits on the client's sync token before that. Shared-image
// access brackets reads and overlay use, and every resource the context used goes back with a
// new sync token of that context.
class DisplayResourceProviderGL : public DisplayResourceProvider {
 public:
  // Holds a read lock for its life and exposes the resource as a GL texture; a lock on an
  // unknown id holds texture 0.
  class ScopedReadLockGL {
   public:
    ScopedReadLockGL(DisplayResourceProviderGL* resource_provider, ResourceId resource_id);
    ScopedReadLockGL(const ScopedReadLockGL&) = delete;
    ScopedReadLockGL& operator=(const ScopedReadLockGL&) = delete;
    ~ScopedReadLockGL();

    uint32_t texture_id() const { return texture_id_; }
    uint32_t target() const { return target_; }
    const gfx::Size& size() const { return size_; }
    const gfx::ColorSpace& color_space() const { return color_space_; }
    const std::optional<gfx::HDRMetadata>& hdr_metadata() const { return hdr_metadata_; }

   private:
    DisplayResourceProviderGL* const resource_provider_;
    const ResourceId resource_id_;
    uint32_t texture_id_ = 0;
    uint32_t target_;
    gfx::Size size_;
    gfx::ColorSpace color_space_;
    std::optional<gfx::HDRMetadata> hdr_metadata_;
  };

  // A read lock that also binds the texture on `unit` with `filter` for both filters.
  class ScopedSamplerGL {
   public:
    ScopedSamplerGL(DisplayResourceProviderGL* resource_provider, ResourceId resource_id,
                    uint32_t filter);
    ScopedSamplerGL(DisplayResourceProviderGL* resource_provider, ResourceId resource_id,
                    uint32_t unit, uint32_t filter);
    ScopedSamplerGL(const ScopedSamplerGL&) = delete;
    ScopedSamplerGL& operator=(const ScopedSamplerGL&) = delete;
    ~ScopedSamplerGL();

    uint32_t texture_id() const { return resource_lock_.texture_id(); }
    uint32_t target() const { return target_; }
    const gfx::Size& size() const { return resource_lock_.size(); }
    const gfx::ColorSpace& color_space() const { return resource_lock_.color_space(); }

   private:
    ScopedReadLockGL resource_lock_;
    uint32_t unit_;
    uint32_t target_;
  };

  // Keeps a resource shown as an overlay from going back.
  class ScopedOverlayLockGL {
   public:
    ScopedOverlayLockGL(DisplayResourceProviderGL* resource_provider, ResourceId resource_id);
    ScopedOverlayLockGL(const ScopedOverlayLockGL&) = delete;
    ScopedOverlayLockGL& operator=(const ScopedOverlayLockGL&) = delete;
    ~ScopedOverlayLockGL();

    uint32_t texture_id() const { return texture_id_; }
    // Both do nothing for a lock that could not be taken.
    void SetReleaseFence(gfx::GpuFenceHandle release_fence);
    bool HasReadLockFence() const;

   private:
    DisplayResourceProviderGL* const resource_provider_;
    const ResourceId resource_id_;
    uint32_t texture_id_ = 0;
  };

  // A fence that forces a GL finish when tested after a lock set it.
  class SynchronousFence : public ReadLockFence {
   public:
    explicit SynchronousFence(gpu::gles2::GLES2Interface* gl);

    void Set() override;
    bool HasPassed() override;

   private:
    ~SynchronousFence() override;
    void Synchronize();

    gpu::gles2::GLES2Interface* const gl_;
    bool has_synchronized_ = true;
  };

  DisplayResourceProviderGL(ContextProvider* compositor_context_provider,
                            bool enable_shared_images);
  ~DisplayResourceProviderGL() override;

  // The texture target of the resource; the id must exist.
  uint32_t GetResourceTextureTarget(ResourceId id);
  // Makes the context wait on the client's sync token once; unknown ids are ignored.
  void WaitSyncToken(ResourceId id);

 private:
  gpu::gles2::GLES2Interface* ContextGL() const;
  // The target the resource's texture is bound and sampled as.
  uint32_t SampledTarget(const TransferableResource& resource) const;
  void WaitSyncTokenInternal(ChildResource* resource);
  bool UsesSharedImageAccess(const ChildResource& resource) const;
  const ChildResource* LockForRead(ResourceId id, bool overlay_only);
  void UnlockForRead(ResourceId id, bool overlay_only);
  void WaitForReleaseFence(const gfx::GpuFenceHandle& release_fence);
  uint32_t BindForSampling(ResourceId id, uint32_t unit, uint32_t filter);
  void DeleteTexture(ChildResource& resource);

  std::vector<ReturnedResource> DeleteAndReturnUnusedResourcesToChildImpl(
      Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) override;

  ContextProvider* const compositor_context_provider_;
  const bool enable_shared_images_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_GL_H_
