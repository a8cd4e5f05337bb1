/*
 * Holds the resources children send, under ids of the provider's own, until they can go back.
 * ReceiveFromChild imports them, DeclareUsedResourcesFromChild finds those no longer used, and
 * DeleteAndReturnUnusedResourcesToChild batches them or returns them through the child's callback.
 * A resource that must wait is marked and stays until a later release or declaration. Raw record
 * pointers in `records` and `last_import` point at entries owned by `resources_`; each import or
 * return gives the child a new map version, which tells the cached lists when they are out of
 * date.
 */
#include "loom/service/display/resources/display_resource_provider.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/base/trace_event/memory_dump_manager.h"
#include "platform/base/trace_event/process_memory_dump.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/resources/resource_format_utils.h"
#include "platform/gpu/shared_image_trace_utils.h"

namespace loom {
namespace {

// Numbers the providers of the process in memory dumps.
std::atomic<int> g_next_display_resource_provider_tracing_id{0};

// Bounds what a provider keeps for reuse after a burst of returns.
constexpr size_t kMaxSpareResources = 4096;

// A frame mostly uses every resource its child has sent. The used ids are distinct, so when
// as many of them are known as the child has resources, none of those is unused: one lookup
// per used id instead of a search of the used ids per resource.
bool UsesEveryResourceOf(
    const base::flat_set<ResourceId>& resources_from_child,
    const absl::flat_hash_map<ResourceId, ResourceId, ResourceIdHasher>& child_to_parent_map) {
  // Ids the child never sent do no harm: with resources 1, 2, 3 and used ids 1, 2, 3, 9, three are
  // known and the answer is true. A child without resources also gives true.
  if (resources_from_child.size() < child_to_parent_map.size()) return false;
  size_t known = 0;
  for (ResourceId id : resources_from_child) known += child_to_parent_map.contains(id);
  return known == child_to_parent_map.size();
}

bool AreSameIds(const base::flat_set<ResourceId>& set, const std::vector<ResourceId>& ids) {
  // Ids have no padding: equal bytes are equal ids. The set's storage is one array.
  static_assert(std::has_unique_object_representations_v<ResourceId>);
  // The empty case is settled first, as begin() of an empty set must not be dereferenced. The set
  // is sorted, so `ids` must be in the same order to match.
  return set.size() == ids.size() &&
         (ids.empty() ||
          std::memcmp(&*set.begin(), ids.data(), ids.size() * sizeof(ResourceId)) == 0);
}

}  // namespace

DisplayResourceProvider::ChildResource::ChildResource(int child_id,
                                                      const TransferableResource& transferable)
    : child_id(child_id), transferable(transferable) {
  // Only a GPU resource takes over the sender's token; a software one keeps the members' initial
  // values.
  if (!transferable.is_software) UpdateSyncToken(transferable.mailbox_holder.sync_token);
}

DisplayResourceProvider::ChildResource::ChildResource(ChildResource&&) = default;
DisplayResourceProvider::ChildResource& DisplayResourceProvider::ChildResource::operator=(
    ChildResource&&) = default;
DisplayResourceProvider::ChildResource::~ChildResource() = default;

// Clears the token because it no longer covers the latest use. ReturnResource hands back whatever
// token is stored, so a new one has to arrive through UpdateSyncToken if the client is to wait for
// that use.
void DisplayResourceProvider::ChildResource::SetLocallyUsed() {
  synchronization_state = SynchronizationState::kLocallyUsed;
  sync_token.Clear();
}

// Leaves `sync_token` alone: having waited here does not stop it from being handed back with the
// resource.
void DisplayResourceProvider::ChildResource::SetSynchronized() {
  synchronization_state = SynchronizationState::kSynchronized;
}

// A token without data gives nothing to wait for, so the resource counts as synchronized at once.
void DisplayResourceProvider::ChildResource::UpdateSyncToken(const gpu::SyncToken& token) {
  sync_token = token;
  synchronization_state =
      sync_token.HasData() ? SynchronizationState::kNeedsWait : SynchronizationState::kSynchronized;
}

DisplayResourceProvider::Child::Child(int id, ReturnCallback return_callback,
                                      const SurfaceId& surface_id)
    : id(id), return_callback(std::move(return_callback)), surface_id(surface_id) {}
DisplayResourceProvider::Child::Child(Child&&) = default;
DisplayResourceProvider::Child& DisplayResourceProvider::Child::operator=(Child&&) = default;
DisplayResourceProvider::Child::~Child() = default;

// The atomic counter gives each provider its own number even when several are created on different
// threads, which keeps their dump names apart.
DisplayResourceProvider::DisplayResourceProvider(Mode mode)
    : mode_(mode), tracing_id_(g_next_display_resource_provider_tracing_id.fetch_add(1)) {
  // Dumps are requested on this thread's task runner, so a thread without one does not register.
  if (base::ThreadTaskRunnerHandle::IsSet()) {
    base::trace_event::MemoryDumpManager::GetInstance()->RegisterDumpProvider(
        this, "cc::ResourceProvider", base::ThreadTaskRunnerHandle::Get());
  }
}

DisplayResourceProvider::~DisplayResourceProvider() {
  base::trace_event::MemoryDumpManager::GetInstance()->UnregisterDumpProvider(this);
}

// Shutdown style makes CanDeleteNow give up even resources in use, as lost. That empties each
// child and lets it be erased, which the loop relies on to end; begin() is taken afresh since the
// map changes each time.
void DisplayResourceProvider::Destroy() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Every call below must empty and erase its child, which a batch would hold back.
  CHECK(batch_return_resources_lock_count_ == 0);
  while (!children_.empty()) DestroyChildInternal(children_.begin(), kForShutdown);
}

bool DisplayResourceProvider::OnMemoryDump(const base::trace_event::MemoryDumpArgs& /*args*/,
                                           base::trace_event::ProcessMemoryDump* pmd) {
  for (const auto& [id, resource] : resources_) {
    const bool is_software = resource->transferable.is_software;
    // A resource merely received has no memory mapped or opened here yet and is left out of the
    // dump.
    const bool backing_memory_allocated =
        is_software ? resource->shared_bitmap != nullptr
                    : resource->gl_id != 0 || resource->image_context != nullptr;
    if (!backing_memory_allocated) continue;

    base::trace_event::MemoryAllocatorDump* dump = pmd->CreateAllocatorDump(base::StringPrintf(
        "cc/resource_memory/provider_%d/resource_%u", tracing_id_, id.GetUnsafeValue()));
    const gfx::Size& size = resource->transferable.size;
    if (size.width() != 0 && size.height() != 0) {
      // Widened before multiplying, so that a large width cannot overflow an int.
      const uint64_t row_bits =
          static_cast<uint64_t>(size.width()) * BitsPerPixel(resource->transferable.format);
      // Rounds a row up to whole bytes, then to a multiple of four: 5 pixels of 16 bits are 80
      // bits, 10 bytes, counted as 12.
      const uint64_t row_bytes = ((row_bits + 7) / 8 + 3) / 4 * 4;
      dump->AddScalar(base::trace_event::MemoryAllocatorDump::kNameSize,
                      base::trace_event::MemoryAllocatorDump::kUnitsBytes,
                      row_bytes * static_cast<uint64_t>(size.height()));
    }

    // The ownership edges below tie this dump to the shared memory's global id, so that memory
    // also reported by another owner is not counted twice.
    constexpr int kImportance = 1;
    if (is_software) {
      pmd->CreateSharedMemoryOwnershipEdge(dump->guid(), resource->shared_bitmap_tracing_guid,
                                           kImportance);
    } else if (resource->transferable.mailbox_holder.mailbox.IsSharedImage()) {
      const base::trace_event::MemoryAllocatorDumpGuid guid =
          gpu::GetSharedImageGUIDForTracing(resource->transferable.mailbox_holder.mailbox);
      pmd->CreateSharedGlobalAllocatorDump(guid);
      pmd->AddOwnershipEdge(dump->guid(), guid, kImportance);
    }
  }
  return true;
}

int DisplayResourceProvider::CreateChild(ReturnCallback return_callback,
                                         const SurfaceId& surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const int child_id = next_child_++;
  // The version comes from a counter shared by all children, so a version seen for one child is
  // not repeated for another.
  children_.emplace(child_id, Child(child_id, std::move(return_callback), surface_id))
      .first->second.map_version = ++last_map_version_;
  return child_id;
}

// The child must exist. It may outlive this call: resources in use stay behind, and the child
// remains, marked, until the last of them has gone back.
void DisplayResourceProvider::DestroyChild(int child_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = children_.find(child_id);
  CHECK(it != children_.end());
  DestroyChildInternal(it, kNormal);
}

void DisplayResourceProvider::DestroyChildInternal(ChildMap::iterator it, DeleteStyle style) {
  Child& child = it->second;
  // Copied out first, because returning a resource erases it from the map walked here.
  std::vector<ResourceId> resources_for_child;
  resources_for_child.reserve(child.child_to_parent_map.size());
  for (const auto& [child_id, local_id] : child.child_to_parent_map)
    resources_for_child.push_back(local_id);
  // Set before the call below, which reads it twice: CanDeleteNow then stops waiting for fences,
  // and the child is erased once its map is empty.
  child.marked_for_deletion = true;
  DeleteAndReturnUnusedResourcesToChild(it, style, resources_for_child);
}

// The reference looks into the child's own entry, so it must not be kept across a call that may
// erase the child.
const absl::flat_hash_map<ResourceId, ResourceId, ResourceIdHasher>&
DisplayResourceProvider::GetChildToParentMap(int child_id) const {
  auto it = children_.find(child_id);
  CHECK(it != children_.end());
  return it->second.child_to_parent_map;
}

// An unchanged version means that nothing was imported or returned since, so a caller may keep
// what it derived from the map.
uint64_t DisplayResourceProvider::GetChildToParentMapVersion(int child_id) const {
  auto it = children_.find(child_id);
  CHECK(it != children_.end());
  return it->second.map_version;
}

bool DisplayResourceProvider::IsInvalid(const TransferableResource& resource) const {
  // Software resources are drawn as 32-bit images over the client's memory, which is
  // measured for the resource's own format: any other size per pixel would be read past
  // the end of that memory.
  return resource.is_software != (mode_ == kSoftware) || resource.mailbox_holder.mailbox.IsZero() ||
         (resource.is_software && BitsPerPixel(resource.format) != 32);
}

// Clients tend to send nearly the same list again, so the last list is matched by position before
// any lookup. After 7, 8, 9, a list of 7, 8, 10 takes 7 and 8 in the first loop, then imports 10
// and puts it in place of 9.
void DisplayResourceProvider::ReceiveFromChild(int child_id,
                                               const std::vector<TransferableResource>& resources) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  Child* child = FindChild(child_id);
  CHECK(child);
  size_t i = 0;
  // Equal versions prove that no record has been erased since the list was kept; only then may its
  // raw pointers be followed.
  if (child->last_import_version == child->map_version) {
    // The part of the list sent as before, in a loop of its own.
    const size_t known = std::min(resources.size(), child->last_import.size());
    const Child::ImportedRecord* last = child->last_import.data();
    for (; i < known && last[i].id == resources[i].id; ++i) ImportAgain(*last[i].record);
  } else {
    child->last_import.clear();
  }
  // The client's callback may reach back into the provider, and erase records.
  bool remembered = true;
  for (; i < resources.size(); ++i) {
    const TransferableResource& resource = resources[i];
    // Picks up positions that match again after a difference. Imports made earlier in this loop
    // only add records, so the remaining old entries still point at live ones.
    if (i < child->last_import.size() && child->last_import[i].id == resource.id) {
      ImportAgain(*child->last_import[i].record);
      continue;
    }
    ChildResource* imported = nullptr;
    // Covers a known resource at a new position or repeated within the list: it keeps its record
    // and local id.
    if (auto known = child->records.find(resource.id); known != child->records.end()) {
      imported = known->second;
      ImportAgain(*imported);
    } else if (IsInvalid(resource)) {
      TRACE_EVENT0("loom", "DisplayResourceProvider::ReceiveFromChild dropping invalid");
      // An invalid resource gets no local id and goes straight back to the client.
      std::vector<ReturnedResource> to_return;
      to_return.push_back(resource.ToReturnedResource());
      // A copy, because the callback may destroy the child that holds the original.
      const ReturnCallback return_callback = child->return_callback;
      return_callback.Run(std::move(to_return));
      child = FindChild(child_id);
      // Destroyed from the callback: nothing is left to import into.
      if (!child) return;
      // The callback may have returned resources, leaving dangling pointers in the list. From here
      // on every resource is looked up in `records`, and nothing more is remembered during this
      // call.
      child->last_import.clear();
      remembered = false;
      continue;
    } else {
      imported = Import(*child, resource);
    }
    if (!remembered) continue;
    // Every earlier index has its entry.
    if (i < child->last_import.size()) {
      child->last_import[i] = {resource.id, imported};
    } else {
      child->last_import.push_back({resource.id, imported});
    }
  }
  if (!remembered) {
    // The list is empty at this point, so the next call starts over with lookups.
    child->last_import_version = 0;
    return;
  }
  // Cuts off old entries when the new list is shorter. The version is taken last because each
  // import above has changed it.
  child->last_import.resize(resources.size());
  child->last_import_version = child->map_version;
}

DisplayResourceProvider::ChildResource* DisplayResourceProvider::Import(
    Child& child, const TransferableResource& resource) {
  // Unique across all children, so the same client id sent by two children gives two separate
  // entries.
  const ResourceId local_id = AllocateResourceId();
  std::unique_ptr<ChildResource> entry;
  if (spare_resources_.empty()) {
    entry = std::make_unique<ChildResource>(child.id, resource);
  } else {
    entry = std::move(spare_resources_.back());
    spare_resources_.pop_back();
    // Rebuilding the object in its old storage saves an allocation and resets every member, so
    // nothing of the previous resource carries over.
    std::destroy_at(entry.get());
    std::construct_at(entry.get(), child.id, resource);
  }
  // The object stays at its heap address when its unique_ptr moves or the map grows, which is what
  // allows `records` to keep a plain pointer.
  ChildResource* record = entry.get();
  child.records.emplace(resource.id, record);
  resources_.emplace(local_id, std::move(entry));
  child.child_to_parent_map.emplace(resource.id, local_id);
  child.map_version = ++last_map_version_;
  return record;
}

DisplayResourceProvider::Child* DisplayResourceProvider::FindChild(int child_id) {
  auto it = children_.find(child_id);
  return it == children_.end() ? nullptr : &it->second;
}

// Takes the complete set of client ids still in use; whatever else the child has sent is given up.
// With client ids 7 and 8 held as 1 and 2, a set of only 8 gives up local id 1.
void DisplayResourceProvider::DeclareUsedResourcesFromChild(
    int child_id, const base::flat_set<ResourceId>& resources_from_child) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto child_it = children_.find(child_id);
  CHECK(child_it != children_.end());
  const auto& child_to_parent_map = child_it->second.child_to_parent_map;
  std::vector<ResourceId> unused;
  if (UsesEveryResource(child_it->second, resources_from_child)) {
    // Called even with nothing unused, since a child marked for deletion may now be ready to be
    // erased.
    DeleteAndReturnUnusedResourcesToChild(child_it, kNormal, unused);
    return;
  }
  for (const auto& [client_id, local_id] : child_to_parent_map) {
    // The walk covers the child's own map, so unknown ids in the used set are ignored.
    if (resources_from_child.contains(client_id)) continue;
    // One allocation when something goes, none when everything is still used.
    if (unused.empty()) unused.reserve(child_to_parent_map.size());
    unused.push_back(local_id);
  }
  DeleteAndReturnUnusedResourcesToChild(child_it, kNormal, unused);
}

// Remembers the last set that proved complete. While the map version is unchanged, the same set is
// recognised by one memory comparison, without lookups.
bool DisplayResourceProvider::UsesEveryResource(
    Child& child, const base::flat_set<ResourceId>& resources_from_child) {
  if (child.fully_used_version == child.map_version &&
      AreSameIds(resources_from_child, child.fully_used)) {
    return true;
  }
  if (!UsesEveryResourceOf(resources_from_child, child.child_to_parent_map)) return false;
  // Only a positive answer is stored; a set that leaves something unused is worked out again each
  // time.
  child.fully_used.assign(resources_from_child.begin(), resources_from_child.end());
  child.fully_used_version = child.map_version;
  return true;
}

ResourceId DisplayResourceProvider::AllocateResourceId() {
  // After the counter wraps, ids of long-lived resources may still be taken: skip them so
  // that no entry is ever overwritten.
  while (true) {
    uint32_t id = resource_id_generator_.next_id;
    // Ids from the reserved start upwards are not handed out. On reaching it, the counter goes
    // back to `first_id`, and the search ends at the first free id.
    if (id >= kReservedResourceIdRangeStart.GetUnsafeValue()) id = resource_id_generator_.first_id;
    resource_id_generator_.next_id = id + 1;
    const ResourceId local_id = ResourceId::FromUnsafeValue(id);
    if (!resources_.contains(local_id)) return local_id;
  }
}

void DisplayResourceProvider::SetNextResourceIdForTesting(uint32_t next_id) {
  resource_id_generator_.next_id = next_id;
}

// Every return to a client comes through here, apart from invalid resources refused on arrival.
// `child_it` may be erased, so callers must not use it afterwards.
void DisplayResourceProvider::DeleteAndReturnUnusedResourcesToChild(
    ChildMap::iterator child_it, DeleteStyle style, const std::vector<ResourceId>& unused) {
  Child& child = child_it->second;
  // A marked child goes on even with an empty list, because this may be the call that erases it.
  if (unused.empty() && !child.marked_for_deletion) return;
  if (batch_return_resources_lock_count_ > 0) {
    // Only the ids are put aside. Nothing is marked, freed or decided while a batch is open, and
    // `style` is not kept.
    std::vector<ResourceId>& batched = batched_returning_resources_[child.id];
    batched.insert(batched.end(), unused.begin(), unused.end());
    return;
  }
  std::vector<ReturnedResource> to_return =
      DeleteAndReturnUnusedResourcesToChildImpl(child, style, unused);
  if (!to_return.empty()) {
    // The client may reach back into the provider from the callback: run a copy, and look
    // the child up again afterwards.
    const int child_id = child.id;
    const ReturnCallback return_callback = child.return_callback;
    return_callback.Run(std::move(to_return));
    child_it = children_.find(child_id);
    if (child_it == children_.end()) return;
  }
  const Child& current = child_it->second;
  if (current.marked_for_deletion && current.child_to_parent_map.empty()) children_.erase(child_it);
}

// Use is checked first: outside shutdown, a resource in use stays even when its child is going. A
// passed fence allows a normal return. A pending one holds the resource back for a living child,
// but for a marked child or at shutdown it goes back as lost instead of waiting.
DisplayResourceProvider::CanDeleteNowResult DisplayResourceProvider::CanDeleteNow(
    const Child& child, const ChildResource& resource, DeleteStyle style) const {
  if (resource.InUse()) return style == kForShutdown ? kYesButLoseResource : kNo;
  if (ReadLockFenceHasPassed(&resource)) return kYes;
  if (child.marked_for_deletion || style == kForShutdown) return kYesButLoseResource;
  return kNo;
}

// Meant for the moment a use ends. It does nothing unless the child has already given the resource
// up and no other use remains. A pending fence can still hold it back. `resource` may be gone when
// this returns.
void DisplayResourceProvider::TryReleaseResource(ResourceId id, ChildResource* resource) {
  if (!resource->marked_for_deletion || resource->InUse()) return;
  auto child_it = children_.find(resource->child_id);
  CHECK(child_it != children_.end());
  DeleteAndReturnUnusedResourcesToChild(child_it, kNormal, {id});
}

// A resource without a fence has nothing to wait for and counts as passed.
bool DisplayResourceProvider::ReadLockFenceHasPassed(const ChildResource* resource) const {
  return !resource->read_lock_fence || resource->read_lock_fence->HasPassed();
}

std::vector<ReturnedResource> DisplayResourceProvider::ReturnOrMarkUnused(
    Child& child_info, DeleteStyle style, const std::vector<ResourceId>& unused) {
  std::vector<ReturnedResource> to_return;
  to_return.reserve(unused.size());
  for (ResourceId local_id : unused) {
    auto it = resources_.find(local_id);
    // Each id must still be held: one already returned earlier in the same list would stop the
    // process here.
    CHECK(it != resources_.end());
    const CanDeleteNowResult can_delete = CanDeleteNow(child_info, *it->second, style);
    if (can_delete == kNo) {
      // Stays in both the child's map and `resources_`, so TryReleaseResource or the next
      // declaration can try it again.
      it->second->marked_for_deletion = true;
      continue;
    }
    ReturnResource(child_info, it, can_delete == kYesButLoseResource, to_return);
  }
  return to_return;
}

void DisplayResourceProvider::ReturnResource(Child& child, ResourceMap::iterator it, bool lost,
                                             std::vector<ReturnedResource>& to_return) {
  ChildResource& resource = *it->second;
  // The import count goes back along with the token, so a single return can account for a resource
  // sent several times.
  ReturnedResource& returned = to_return.emplace_back(resource.transferable.id, resource.sync_token,
                                                      resource.imported_count, lost);
  returned.release_fence = std::move(resource.release_fence);
  child.child_to_parent_map.erase(resource.transferable.id);
  // Makes the kept import list and used set stale, as they may still refer to this record.
  child.map_version = ++last_map_version_;
  child.records.erase(resource.transferable.id);
  resource.imported_count = 0;
  // Taken out before the map entry is erased, so the object survives for reuse. When enough spares
  // are kept already, it is freed at the end of this function.
  std::unique_ptr<ChildResource> entry = std::move(it->second);
  resources_.erase(it);
  if (spare_resources_.size() < kMaxSpareResources) {
    // Frees what the resource owns now, not when the entry is reused.
    entry->shared_bitmap.reset();
    entry->read_lock_fence = nullptr;
    entry->image_context.reset();
    spare_resources_.push_back(std::move(entry));
  }
}

// Setting the fence marks it as needed by a read; the resource then cannot return normally until
// it passes. With no current fence the old one is dropped, and ReadLockFenceHasPassed answers
// true.
void DisplayResourceProvider::AttachReadLockFence(ChildResource* resource) {
  if (current_read_lock_fence_) current_read_lock_fence_->Set();
  resource->read_lock_fence = current_read_lock_fence_;
}

// For ids that may be null or already returned: both give null, whereas GetResource stops the
// process.
DisplayResourceProvider::ChildResource* DisplayResourceProvider::TryGetResource(ResourceId id) {
  if (!id) return nullptr;
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second.get();
}

DisplayResourceProvider::ChildResource* DisplayResourceProvider::GetResource(ResourceId id) {
  auto it = resources_.find(id);
  CHECK(it != resources_.end());
  return it->second.get();
}

const DisplayResourceProvider::ChildResource* DisplayResourceProvider::GetResource(
    ResourceId id) const {
  auto it = resources_.find(id);
  CHECK(it != resources_.end());
  return it->second.get();
}

bool DisplayResourceProvider::InUse(ResourceId id) { return GetResource(id)->InUse(); }

int DisplayResourceProvider::GetChildId(ResourceId id) { return GetResource(id)->child_id; }

// The child is sure to be found, since it is erased only after its last resource has left its map.
SurfaceId DisplayResourceProvider::GetSurfaceId(ResourceId id) {
  auto it = children_.find(GetResource(id)->child_id);
  CHECK(it != children_.end());
  return it->second.surface_id;
}

bool DisplayResourceProvider::IsResourceSoftwareBacked(ResourceId id) {
  return GetResource(id)->transferable.is_software;
}

gfx::Size DisplayResourceProvider::GetResourceBackedSize(ResourceId id) const {
  return GetResource(id)->transferable.size;
}

ResourceFormat DisplayResourceProvider::GetResourceFormat(ResourceId id) {
  return GetResource(id)->transferable.format;
}

gfx::BufferFormat DisplayResourceProvider::GetBufferFormat(ResourceId id) {
  return BufferFormat(GetResource(id)->transferable.format);
}

// The reference lives inside the resource and must not be used after it has been returned.
const gfx::ColorSpace& DisplayResourceProvider::GetColorSpace(ResourceId id) {
  return GetResource(id)->transferable.color_space;
}

const std::optional<gfx::HDRMetadata>& DisplayResourceProvider::GetHDRMetadata(ResourceId id) {
  return GetResource(id)->transferable.hdr_metadata;
}

// An unknown id is answered with false, so callers may ask before checking that the resource
// exists.
bool DisplayResourceProvider::IsOverlayCandidate(ResourceId id) {
  const ChildResource* resource = TryGetResource(id);
  return resource && resource->transferable.is_overlay_candidate;
}

bool DisplayResourceProvider::DoesResourceWantPromotionHint(ResourceId id) {
  const ChildResource* resource = TryGetResource(id);
  return resource && resource->transferable.wants_promotion_hint;
}

// An unknown id gives a default-constructed mailbox.
gpu::Mailbox DisplayResourceProvider::GetMailbox(ResourceId id) {
  const ChildResource* resource = TryGetResource(id);
  return resource ? resource->transferable.mailbox_holder.mailbox : gpu::Mailbox();
}

// Affects only later calls of AttachReadLockFence. Resources that already have a fence hold their
// own reference to it and go on waiting for that one.
void DisplayResourceProvider::SetReadLockFence(base::scoped_refptr<ReadLockFence> fence) {
  current_read_lock_fence_ = std::move(fence);
}

}  // namespace loom
