/*
 * Stores operations of differing sizes in a chain of raw memory blocks and walks them by the size
 * in each header. Add, in the header, fills the last block and calls Grow when an operation does
 * not fit. Run and Clear take the same walk, one calling the operations and the other destroying
 * them.
 */
#include "platform/skia/gpu/op_list.h"

#include <algorithm>

namespace skia_gpu {
namespace {

// A pass's list usually fits the first block; long lists grow to larger ones.
constexpr size_t kFirstBlockBytes = 1024;
constexpr size_t kLargestBlockBytes = 16384;

}  // namespace

OpList::OpList(OpList&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)),
      tail_(std::exchange(other.tail_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}

OpList& OpList::operator=(OpList&& other) noexcept {
  if (this != &other) {
    Clear();
    head_ = std::exchange(other.head_, nullptr);
    tail_ = std::exchange(other.tail_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

OpList::~OpList() { Clear(); }

void OpList::Append(OpList other) {
  if (!other.head_) return;
  if (tail_) {
    // Taking the pointers out of `other` keeps its destructor from freeing blocks this list now
    // owns. Later additions go to its last block, so room left in the old tail stays unused.
    tail_->next = std::exchange(other.head_, nullptr);
  } else {
    head_ = std::exchange(other.head_, nullptr);
  }
  tail_ = std::exchange(other.tail_, nullptr);
  count_ += std::exchange(other.count_, 0);
}

void OpList::Run(SkCanvas* canvas) const {
  for (Block* block = head_; block; block = block->next) {
    for (size_t offset = 0; offset < block->used;) {
      Header* header = block->At(offset);
      header->run(Payload(header), canvas);
      offset += header->size;
    }
  }
}

void OpList::Grow(size_t size) {
  // Capacities go 1024, 2048, 4096, 8192, then 16384 each; a larger operation gets a block of
  // exactly its size.
  const size_t grown = tail_ ? std::min(tail_->capacity * 2, kLargestBlockBytes) : 0;
  const size_t capacity = std::max({kFirstBlockBytes, grown, size});
  void* memory = ::operator new(RoundUp(sizeof(Block)) + capacity);
  Block* block = new (memory) Block;
  block->capacity = capacity;
  (tail_ ? tail_->next : head_) = block;
  tail_ = block;
}

void OpList::Clear() {
  for (Block* block = head_; block;) {
    for (size_t offset = 0; offset < block->used;) {
      Header* header = block->At(offset);
      if (header->destroy) header->destroy(Payload(header));
      offset += header->size;
    }
    // Read before the block that holds it is freed.
    Block* next = block->next;
    block->~Block();
    ::operator delete(block);
    block = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

}  // namespace skia_gpu
