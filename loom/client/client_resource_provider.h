#ifndef LOOM_CLIENT_CLIENT_RESOURCE_PROVIDER_H_
#define LOOM_CLIENT_CLIENT_RESOURCE_PROVIDER_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loom/client/client_export.h"
#include "platform/base/callback.h"
#include "platform/base/containers/flat_map.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gpu/capabilities.h"
#include "platform/gpu/sync_token.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface.h"
#include "platform/skia/sk_surface_props.h"

class GrDirectContext;

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace gpu::raster {
class RasterInterface;
}  // namespace gpu::raster

namespace loom {

class ContextProvider;
class RasterContextProvider;

// The client side of resource exchange with the parent compositor. The client imports the
// textures and bitmaps it lends, exports them by id into its frames, and hands the parent's
// returns back here; each resource's release callback runs exactly once, when the client has
// removed it and the parent holds no export of it, or at shutdown. Single-threaded.
class LOOM_CLIENT_EXPORT ClientResourceProvider {
 public:
  // Runs once with the sync token the resource's last user left and whether it was lost.
  using ReleaseCallback = base::OnceCallback<void(const gpu::SyncToken& sync_token, bool lost)>;
  // Verifies, in place and in one go, the sync tokens an export is about to send.
  using VerifyCallback = base::OnceCallback<void(std::vector<gpu::SyncToken*>* sync_tokens)>;

  // A GL texture of the client's context seen as a drawing surface while the scope lasts; what
  // was drawn is flushed to the texture when the scope ends.
  class LOOM_CLIENT_EXPORT ScopedSkSurface {
   public:
    // The surface is null when the context refuses the texture (unknown id, size or format).
    // The storage format honours the context's RGBX internal format capability.
    ScopedSkSurface(GrDirectContext* gr_context, const gpu::Capabilities& capabilities,
                    sk_sp<SkColorSpace> color_space, uint32_t texture_id,
                    uint32_t texture_target, const gfx::Size& size, ResourceFormat format,
                    const SkSurfaceProps& surface_props, int msaa_sample_count);
    ScopedSkSurface(const ScopedSkSurface&) = delete;
    ScopedSkSurface& operator=(const ScopedSkSurface&) = delete;
    // Flushes and submits the surface's work without waiting for it.
    ~ScopedSkSurface();

    SkSurface* surface() const { return surface_.get(); }

   private:
    sk_sp<SkSurface> surface_;
  };

  ClientResourceProvider();
  ClientResourceProvider(const ClientResourceProvider&) = delete;
  ClientResourceProvider& operator=(const ClientResourceProvider&) = delete;
  // Drops the remaining resources without running their release callbacks: owners call
  // ShutdownAndReleaseAllResources first.
  ~ClientResourceProvider();

  // A token for the commands issued so far on the interface, not yet verified-flushed.
  static gpu::SyncToken GenerateSyncTokenHelper(gpu::gles2::GLES2Interface* gl);
  static gpu::SyncToken GenerateSyncTokenHelper(gpu::raster::RasterInterface* ri);

  // Ids run from 1 to just below kReservedResourceIdRangeStart, then start again at 1,
  // skipping ids still in use.
  ResourceId ImportResource(const TransferableResource& resource, ReleaseCallback release_callback);
  // Releases the resource now when the parent holds none of its exports, else when the last
  // export comes back.
  void RemoveImportedResource(ResourceId id);

  // Appends the resources to `list` in the order of `export_ids` (an id listed twice is sent
  // twice and must come back twice), first verifying every unverified GPU sync token among
  // them in one call on the context's command interface. The provider is referenced until the
  // export is done; it may be null only when nothing needs verifying.
  void PrepareSendToParent(const std::vector<ResourceId>& export_ids,
                           std::vector<TransferableResource>* list,
                           ContextProvider* context_provider);
  void PrepareSendToParent(const std::vector<ResourceId>& export_ids,
                           std::vector<TransferableResource>* list,
                           RasterContextProvider* context_provider);
  // The shared body of PrepareSendToParent: `verify_sync_tokens` runs once when there are
  // tokens to verify, and not at all otherwise.
  void PrepareSendToParentInternal(const std::vector<ResourceId>& export_ids,
                                   std::vector<TransferableResource>* list,
                                   VerifyCallback verify_sync_tokens);

  // Counts the returns down and releases the removed resources that are no longer exported,
  // in ascending id, once the provider is consistent again (so a release callback may call
  // back in). Returns of unknown ids are ignored.
  void ReceiveReturnsFromParent(std::vector<ReturnedResource> returns);

  // Forgets every outstanding export, as when the parent is gone; `lose` marks the exported
  // resources lost. Release callbacks must not call back into the provider.
  void ReleaseAllExportedResources(bool lose);
  // Releases every resource as lost. Release callbacks must not call back into the provider.
  void ShutdownAndReleaseAllResources();

  // Whether the parent may still be using the resource: exported, or once returned lost.
  bool InUseByConsumer(ResourceId id);

  // Does nothing here: the client side has nothing to check about a resource it imported.
  void ValidateResource(ResourceId id) const;
  size_t num_resources_for_testing() const { return imported_resources_.size(); }
  // Lets tests reach the wrap without importing four billion resources.
  void SetNextIdForTesting(ResourceId id) { next_id_ = id.GetUnsafeValue(); }

 private:
  struct ImportedResource {
    ImportedResource(ResourceId id, const TransferableResource& resource,
                     ReleaseCallback release_callback);
    ImportedResource(ImportedResource&&);
    ImportedResource& operator=(ImportedResource&&);
    ~ImportedResource();

    TransferableResource resource;
    ReleaseCallback release_callback;
    // Exports the parent has not returned yet.
    int exported_count = 0;
    bool marked_for_deletion = false;
    gpu::SyncToken returned_sync_token;
    bool returned_lost = false;
  };

  // A release callback taken out of its entry, to run once the map is consistent.
  struct PendingReleaseClosure {
    void Run() && { std::move(release_callback).Run(sync_token, lost); }

    ReleaseCallback release_callback;
    gpu::SyncToken sync_token;
    bool lost;
  };

  using ImportedResourceMap = base::flat_map<ResourceId, ImportedResource>;

  ResourceId TakeNextId();
  ImportedResource& GetImportedResource(ResourceId id);
  static PendingReleaseClosure TakeRelease(ImportedResource& imported);
  static void ApplyReturn(const ReturnedResource& returned, ImportedResource& imported);

  static constexpr uint32_t kFirstId = 1;

  ImportedResourceMap imported_resources_;
  uint32_t next_id_ = kFirstId;
};

}  // namespace loom

#endif  // LOOM_CLIENT_CLIENT_RESOURCE_PROVIDER_H_
