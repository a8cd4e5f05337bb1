#ifndef PLATFORM_CC_BASE_LIST_CONTAINER_HELPER_H_
#define PLATFORM_CC_BASE_LIST_CONTAINER_HELPER_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/check.h"
#include "platform/base/platform_export.h"

namespace cc {

// Untyped storage behind ListContainer: fixed-size slots carved from chunks that never move,
// plus the list order as an array of entries. Inserting or erasing in the middle shuffles
// entries only, so elements are never relocated. Constructing and destroying the elements is
// the typed container's job.
class LOOM_PLATFORM_EXPORT ListContainerHelper {
 public:
  ListContainerHelper(size_t max_alignment, size_t max_size_for_derived_class,
                      size_t num_of_elements_to_reserve_for);
  ListContainerHelper(const ListContainerHelper&) = delete;
  ListContainerHelper& operator=(const ListContainerHelper&) = delete;
  ~ListContainerHelper();

  // Returns uninitialised storage for the next element; the caller builds the element in it
  // and then appends it with Append. Inline: lists are filled a quad at a time.
  void* TakeSlotForAppend() {
    if (next_slot_ == append_end_) [[unlikely]]
      return TakeSlot();
    return TakeNextSlot();
  }
  // Appends the element built in `slot`, as its base class.
  void Append(void* slot, void* element) {
    if (size_ == capacity_) [[unlikely]]
      GrowEntries(size_ + 1);
    entries_[size_++] = {slot, element};
  }

  struct Entry {
    void* slot;
    // The object as its base class; may differ from `slot` under multiple inheritance.
    void* element;
  };
  // Room for up to `count` elements appended in a row: consecutive fresh slots `slot_size()`
  // apart, and the entries to fill in the same order. Nothing else may change the list until
  // EndRun says how many were filled; the rest of the room is given back.
  struct Run {
    std::byte* slots;
    Entry* entries;
  };
  // Inline, with the growth out of line: a frame's quads are copied in a run per state.
  Run BeginRun(size_t count) {
    if (capacity_ - size_ < count ||
        static_cast<size_t>(chunk_end_ - next_slot_) < count * slot_size_) [[unlikely]]
      MakeRoomForRun(count);
    return {next_slot_, entries_.get() + size_};
  }
  void EndRun(Run run, size_t filled) {
    CHECK(run.entries == entries_.get() + size_ && filled <= capacity_ - size_);
    size_ += filled;
    next_slot_ = run.slots + filled * slot_size_;
    UpdateAppendEnd();
  }
  // Adds `count` entries with fresh storage before position `index` (size() appends).
  void InsertBefore(size_t index, size_t count);
  // Drops the entry at `index`; its storage is reused. The element must already be destroyed.
  void EraseAt(size_t index);
  // Drops every entry; the elements must already be destroyed. Keeps the largest chunk.
  void Clear();

  void* SlotAt(size_t index) const { return entries_[index].slot; }
  void* ElementAt(size_t index) const { return entries_[index].element; }
  void SetElementAt(size_t index, void* element) { entries_[index].element = element; }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  size_t max_size_for_derived_class() const { return max_size_for_derived_class_; }
  size_t max_alignment() const { return max_alignment_; }
  size_t slot_size() const { return slot_size_; }
  // All the heap the list holds, used or not.
  size_t allocated_bytes() const {
    return chunk_bytes_ + capacity_ * sizeof(Entry) + chunks_.capacity() * sizeof(Chunk) +
           free_slots_.capacity() * sizeof(void*);
  }

  // The list order; valid until the list next changes.
  const Entry* entries() const { return entries_.get(); }

  // Calls `visit(data, bytes)` for each block that holds elements or the list order: where a
  // pointer into the list can point.
  template <typename Visit>
  void ForEachStorageBlock(Visit visit) const {
    for (const Chunk& chunk : chunks_) visit(chunk.data, chunk.capacity * slot_size_);
    if (entries_) visit(entries_.get(), capacity_ * sizeof(Entry));
  }

 private:
  struct Chunk {
    std::byte* data;
    size_t capacity;
  };

  void* TakeSlot();
  void* TakeNextSlot() {
    void* slot = next_slot_;
    next_slot_ += slot_size_;
    return slot;
  }
  void AddChunk(size_t capacity);
  void MakeRoomForRun(size_t count);
  // Makes room for at least `count` entries.
  void GrowEntries(size_t count);
  void FreeChunk(const Chunk& chunk);
  void UpdateAppendEnd() { append_end_ = free_slots_.empty() ? chunk_end_ : next_slot_; }

  const size_t max_alignment_;
  const size_t max_size_for_derived_class_;
  // Slot stride: the largest size rounded up to the alignment.
  const size_t slot_size_;
  const size_t first_chunk_capacity_;

  std::vector<Chunk> chunks_;
  // What the chunks hold together.
  size_t chunk_bytes_ = 0;
  // The last chunk's first slot not handed out yet, and its end.
  std::byte* next_slot_ = nullptr;
  std::byte* chunk_end_ = nullptr;
  // Where appending stops taking the next slot: the chunk's end, or the next slot itself while
  // freed slots wait to be reused. One test an append instead of two.
  std::byte* append_end_ = nullptr;
  std::vector<void*> free_slots_;
  // The list order: `size_` entries in room for `capacity_`. Held by hand, so that a run
  // fills the room it asked for without building its entries twice.
  std::unique_ptr<Entry[]> entries_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_LIST_CONTAINER_HELPER_H_
