#include "platform/cc/base/list_container_helper.h"

#include <algorithm>
#include <limits>
#include <new>

#include "platform/base/check.h"
#include "platform/base/check_op.h"

namespace cc {

ListContainerHelper::ListContainerHelper(size_t max_alignment, size_t max_size_for_derived_class,
                                         size_t num_of_elements_to_reserve_for)
    : max_alignment_(max_alignment),
      max_size_for_derived_class_(max_size_for_derived_class),
      first_chunk_capacity_(std::max<size_t>(num_of_elements_to_reserve_for, 1)) {
  CHECK(max_alignment != 0 && (max_alignment & (max_alignment - 1)) == 0);
  // Entries hold slot sizes and offsets in 32 bits.
  CHECK_LE(max_size_for_derived_class, std::numeric_limits<uint32_t>::max() / 2);
}

ListContainerHelper::~ListContainerHelper() {
  for (const Chunk& chunk : chunks_) FreeChunk(chunk);
}

void* ListContainerHelper::TakeSlotForAppendSlow(size_t slot_size) {
  if (entries_.capacity() == 0) entries_.reserve(first_chunk_capacity_);
  return TakeSlot(slot_size);
}

void ListContainerHelper::InsertBefore(size_t index, size_t count, size_t size) {
  CHECK_LE(index, entries_.size());
  const size_t slot_size = SlotSizeFor(size);
  auto position = entries_.insert(entries_.begin() + index, count, Entry{nullptr, 0, 0});
  for (size_t i = 0; i < count; ++i) {
    (position + i)->slot = TakeSlot(slot_size);
    (position + i)->slot_size = static_cast<uint32_t>(slot_size);
  }
}

void* ListContainerHelper::SlotForReplacement(size_t index, size_t size) {
  Entry& entry = entries_[index];
  const size_t slot_size = SlotSizeFor(size);
  if (slot_size <= entry.slot_size) return entry.slot;
  free_slots_.push_back({entry.slot, entry.slot_size});
  entry.slot = TakeSlot(slot_size);
  entry.slot_size = static_cast<uint32_t>(slot_size);
  return entry.slot;
}

void ListContainerHelper::EraseAt(size_t index) {
  CHECK_LT(index, entries_.size());
  free_slots_.push_back({entries_[index].slot, entries_[index].slot_size});
  entries_.erase(entries_.begin() + index);
}

void ListContainerHelper::Clear() {
  entries_.clear();
  free_slots_.clear();
  if (chunks_.size() > 1) {
    for (size_t i = 0; i + 1 < chunks_.size(); ++i) FreeChunk(chunks_[i]);
    chunks_.erase(chunks_.begin(), chunks_.end() - 1);
  }
  if (!chunks_.empty()) next_slot_ = chunks_.back().data;
}

std::byte* ListContainerHelper::TakeSlot(size_t slot_size) {
  // The most recently freed slot that fits.
  for (auto it = free_slots_.rbegin(); it != free_slots_.rend(); ++it) {
    if (it->size < slot_size) continue;
    std::byte* slot = it->slot;
    free_slots_.erase(std::next(it).base());
    return slot;
  }
  if (slot_size > static_cast<size_t>(chunk_end_ - next_slot_)) {
    // Room for the reserved number of the largest elements first, then twice the last chunk.
    const size_t bytes = chunks_.empty()
                             ? first_chunk_capacity_ * SlotSizeFor(max_size_for_derived_class_)
                             : chunks_.back().bytes * 2;
    AddChunk(std::max(bytes, slot_size));
  }
  return TakeNextSlot(slot_size);
}

void ListContainerHelper::AddChunk(size_t bytes) {
  auto* data =
      static_cast<std::byte*>(::operator new(bytes, std::align_val_t(max_alignment_)));
  chunks_.push_back({data, bytes});
  next_slot_ = data;
  chunk_end_ = data + bytes;
}

void ListContainerHelper::FreeChunk(const Chunk& chunk) {
  ::operator delete(chunk.data, std::align_val_t(max_alignment_));
}

}  // namespace cc
