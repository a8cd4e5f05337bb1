#include "platform/cc/base/list_container_helper.h"

#include <algorithm>
#include <new>

#include "platform/base/check.h"
#include "platform/base/check_op.h"

namespace cc {

namespace {

size_t RoundUp(size_t value, size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

ListContainerHelper::ListContainerHelper(size_t max_alignment, size_t max_size_for_derived_class,
                                         size_t num_of_elements_to_reserve_for)
    : max_alignment_(max_alignment),
      max_size_for_derived_class_(max_size_for_derived_class),
      slot_size_(RoundUp(std::max<size_t>(max_size_for_derived_class, 1), max_alignment)),
      first_chunk_capacity_(std::max<size_t>(num_of_elements_to_reserve_for, 1)) {
  CHECK(max_alignment != 0 && (max_alignment & (max_alignment - 1)) == 0);
}

ListContainerHelper::~ListContainerHelper() {
  for (const Chunk& chunk : chunks_) FreeChunk(chunk);
}

void* ListContainerHelper::TakeSlotForAppendSlow() {
  if (entries_.capacity() == 0) entries_.reserve(first_chunk_capacity_);
  return TakeSlot();
}

void ListContainerHelper::InsertBefore(size_t index, size_t count) {
  CHECK_LE(index, entries_.size());
  auto position = entries_.insert(entries_.begin() + index, count, Entry{nullptr, nullptr});
  for (size_t i = 0; i < count; ++i) (position + i)->slot = TakeSlot();
}

void ListContainerHelper::EraseAt(size_t index) {
  CHECK_LT(index, entries_.size());
  free_slots_.push_back(entries_[index].slot);
  UpdateAppendEnd();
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
  UpdateAppendEnd();
}

void* ListContainerHelper::TakeSlot() {
  if (!free_slots_.empty()) {
    void* slot = free_slots_.back();
    free_slots_.pop_back();
    UpdateAppendEnd();
    return slot;
  }
  if (chunks_.empty()) {
    AddChunk(first_chunk_capacity_);
  } else if (next_slot_ == chunk_end_) {
    AddChunk(chunks_.back().capacity * 2);
  }
  return TakeNextSlot();
}

void ListContainerHelper::AddChunk(size_t capacity) {
  auto* data = static_cast<std::byte*>(
      ::operator new(slot_size_ * capacity, std::align_val_t(max_alignment_)));
  chunks_.push_back({data, capacity});
  next_slot_ = data;
  chunk_end_ = data + slot_size_ * capacity;
  UpdateAppendEnd();
}

void ListContainerHelper::FreeChunk(const Chunk& chunk) {
  ::operator delete(chunk.data, std::align_val_t(max_alignment_));
}

}  // namespace cc
