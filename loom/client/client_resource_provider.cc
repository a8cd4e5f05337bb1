/*
 * Keeps a map from id to lent resource and counts, per entry, the exports the parent still holds.
 * An import adds an entry under a free id, an export copies the entry's resource into the outgoing
 * list and raises the count, and a return lowers the count and records the lost flag and last sync
 * token for the release callback. An entry is released once it is both removed and no longer
 * exported, whichever comes last, or at shutdown. Removals and returns first take the callback out
 * of the entry, then bring the map in order, then run the callback, so that a callback can change
 * the map.
 */
#include "loom/client/client_resource_provider.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/check_op.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/numerics/safe_conversions.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/context/raster_context_provider.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/raster_interface.h"

namespace loom {
namespace {

// One body serves both command interfaces, which share the call's name and signature. The count
// parameter is 32 bits wide, so checked_cast stops the process instead of passing a truncated
// size.
template <typename CommandInterface>
void VerifySyncTokens(CommandInterface* command_interface,
                      std::vector<gpu::SyncToken*>* sync_tokens) {
  command_interface->VerifySyncTokensTALVENOR(sync_tokens->data(),
                                              base::checked_cast<int32_t>(sync_tokens->size()));
}

// The bound reference keeps the context alive until the export has run or dropped the
// callback, and goes with the call.
void VerifyThroughGL(base::scoped_refptr<ContextProvider> context,
                     std::vector<gpu::SyncToken*>* sync_tokens) {
  // A null context may be bound; it becomes an error only here, when the export really has a token
  // to verify.
  CHECK(context) << "exporting unverified GPU resources without a context";
  VerifySyncTokens(context->ContextGL(), sync_tokens);
}

void VerifyThroughRaster(base::scoped_refptr<RasterContextProvider> context,
                         std::vector<gpu::SyncToken*>* sync_tokens) {
  CHECK(context) << "exporting unverified GPU resources without a context";
  VerifySyncTokens(context->RasterInterface(), sync_tokens);
}

}  // namespace

// The caller's id is overwritten with the one the provider chose, so exported copies carry the
// map's key. The returned token starts as the import token, which is therefore what the release
// callback gets if no return ever brings another.
ClientResourceProvider::ImportedResource::ImportedResource(ResourceId id,
                                                           const TransferableResource& resource,
                                                           ReleaseCallback release_callback)
    : resource(resource),
      release_callback(std::move(release_callback)),
      returned_sync_token(resource.mailbox_holder.sync_token) {
  this->resource.id = id;
}

// Entries can be moved but not copied, because the release callback is move-only. Move assignment
// is what lets the compaction loops below slide kept entries down over released ones.
ClientResourceProvider::ImportedResource::ImportedResource(ImportedResource&&) = default;
ClientResourceProvider::ImportedResource& ClientResourceProvider::ImportedResource::operator=(
    ImportedResource&&) = default;
ClientResourceProvider::ImportedResource::~ImportedResource() = default;

ClientResourceProvider::ClientResourceProvider() = default;

ClientResourceProvider::~ClientResourceProvider() = default;

// static
gpu::SyncToken ClientResourceProvider::GenerateSyncTokenHelper(gpu::gles2::GLES2Interface* gl) {
  // The interface writes the token through the pointer. It is still unverified, so a GPU resource
  // imported with it goes through the verify step when it is exported.
  gpu::SyncToken sync_token;
  gl->GenUnverifiedSyncTokenTALVENOR(&sync_token);
  return sync_token;
}

// static
gpu::SyncToken ClientResourceProvider::GenerateSyncTokenHelper(gpu::raster::RasterInterface* ri) {
  gpu::SyncToken sync_token;
  ri->GenUnverifiedSyncTokenTALVENOR(&sync_token);
  return sync_token;
}

ResourceId ClientResourceProvider::ImportResource(const TransferableResource& resource,
                                                  ReleaseCallback release_callback) {
  DCHECK(release_callback);
  // With every id in use the search below would never end.
  CHECK_LT(imported_resources_.size(),
           size_t{kReservedResourceIdRangeStart.GetUnsafeValue() - kFirstId});
  // After the wrap, ids of resources still imported are skipped. try_emplace builds the entry,
  // and so takes the callback, only when the id is free.
  for (;;) {
    // TakeNextId advances even when the id turns out to be taken, so the next round tries another
    // one. With id 2 in use and the counter at 2, the first round fails and the second returns 3.
    const ResourceId id = TakeNextId();
    if (imported_resources_.try_emplace(id, id, resource, std::move(release_callback)).second)
      return id;
  }
}

// The id must be known, so a second removal is fatal once the entry is gone. While exports are
// outstanding the entry stays, only marked, and ReceiveReturnsFromParent or
// ReleaseAllExportedResources finishes the job.
void ClientResourceProvider::RemoveImportedResource(ResourceId id) {
  auto it = imported_resources_.find(id);
  CHECK(it != imported_resources_.end()) << "unknown resource " << id;
  ImportedResource& imported = it->second;
  imported.marked_for_deletion = true;
  if (imported.exported_count != 0) return;
  // The callback leaves the entry before the erase destroys it, and runs after the erase, when
  // neither the iterator nor the reference is needed any more.
  PendingReleaseClosure release = TakeRelease(imported);
  imported_resources_.erase(it);
  std::move(release).Run();
}

// The raw pointer is wrapped in a reference before anything else happens, even if no token needs
// verifying. A context that nobody else references is therefore destroyed by the end of this call.
void ClientResourceProvider::PrepareSendToParent(const std::vector<ResourceId>& export_ids,
                                                 std::vector<TransferableResource>* list,
                                                 ContextProvider* context_provider) {
  PrepareSendToParentInternal(
      export_ids, list,
      base::BindOnce(&VerifyThroughGL, base::scoped_refptr<ContextProvider>(context_provider)));
}

void ClientResourceProvider::PrepareSendToParent(const std::vector<ResourceId>& export_ids,
                                                 std::vector<TransferableResource>* list,
                                                 RasterContextProvider* context_provider) {
  PrepareSendToParentInternal(
      export_ids, list,
      base::BindOnce(&VerifyThroughRaster,
                     base::scoped_refptr<RasterContextProvider>(context_provider)));
}

void ClientResourceProvider::PrepareSendToParentInternal(const std::vector<ResourceId>& export_ids,
                                                         std::vector<TransferableResource>* list,
                                                         VerifyCallback verify_sync_tokens) {
  // These pointers lead into the map's own storage, so nothing may be imported or erased until the
  // second loop is done. Looking up all ids first also means an unknown one stops the process
  // before any count has changed.
  std::vector<ImportedResource*> exports;
  exports.reserve(export_ids.size());
  std::vector<gpu::SyncToken*> unverified_sync_tokens;
  for (ResourceId id : export_ids) {
    ImportedResource& imported = GetImportedResource(id);
    exports.push_back(&imported);
    gpu::SyncToken& sync_token = imported.resource.mailbox_holder.sync_token;
    if (!imported.resource.is_software && !sync_token.verified_flush())
      unverified_sync_tokens.push_back(&sync_token);
  }
  // Verified in place, so the copies below carry verified tokens.
  if (!unverified_sync_tokens.empty()) std::move(verify_sync_tokens).Run(&unverified_sync_tokens);

  list->reserve(list->size() + exports.size());
  for (ImportedResource* imported : exports) {
    list->push_back(imported->resource);
    ++imported->exported_count;
  }
}

void ClientResourceProvider::ReceiveReturnsFromParent(std::vector<ReturnedResource> returns) {
  std::sort(returns.begin(), returns.end(),
            [](const ReturnedResource& a, const ReturnedResource& b) { return a.id < b.id; });
  // Callbacks are collected here and run after the merge, because one that imported a resource in
  // mid-merge would invalidate the iterators.
  std::vector<PendingReleaseClosure> releases;
  releases.reserve(returns.size());

  // One merge of the two ascending sequences; kept entries move down over released ones.
  auto returned = returns.cbegin();
  // Slots before write hold kept entries, and those from write up to read are free to overwrite.
  // With ids 1 to 4 imported and 1 and 3 released by the list, 2 moves to the first slot, the tail
  // move below brings 4 to the second, and the last two slots are erased.
  auto write = imported_resources_.begin();
  auto read = write;
  while (read != imported_resources_.end() && returned != returns.cend()) {
    if (returned->id < read->first) {
      ++returned;  // Names no resource (or one already settled by this list): ignored.
      continue;
    }
    if (returned->id == read->first) {
      ImportedResource& imported = read->second;
      ApplyReturn(*returned++, imported);
      // Read stays on this entry, because the next return may name the same id. If it does not,
      // the entry is kept by the move below or by the tail move after the loop.
      if (imported.exported_count != 0) continue;
      if (imported.marked_for_deletion) {
        releases.push_back(TakeRelease(imported));
        ++read;
        continue;
      }
    }
    // An entry that has not shifted is left alone, which avoids moving it onto itself.
    if (write != read) *write = std::move(*read);
    ++write;
    ++read;
  }
  // When the two are equal nothing was released and the map is already in place. Otherwise the
  // entries after the last return still have to close the gap.
  if (write != read) {
    write = std::move(read, imported_resources_.end(), write);
    imported_resources_.erase(write, imported_resources_.end());
  }

  for (PendingReleaseClosure& release : releases) std::move(release).Run();
}

// Uses the same compaction as ReceiveReturnsFromParent, but visits every entry. Exported entries
// that were not removed stay imported with a count of zero, and entries without exports are
// untouched by `lose`.
void ClientResourceProvider::ReleaseAllExportedResources(bool lose) {
  std::vector<PendingReleaseClosure> releases;
  auto write = imported_resources_.begin();
  for (auto read = write; read != imported_resources_.end(); ++read) {
    ImportedResource& imported = read->second;
    if (imported.exported_count != 0) {
      imported.exported_count = 0;
      // Passing false does not clear a loss reported by an earlier return. This comes before
      // TakeRelease, which copies the flag.
      imported.returned_lost |= lose;
      if (imported.marked_for_deletion) {
        releases.push_back(TakeRelease(imported));
        continue;
      }
    }
    if (write != read) *write = std::move(*read);
    ++write;
  }
  imported_resources_.erase(write, imported_resources_.end());

  for (PendingReleaseClosure& release : releases) std::move(release).Run();
}

void ClientResourceProvider::ShutdownAndReleaseAllResources() {
  ImportedResourceMap resources;
  // The provider is already empty while the callbacks run. They go in ascending id, for removed
  // and unremoved entries alike, with the last token recorded for each.
  std::swap(resources, imported_resources_);
  for (auto& [id, imported] : resources)
    std::move(imported.release_callback).Run(imported.returned_sync_token, /*lost=*/true);
}

bool ClientResourceProvider::InUseByConsumer(ResourceId id) {
  const ImportedResource& imported = GetImportedResource(id);
  // The lost flag is never cleared, so a resource once returned lost counts as in use for as long
  // as it stays imported.
  return imported.exported_count > 0 || imported.returned_lost;
}

void ClientResourceProvider::ValidateResource(ResourceId) const {}

ResourceId ClientResourceProvider::TakeNextId() {
  // The test comes before the id is handed out, so the reserved start itself is not used: the id
  // just below it is followed by 1.
  if (next_id_ >= kReservedResourceIdRangeStart.GetUnsafeValue()) next_id_ = kFirstId;
  return ResourceId::FromUnsafeValue(next_id_++);
}

// The reference lasts until the map is next changed, since an import or erase can move the
// entries.
ClientResourceProvider::ImportedResource& ClientResourceProvider::GetImportedResource(
    ResourceId id) {
  auto it = imported_resources_.find(id);
  CHECK(it != imported_resources_.end()) << "unknown resource " << id;
  return it->second;
}

// static
ClientResourceProvider::PendingReleaseClosure ClientResourceProvider::TakeRelease(
    ImportedResource& imported) {
  // The entry is left without a callback, so the caller must erase or overwrite it before anything
  // else could try to release it.
  return {std::move(imported.release_callback), imported.returned_sync_token,
          imported.returned_lost};
}

// static
void ClientResourceProvider::ApplyReturn(const ReturnedResource& returned,
                                         ImportedResource& imported) {
  // A loss reported by any one return sticks. The clamp then limits the count: with one export
  // outstanding, 5 settles one, while 0 and -1 settle none.
  imported.returned_lost |= returned.lost;
  // The parent's count is outside input: a return settles at most the exports outstanding
  // and never adds any.
  imported.exported_count -= std::clamp(returned.count, 0, imported.exported_count);
  // Of several returns, the one that brings the count to zero supplies the token. With two exports
  // out, token 8 on the first return is dropped and token 9 on the second is kept; one without
  // data leaves the earlier token.
  if (imported.exported_count == 0 && returned.sync_token.HasData())
    imported.returned_sync_token = returned.sync_token;
}

}  // namespace loom
