#ifndef PLATFORM_CC_BASE_LIST_CONTAINER_HELPER_H_
#define PLATFORM_CC_BASE_LIST_CONTAINER_HELPER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cc {

// Untyped storage behind ListContainer: slots carved from chunks that never move, each as
// large as the element built in it (rounded up to the alignment), plus the list order as a
// vector of entries. Inserting or erasing in the middle shuffles entries only, so elements are
// never relocated. Constructing and destroying the elements is the typed container's job.
class ListContainerHelper {
 public:
  ListContainerHelper(size_t max_alignment, size_t max_size_for_derived_class,
                      size_t num_of_elements_to_reserve_for);
  ListContainerHelper(const ListContainerHelper&) = delete;
  ListContainerHelper& operator=(const ListContainerHelper&) = delete;
  ~ListContainerHelper();

  // Returns uninitialised storage for the next element of `size` bytes; the caller builds the
  // element in it and then appends it with Append. Inline: lists are filled a quad at a time.
  void* TakeSlotForAppend(size_t size) {
    const size_t slot_size = SlotSizeFor(size);
    if (slot_size > static_cast<size_t>(chunk_end_ - next_slot_) || !free_slots_.empty())
        [[unlikely]] {
      return TakeSlotForAppendSlow(slot_size);
    }
    return TakeNextSlot(slot_size);
  }
  // Appends the element built in `slot`, as its base class; `size` as given for the slot.
  void Append(void* slot, void* element, size_t size) {
    entries_.push_back(MakeEntry(slot, element, SlotSizeFor(size)));
  }
  // Adds `count` entries with fresh storage of `size` bytes each before position `index`
  // (size() appends).
  void InsertBefore(size_t index, size_t count, size_t size);
  // Returns storage of at least `size` bytes for a new element at `index`, whose old element
  // must already be destroyed: its own slot when large enough, else a new one (the old slot is
  // reused later). Set the element with SetElementAt.
  void* SlotForReplacement(size_t index, size_t size);
  // Drops the entry at `index`; its storage is reused. The element must already be destroyed.
  void EraseAt(size_t index);
  // Drops every entry; the elements must already be destroyed. Keeps the largest chunk.
  void Clear();

  void* SlotAt(size_t index) const { return entries_[index].slot; }
  void* ElementAt(size_t index) const {
    const Entry& entry = entries_[index];
    return entry.slot + entry.element_offset;
  }
  void SetElementAt(size_t index, void* element) {
    Entry& entry = entries_[index];
    entry.element_offset = static_cast<uint32_t>(static_cast<std::byte*>(element) - entry.slot);
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  size_t max_size_for_derived_class() const { return max_size_for_derived_class_; }
  size_t max_alignment() const { return max_alignment_; }

 private:
  struct Entry {
    std::byte* slot;
    // Where the object as its base class starts in the slot; not 0 under multiple inheritance.
    uint32_t element_offset;
    uint32_t slot_size;
  };
  struct FreeSlot {
    std::byte* slot;
    size_t size;
  };
  struct Chunk {
    std::byte* data;
    size_t bytes;
  };

  size_t SlotSizeFor(size_t size) const {
    return (size + max_alignment_ - 1) & ~(max_alignment_ - 1);
  }
  static Entry MakeEntry(void* slot, void* element, size_t slot_size) {
    auto* start = static_cast<std::byte*>(slot);
    return {start, static_cast<uint32_t>(static_cast<std::byte*>(element) - start),
            static_cast<uint32_t>(slot_size)};
  }
  void* TakeSlotForAppendSlow(size_t slot_size);
  // A reused slot may be larger than asked for; its entry records the size asked for.
  std::byte* TakeSlot(size_t slot_size);
  std::byte* TakeNextSlot(size_t slot_size) {
    std::byte* slot = next_slot_;
    next_slot_ += slot_size;
    return slot;
  }
  void AddChunk(size_t bytes);
  void FreeChunk(const Chunk& chunk);

  const size_t max_alignment_;
  const size_t max_size_for_derived_class_;
  const size_t first_chunk_capacity_;

  std::vector<Chunk> chunks_;
  // The last chunk's first byte not handed out yet, and its end.
  std::byte* next_slot_ = nullptr;
  std::byte* chunk_end_ = nullptr;
  std::vector<FreeSlot> free_slots_;
  std::vector<Entry> entries_;
};

}  // namespace cc

#endif  // PLATFORM_CC_BASE_LIST_CONTAINER_HELPER_H_
