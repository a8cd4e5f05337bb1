/*
 * Turns the pictures of a saved frame into transferable resources and keeps them alive by
 * reference count. ImportResources() gives each picture an id from the reserved range and one
 * reference; RefResource() and UnrefResource() adjust the count, and the drop to zero goes through
 * Erase(), which hands the texture or bitmap back. An import either succeeds whole or returns what
 * it already took. The bitmap manager is held by raw pointer and has to outlive the tracker.
 */
#include "loom/service/transitions/transferable_resource_tracker.h"

#include <limits>
#include <utility>

#include "loom/service/display/resources/shared_bitmap_manager.h"
#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/frame/resources/shared_bitmap.h"

namespace loom {

namespace {

// GL_TEXTURE_2D.
constexpr uint32_t kTextureTarget2D = 0x0DE1;

void ReleaseTexture(CopyOutputResult::ReleaseCallback release_callback,
                    const TransferableResource& resource) {
  std::move(release_callback).Run(resource.mailbox_holder.sync_token, /*is_lost=*/false);
}

void UnregisterBitmap(SharedBitmapManager* bitmap_manager, const TransferableResource& resource) {
  bitmap_manager->ChildDeletedSharedBitmap(resource.mailbox_holder.mailbox);
}

}  // namespace

TransferableResourceTracker::ResourceFrame::ResourceFrame() = default;
TransferableResourceTracker::ResourceFrame::ResourceFrame(ResourceFrame&&) = default;
TransferableResourceTracker::ResourceFrame& TransferableResourceTracker::ResourceFrame::operator=(
    ResourceFrame&&) = default;
TransferableResourceTracker::ResourceFrame::~ResourceFrame() = default;

TransferableResourceTracker::TransferableResourceTracker(SharedBitmapManager* bitmap_manager)
    : first_id_(kReservedResourceIdRangeStart.GetUnsafeValue()),
      next_id_(first_id_),
      bitmap_manager_(bitmap_manager) {}

TransferableResourceTracker::~TransferableResourceTracker() {
  // Whatever its count, each remaining resource is released here.
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  while (!resources_.empty()) Erase(resources_.begin());
}

std::optional<TransferableResourceTracker::ResourceFrame>
TransferableResourceTracker::ImportResources(std::unique_ptr<SurfaceSavedFrame> saved_frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(saved_frame->IsValid());
  const auto& elements = saved_frame->directive().shared_elements();
  // A save that expected no picture holds no result: it imports as one without pictures.
  SurfaceSavedFrame::FrameResult frame_result =
      saved_frame->TakeResult().value_or(SurfaceSavedFrame::FrameResult());
  // One slot per element, so that index i means the same element in both lists; the added slots
  // are empty.
  frame_result.shared_results.resize(elements.size());

  ResourceFrame frame;
  // A save without a root picture still gets a root resource, with a default mailbox and nothing
  // to release.
  std::optional<PositionedResource> root = ImportResource(std::move(frame_result.root_result));
  if (!root) return std::nullopt;
  frame.root_resource = *root;
  frame.element_resources.resize(frame_result.shared_results.size());
  for (size_t i = 0; i < frame_result.shared_results.size(); ++i) {
    std::optional<SurfaceSavedFrame::OutputCopyResult>& result = frame_result.shared_results[i];
    if (!result) continue;
    frame.element_resources[i] = ImportResource(std::move(*result));
    if (!frame.element_resources[i]) {
      // Slot i is still empty, so this drops just the root and the elements imported before it.
      ReturnFrame(frame);
      return std::nullopt;
    }
    // If two elements share an id, the later one wins in the map, while both keep their slot.
    if (elements[i].shared_element_resource_id.is_valid()) {
      frame.resources_by_element_id[elements[i].shared_element_resource_id] =
          frame.element_resources[i]->resource;
    }
  }
  return frame;
}

std::optional<TransferableResourceTracker::PositionedResource>
TransferableResourceTracker::ImportResource(SurfaceSavedFrame::OutputCopyResult result) {
  // The id comes first: with none left, nothing has been registered and the result's destructor
  // releases the texture.
  const std::optional<ResourceId> id = GetNextAvailableResourceId();
  if (!id) return std::nullopt;

  TrackedResource tracked;
  TransferableResource& resource = tracked.resource;
  resource.id = *id;
  resource.size = result.draw_data.size;
  resource.format = RGBA_8888;
  if (result.is_software) {
    const SharedBitmapId mailbox = SharedBitmap::GenerateId();
    // A fresh mailbox is never registered already.
    bitmap_manager_->LocalAllocatedSharedBitmap(result.bitmap, mailbox);
    resource.is_software = true;
    resource.mailbox_holder.mailbox = mailbox;
    tracked.release_callback = base::BindOnce(&UnregisterBitmap, base::Unretained(bitmap_manager_));
  } else {
    resource.is_software = false;
    resource.mailbox_holder =
        gpu::MailboxHolder(result.mailbox, result.sync_token, kTextureTarget2D);
    resource.filter = TransferableResource::kDefaultFilter;
    resource.is_overlay_candidate = false;
    if (result.release_callback) {
      tracked.release_callback =
          base::BindOnce(&ReleaseTexture, std::move(result.release_callback));
      // The tracked resource now owns the release; a callback left in result would run as result
      // is destroyed.
      result.release_callback.Reset();
    }
  }
  // This reference belongs to the importer, who gives it back through ReturnFrame().
  tracked.ref_count = 1;
  // Copied before the move below, because resource refers into tracked.
  PositionedResource positioned{resource, result.draw_data};
  resources_.emplace(*id, std::move(tracked));
  return positioned;
}

// Returns next_id_ and looks ahead for the id after it, skipping those in use. With next_id_ at n
// and n + 1 taken, it returns n and leaves n + 2, if that is free. The search passes over n
// itself, which is not in the map yet. When no other id is free it fails and leaves next_id_
// unchanged.
std::optional<ResourceId> TransferableResourceTracker::GetNextAvailableResourceId() {
  const uint32_t result = next_id_;
  uint32_t next = next_id_;
  bool looped = false;
  do {
    if (next == std::numeric_limits<uint32_t>::max()) {
      // A second wrap means every id but `result` is in use.
      if (looped) return std::nullopt;
      looped = true;
      // Wrapping to first_id_ rather than 0 keeps ids inside the reserved range.
      next = first_id_;
    } else {
      ++next;
    }
  } while (next == result || resources_.contains(ResourceId::FromUnsafeValue(next)));
  next_id_ = next;
  return ResourceId::FromUnsafeValue(result);
}

void TransferableResourceTracker::ReturnFrame(const ResourceFrame& frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  UnrefResource(frame.root_resource.resource.id, 1);
  for (const std::optional<PositionedResource>& element : frame.element_resources) {
    if (element) UnrefResource(element->resource.id, 1);
  }
}

void TransferableResourceTracker::RefResource(ResourceId id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++resources_[id].ref_count;
}

void TransferableResourceTracker::UnrefResource(ResourceId id, int count) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = resources_.try_emplace(id).first;
  it->second.ref_count -= count;
  if (it->second.ref_count == 0) Erase(it);
}

void TransferableResourceTracker::Erase(ResourceMap::iterator it) {
  // Callback and resource are taken out first because erase() destroys them. The entry is gone
  // before the callback runs, so a call back into the tracker would not find it.
  ReleaseCallback release_callback = std::move(it->second.release_callback);
  const TransferableResource resource = it->second.resource;
  resources_.erase(it);
  if (release_callback) std::move(release_callback).Run(resource);
}

}  // namespace loom
