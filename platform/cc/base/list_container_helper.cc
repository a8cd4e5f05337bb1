/*
 * Hands out fixed-size slots carved from chunks and keeps the list order in a separate entry
 * array, so growing or shuffling that array leaves the elements where they are. A slot comes from
 * free_slots_ first, then from next_slot_ up to chunk_end_, then from a new chunk. The inline
 * append path tests only append_end_, so code here that changes free_slots_ or chunk_end_, or
 * resets next_slot_, calls UpdateAppendEnd afterwards.
 */
#include "platform/cc/base/list_container_helper.h"

#include <algorithm>
#include <new>

#include "platform/base/check.h"
#include "platform/base/check_op.h"

namespace cc {

namespace {

// Integer division drops the remainder: 20 to a multiple of 8 gives 27 / 8 * 8 = 24, and 24 stays
// 24.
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

void ListContainerHelper::MakeRoomForRun(size_t count) {
  if (capacity_ - size_ < count) GrowEntries(size_ + count);
  // Freed slots are left to single appends: a run needs its slots in a row. A chunk's tail too
  // short for the run is left unused.
  if (static_cast<size_t>(chunk_end_ - next_slot_) < count * slot_size_) {
    // At least doubling makes the last chunk the largest, which is why Clear can keep just that
    // one. After a chunk of 4, a run of 9 gets 9 slots, not 8.
    AddChunk(
        std::max(chunks_.empty() ? first_chunk_capacity_ : chunks_.back().capacity * 2, count));
  }
}

void ListContainerHelper::InsertBefore(size_t index, size_t count) {
  CHECK_LE(index, size_);
  if (capacity_ - size_ < count) GrowEntries(size_ + count);
  Entry* const entries = entries_.get();
  // The ranges may overlap when entries shift right, so moving has to start from the last one.
  std::move_backward(entries + index, entries + size_, entries + size_ + count);
  size_ += count;
  // The element pointers start out null; SetElementAt fills them in.
  for (size_t i = index; i < index + count; ++i) entries[i] = {TakeSlot(), nullptr};
}

void ListContainerHelper::EraseAt(size_t index) {
  CHECK_LT(index, size_);
  Entry* const entries = entries_.get();
  free_slots_.push_back(entries[index].slot);
  UpdateAppendEnd();
  std::move(entries + index + 1, entries + size_, entries + index);
  --size_;
}

void ListContainerHelper::Clear() {
  size_ = 0;
  free_slots_.clear();
  if (chunks_.size() > 1) {
    for (size_t i = 0; i + 1 < chunks_.size(); ++i) {
      chunk_bytes_ -= slot_size_ * chunks_[i].capacity;
      FreeChunk(chunks_[i]);
    }
    chunks_.erase(chunks_.begin(), chunks_.end() - 1);
  }
  // chunk_end_ still fits, since the chunk kept is the last one.
  if (!chunks_.empty()) next_slot_ = chunks_.back().data;
  UpdateAppendEnd();
}

void ListContainerHelper::GrowEntries(size_t count) {
  // The first room matches the first chunk's.
  const size_t capacity = std::max({count, capacity_ * 2, first_chunk_capacity_});
  auto entries = std::make_unique_for_overwrite<Entry[]>(capacity);
  std::copy(entries_.get(), entries_.get() + size_, entries.get());
  entries_ = std::move(entries);
  capacity_ = capacity;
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
  chunk_bytes_ += slot_size_ * capacity;
  next_slot_ = data;
  chunk_end_ = data + slot_size_ * capacity;
  UpdateAppendEnd();
}

void ListContainerHelper::FreeChunk(const Chunk& chunk) {
  ::operator delete(chunk.data, std::align_val_t(max_alignment_));
}

}  // namespace cc
