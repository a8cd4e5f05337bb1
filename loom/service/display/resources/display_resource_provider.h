#ifndef LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "loom/service/display/resources/external_use_client.h"
#include "loom/service/display/resources/read_lock_fence.h"
#include "platform/base/callback.h"
#include "platform/base/containers/flat_map.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/trace_event/memory_dump_provider.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace loom {

// The display's owner of every resource that clients lend to it in their frames. Resources
// are imported per child (one per client surface) under the provider's own local ids and go
// back through the child's return callback once no frame uses them and nothing reads them.
// Each form (GL, Skia, software, null) serves one kind of renderer. Compositor thread only.
class DisplayResourceProvider : public base::trace_event::MemoryDumpProvider {
 protected:
  struct ChildResource;

 public:
  enum Mode { kGpu = 0, kSoftware = 1 };

  using ReturnCallback = base::RepeatingCallback<void(std::vector<ReturnedResource>)>;

  // Counts an overlay (or shared-image) read of a resource; the resource does not go back
  // while the lock is held. Move-only; an empty lock holds nothing.
  class ScopedReadLockSharedImage {
   public:
    ScopedReadLockSharedImage(DisplayResourceProvider* resource_provider, ResourceId resource_id);
    ScopedReadLockSharedImage(ScopedReadLockSharedImage&& other);
    ScopedReadLockSharedImage& operator=(ScopedReadLockSharedImage&& other);
    ~ScopedReadLockSharedImage();

    // The client receives `release_fence` with the resource when it goes back.
    void SetReleaseFence(gfx::GpuFenceHandle release_fence);
    bool HasReadLockFence() const;
    const gpu::Mailbox& mailbox() const;
    const gpu::SyncToken& sync_token() const;

   private:
    void Reset();

    DisplayResourceProvider* resource_provider_ = nullptr;
    ResourceId resource_id_;
    ChildResource* resource_ = nullptr;
  };

  // Holds every return back while it is open; when the outermost scope closes, each child
  // gets one callback with everything of it that may go back. `allow_access_to_gpu_thread`
  // allows returning through the GPU thread for the scope's duration.
  class ScopedBatchReturnResources {
   public:
    ScopedBatchReturnResources(DisplayResourceProvider* resource_provider,
                               bool allow_access_to_gpu_thread);
    ScopedBatchReturnResources(const ScopedBatchReturnResources&) = delete;
    ScopedBatchReturnResources& operator=(const ScopedBatchReturnResources&) = delete;
    ~ScopedBatchReturnResources();

   private:
    DisplayResourceProvider* const resource_provider_;
    const bool was_access_to_gpu_thread_allowed_;
  };

  DisplayResourceProvider(const DisplayResourceProvider&) = delete;
  DisplayResourceProvider& operator=(const DisplayResourceProvider&) = delete;
  ~DisplayResourceProvider() override;

  // base::trace_event::MemoryDumpProvider:
  bool OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                    base::trace_event::ProcessMemoryDump* pmd) override;

  // Children.
  int CreateChild(ReturnCallback return_callback, const SurfaceId& surface_id);
  void DestroyChild(int child_id);
  const absl::flat_hash_map<ResourceId, ResourceId, ResourceIdHasher>& GetChildToParentMap(
      int child_id) const;
  // Changes whenever the child's map does, to a value no child's map had before: what was
  // read from the map holds while this stays the same.
  uint64_t GetChildToParentMapVersion(int child_id) const;

  // Imports `resources` under local ids; resources the provider cannot use go back at once.
  void ReceiveFromChild(int child_id, const std::vector<TransferableResource>& resources);
  // `resources_from_child` holds the client ids that the latest frame still uses; the others
  // go back as soon as nothing reads them.
  void DeclareUsedResourcesFromChild(int child_id,
                                     const base::flat_set<ResourceId>& resources_from_child);

  // Lookups by local id.
  bool InUse(ResourceId id);
  int GetChildId(ResourceId id);
  SurfaceId GetSurfaceId(ResourceId id);
  bool IsResourceSoftwareBacked(ResourceId id);
  gfx::Size GetResourceBackedSize(ResourceId id) const;
  ResourceFormat GetResourceFormat(ResourceId id);
  gfx::BufferFormat GetBufferFormat(ResourceId id);
  const gfx::ColorSpace& GetColorSpace(ResourceId id);
  const std::optional<gfx::HDRMetadata>& GetHDRMetadata(ResourceId id);
  bool IsOverlayCandidate(ResourceId id);
  bool DoesResourceWantPromotionHint(ResourceId id);
  gpu::Mailbox GetMailbox(ResourceId id);

  // The renderer's fence for the frame being drawn; locks that honour read-lock fences attach it.
  void SetReadLockFence(base::scoped_refptr<ReadLockFence> fence);
  // While access is forbidden, the Skia form holds back resources that hold an image context.
  void SetAllowAccessToGPUThread(bool allow);

  // Makes the next local id `next_id`, so that tests can reach the end of the id range.
  void SetNextResourceIdForTesting(uint32_t next_id);

  size_t num_resources_for_testing() const { return resources_.size(); }
  size_t num_children_for_testing() const { return children_.size(); }

 protected:
  enum DeleteStyle { kNormal = 0, kForShutdown = 1 };
  enum CanDeleteNowResult { kYes = 0, kYesButLoseResource = 1, kNo = 2 };

  struct ChildResource {
    enum class SynchronizationState {
      // The display's own context used the resource; going back needs a new sync token.
      kLocallyUsed = 0,
      // The client's sync token has not been waited on yet.
      kNeedsWait = 1,
      kSynchronized = 2,
    };

    ChildResource(int child_id, const TransferableResource& transferable);
    ChildResource(ChildResource&&);
    ChildResource& operator=(ChildResource&&);
    ~ChildResource();

    bool InUse() const {
      return lock_for_read_count > 0 || locked_for_external_use || lock_for_overlay_count > 0;
    }
    void SetLocallyUsed();
    void SetSynchronized();
    void UpdateSyncToken(const gpu::SyncToken& token);

    int child_id;
    TransferableResource transferable;
    int imported_count = 1;
    int lock_for_read_count = 0;
    bool locked_for_external_use = false;
    int lock_for_overlay_count = 0;
    bool marked_for_deletion = false;
    uint32_t gl_id = 0;
    uint32_t filter = 0;
    std::unique_ptr<SharedBitmap> shared_bitmap;
    base::UnguessableToken shared_bitmap_tracing_guid;
    base::scoped_refptr<ReadLockFence> read_lock_fence;
    std::unique_ptr<ExternalUseClient::ImageContext> image_context;
    gfx::GpuFenceHandle release_fence;
    SynchronizationState synchronization_state = SynchronizationState::kSynchronized;
    gpu::SyncToken sync_token;
  };

  struct Child {
    Child(int id, ReturnCallback return_callback, const SurfaceId& surface_id);
    Child(Child&&);
    Child& operator=(Child&&);
    ~Child();

    int id;
    absl::flat_hash_map<ResourceId, ResourceId, ResourceIdHasher> child_to_parent_map;
    // The same resources' records, by the client's id: a client sends its resources again
    // with every frame, and each import of a known one then costs one lookup, not two.
    absl::flat_hash_map<ResourceId, ChildResource*, ResourceIdHasher> records;
    ReturnCallback return_callback;
    SurfaceId surface_id;
    bool marked_for_deletion = false;
    uint64_t map_version = 0;
    // The records the last import named, in its order, valid while `map_version` is
    // `last_import_version` (every erase of a record changes the version): a client sends
    // mostly the same list with every frame, and an entry that still matches needs no lookup.
    struct ImportedRecord {
      ResourceId id;
      ChildResource* record;
    };
    std::vector<ImportedRecord> last_import;
    uint64_t last_import_version = 0;
    // The last declaration found to use every resource, and the map version it was found at:
    // the same declaration at the same version needs no lookup.
    std::vector<ResourceId> fully_used;
    uint64_t fully_used_version = 0;
  };

  // Resources sit behind pointers so that locks may keep them across imports; erased ones
  // are kept for reuse so that a warm provider imports without allocating.
  using ResourceMap =
      absl::flat_hash_map<ResourceId, std::unique_ptr<ChildResource>, ResourceIdHasher>;
  using ChildMap = absl::flat_hash_map<int, Child>;

  explicit DisplayResourceProvider(Mode mode);

  // Returns everything, lost where it is still read; each form's destructor calls it first.
  void Destroy();
  void DestroyChildInternal(ChildMap::iterator it, DeleteStyle style);

  void DeleteAndReturnUnusedResourcesToChild(ChildMap::iterator child_it, DeleteStyle style,
                                             const std::vector<ResourceId>& unused);
  CanDeleteNowResult CanDeleteNow(const Child& child, const ChildResource& resource,
                                  DeleteStyle style) const;
  // To be called after every unlock: returns the resource if it waits only for that.
  void TryReleaseResource(ResourceId id, ChildResource* resource);
  bool ReadLockFenceHasPassed(const ChildResource* resource) const;

  void SetBatchReturnResources(bool batch);
  void TryFlushBatchedResources();

  // Attaches the current read-lock fence to `resource`, for locks that honour such fences.
  void AttachReadLockFence(ChildResource* resource);

  ChildResource* TryGetResource(ResourceId id);
  ChildResource* GetResource(ResourceId id);
  const ChildResource* GetResource(ResourceId id) const;

  // The common part of every form's return step for one resource that may go back now:
  // appends its return to `to_return`, erases it from the child's map and from `resources_`.
  void ReturnResource(Child& child, ResourceMap::iterator it, bool lost,
                      std::vector<ReturnedResource>& to_return);
  // The return step of forms that hold nothing per resource: each of `unused` goes back if it
  // may now and is marked for deletion otherwise.
  std::vector<ReturnedResource> ReturnOrMarkUnused(Child& child_info, DeleteStyle style,
                                                   const std::vector<ResourceId>& unused);

  const Mode mode_;
  ResourceMap resources_;
  ChildMap children_;
  base::flat_map<int, std::vector<ResourceId>> batched_returning_resources_;
  base::scoped_refptr<ReadLockFence> current_read_lock_fence_;
  int batch_return_resources_lock_count_ = 0;
  bool can_access_gpu_thread_ = true;

 private:
  // Each form returns what of `unused` may go back now and keeps (marks) the rest.
  virtual std::vector<ReturnedResource> DeleteAndReturnUnusedResourcesToChildImpl(
      Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) = 0;

  // Null for an unknown id.
  Child* FindChild(int child_id);
  // A known resource sent again: counted, and kept if it was on its way back.
  static void ImportAgain(ChildResource& resource) {
    resource.marked_for_deletion = false;
    ++resource.imported_count;
  }
  // Records a resource the child sends for the first time.
  ChildResource* Import(Child& child, const TransferableResource& resource);
  bool UsesEveryResource(Child& child, const base::flat_set<ResourceId>& resources_from_child);
  ResourceId AllocateResourceId();
  bool IsInvalid(const TransferableResource& resource) const;

  struct ResourceIdGenerator {
    uint32_t first_id = 2;
    uint32_t next_id = 2;
  };

  ResourceIdGenerator resource_id_generator_;
  int next_child_ = 1;
  // The last version given to a child's map.
  uint64_t last_map_version_ = 0;
  const int tracing_id_;
  std::vector<std::unique_ptr<ChildResource>> spare_resources_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_RESOURCES_DISPLAY_RESOURCE_PROVIDER_H_
