#include "platform/weft/buffer.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/check.h"

namespace weft::internal {

namespace {

constexpr size_t kAlignment = 8;
constexpr size_t kInitialCapacity = 256;

size_t AlignUp(size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

// Blocks of the initial capacity that this thread's messages let go of, for its next ones: most
// messages fit one, and a thread that sends about as many as it receives then needs the heap for
// none. Kept blocks are poisoned, so that the address sanitizer still sees a use after free.
class SpareBlocks {
 public:
  SpareBlocks() = default;
  SpareBlocks(const SpareBlocks&) = delete;
  SpareBlocks& operator=(const SpareBlocks&) = delete;
  ~SpareBlocks() {
    while (void* block = Take()) std::free(block);
    gone_ = true;
  }

  // Null when none is kept.
  void* Take() {
    if (count_ == 0) return nullptr;
    void* block = blocks_[--count_];
    ASAN_UNPOISON_MEMORY_REGION(block, kInitialCapacity);
    return block;
  }
  // False when full: the caller frees the block.
  bool Keep(void* block) {
    if (count_ == kMaxBlocks) return false;
    ASAN_POISON_MEMORY_REGION(block, kInitialCapacity);
    blocks_[count_++] = block;
    return true;
  }

  // True once this thread's instance is destroyed, at its exit; messages freed after that go to
  // the heap.
  static bool gone() { return gone_; }

 private:
  static constexpr size_t kMaxBlocks = 8;

  static thread_local bool gone_;
  void* blocks_[kMaxBlocks] = {};
  size_t count_ = 0;
};

thread_local bool SpareBlocks::gone_ = false;

SpareBlocks& ThreadSpareBlocks() {
  thread_local SpareBlocks blocks;
  return blocks;
}

}  // namespace

Buffer::Buffer() = default;

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Buffer::~Buffer() { Release(); }

size_t Buffer::Allocate(size_t num_bytes) {
  const size_t offset = AlignUp(size_);
  const size_t end = offset + AlignUp(num_bytes);
  CHECK(end >= offset && end - offset >= num_bytes);
  if (end > capacity_) Reserve(end);
  std::memset(data_ + size_, 0, end - size_);
  size_ = end;
  return offset;
}

void Buffer::CopyFrom(const void* data, size_t num_bytes) {
  size_ = 0;
  Reserve(AlignUp(num_bytes) + kAlignment);
  if (num_bytes) std::memcpy(data_, data, num_bytes);
  std::memset(data_ + num_bytes, 0, AlignUp(num_bytes) - num_bytes);
  size_ = num_bytes;
}

void Buffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  if (!data_ && capacity <= kInitialCapacity && !SpareBlocks::gone()) {
    data_ = static_cast<uint8_t*>(ThreadSpareBlocks().Take());
    if (data_) {
      capacity_ = kInitialCapacity;
      return;
    }
  }
  size_t new_capacity = capacity_ ? capacity_ : kInitialCapacity;
  while (new_capacity < capacity) new_capacity *= 2;
  // malloc's alignment (16 on this platform) covers the 8 that the wire needs. Not realloc:
  // moving a block within the heap copies it under the allocator's lock, and a frame of tens
  // of megabytes would stall every thread that allocates from the same arena for that long.
  auto* grown = static_cast<uint8_t*>(std::malloc(new_capacity));
  CHECK(grown);
  const size_t size = size_;
  if (data_) std::memcpy(grown, data_, size);
  Release();
  data_ = grown;
  size_ = size;
  capacity_ = new_capacity;
}

void Buffer::Release() {
  if (!data_) return;
  if (capacity_ != kInitialCapacity || SpareBlocks::gone() || !ThreadSpareBlocks().Keep(data_))
    std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace weft::internal
