#include "platform/weft/buffer.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/no_destructor.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace weft::internal {

namespace {

constexpr size_t kInitialCapacity = 256;

// Blocks this large are pages of their own, which grow by remapping: no byte is copied and no
// allocator lock is held. From the heap, each would be a fresh mapping, faulted in a page at a
// time, and each doubling a copy of the last. Smaller blocks stay on the heap, whose memory a
// thread that sends frame after frame finds faulted in already.
constexpr size_t kMappedCapacity = 16 * 1024 * 1024;
// Heap blocks of these sizes are kept for the next messages once let go of, up to
// kMostCachedBytes together; see BlockCache.
constexpr size_t kCachedMinCapacity = 16 * 1024;
constexpr size_t kCachedMaxCapacity = kMappedCapacity / 2;
constexpr size_t kMostCachedBytes = 3 * kCachedMaxCapacity;

uint8_t* AdviseHugePages(void* block, size_t capacity) {
  if (block == MAP_FAILED) return nullptr;
  // A fault a huge page rather than a page, where the system has them; advice only.
  static_cast<void>(madvise(block, capacity, MADV_HUGEPAGE));
  return static_cast<uint8_t*>(block);
}

// Fresh pages read as zeros.
uint8_t* MapBlock(size_t capacity) {
  return AdviseHugePages(
      mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0),
      capacity);
}

uint8_t* RemapBlock(uint8_t* block, size_t capacity, size_t new_capacity) {
  return AdviseHugePages(mremap(block, capacity, new_capacity, MREMAP_MAYMOVE), new_capacity);
}

// Heap blocks that messages let go of, on any thread, for the next message to grow past
// kCachedMinCapacity. A client writes frame after frame of about one size, and the heap would
// give the system back a block freed at its top, or map one of 128 KB or more afresh: either is
// then faulted in again a page at a time, after growing through every size below it. The newest
// blocks are kept, as many as fit in kMostCachedBytes, and the smallest that fits is taken (the
// largest, by a message that outgrew a kept one), the newest of those: the one most likely still
// in the CPU's cache. Kept blocks are poisoned, as spare ones are.
class BlockCache {
 public:
  static BlockCache& Get() {
    static base::NoDestructor<BlockCache> cache;
    return *cache;
  }

  // The smallest kept block of at least `capacity`, or the largest when `largest`, the newest
  // of those, and its capacity; null when none.
  std::pair<uint8_t*, size_t> Take(size_t capacity, bool largest) LOCKS_EXCLUDED(lock_) {
    base::AutoLock hold(lock_);
    size_t best = count_;
    for (size_t i = count_; i-- > 0;) {
      const size_t kept = blocks_[i].second;
      const bool better =
          best == count_ || (largest ? kept > blocks_[best].second : kept < blocks_[best].second);
      if (kept >= capacity && better) best = i;
    }
    if (best == count_) return {nullptr, 0};
    const std::pair<uint8_t*, size_t> block = blocks_[best];
    std::move(blocks_.begin() + best + 1, blocks_.begin() + count_, blocks_.begin() + best);
    --count_;
    bytes_ -= block.second;
    ASAN_UNPOISON_MEMORY_REGION(block.first, block.second);
    return block;
  }
  // The blocks a Keep() made room by letting go of, for the caller to free; null past the last.
  using LetGo = std::array<uint8_t*, 4>;
  // Keeps `block`, making room by letting go of the oldest kept ones.
  LetGo Keep(uint8_t* block, size_t capacity) LOCKS_EXCLUDED(lock_) {
    base::AutoLock hold(lock_);
    LetGo let_go{};
    size_t oldest = 0;
    while (count_ - oldest == blocks_.size() || bytes_ + capacity > kMostCachedBytes) {
      let_go[oldest] = blocks_[oldest].first;
      ASAN_UNPOISON_MEMORY_REGION(let_go[oldest], blocks_[oldest].second);
      bytes_ -= blocks_[oldest].second;
      ++oldest;
    }
    std::move(blocks_.begin() + oldest, blocks_.begin() + count_, blocks_.begin());
    count_ -= oldest;
    ASAN_POISON_MEMORY_REGION(block, capacity);
    blocks_[count_++] = {block, capacity};
    bytes_ += capacity;
    return let_go;
  }

 private:
  base::Lock lock_;
  // Oldest first.
  std::array<std::pair<uint8_t*, size_t>, 4> blocks_ GUARDED_BY(lock_){};
  size_t count_ GUARDED_BY(lock_) = 0;
  size_t bytes_ GUARDED_BY(lock_) = 0;
};

bool IsCachedCapacity(size_t capacity) {
  return capacity >= kCachedMinCapacity && capacity <= kCachedMaxCapacity;
}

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

// Keeps a heap block let go of for this thread's next messages or for any's, or frees it.
void KeepOrFree(uint8_t* block, size_t capacity) {
  if (IsCachedCapacity(capacity)) {
    for (uint8_t* let_go : BlockCache::Get().Keep(block, capacity)) std::free(let_go);
    return;
  }
  if (capacity != kInitialCapacity || SpareBlocks::gone() || !ThreadSpareBlocks().Keep(block))
    std::free(block);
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

void Buffer::Grow(size_t offset, size_t end, size_t num_bytes) {
  CHECK(end >= offset && end - offset >= num_bytes);
  Reserve(end);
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
  if (capacity_ >= kMappedCapacity) {
    // The pages move with their bytes.
    data_ = RemapBlock(data_, capacity_, new_capacity);
    CHECK(data_);
    capacity_ = new_capacity;
    return;
  }
  uint8_t* grown = nullptr;
  size_t grown_capacity = new_capacity;
  if (new_capacity >= kMappedCapacity) {
    grown = MapBlock(new_capacity);
  } else if (IsCachedCapacity(new_capacity)) {
    // A message that outgrew one kept block is as large as a frame of many passes may be: it
    // takes the largest, rather than be copied into each size on its way.
    std::tie(grown, grown_capacity) =
        BlockCache::Get().Take(new_capacity, /*largest=*/IsCachedCapacity(capacity_));
  }
  if (!grown) {
    // malloc's alignment (16 on this platform) covers the 8 that the wire needs. Not realloc:
    // moving a block within the heap copies it under the allocator's lock, which would stall
    // every thread that allocates from the same arena for as long.
    grown = static_cast<uint8_t*>(std::malloc(new_capacity));
    grown_capacity = new_capacity;
  }
  CHECK(grown);
  const size_t size = size_;
  if (data_) std::memcpy(grown, data_, size);
  Release();
  data_ = grown;
  size_ = size;
  capacity_ = grown_capacity;
}

void Buffer::Release() {
  if (!data_) return;
  if (capacity_ >= kMappedCapacity) {
    munmap(data_, capacity_);
  } else {
    KeepOrFree(data_, capacity_);
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace weft::internal
