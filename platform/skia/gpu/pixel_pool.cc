#include "platform/skia/gpu/pixel_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace skia_gpu {
namespace {

// Two frames' worth: an image read while the last one is still held.
constexpr size_t kKeptBuffers = 2;
constexpr size_t kHugePage = size_t{2} << 20;

// A frame's pixels are walked whole several times a frame (GL's copy, the red/blue swap, the
// drawing, the write-back): on huge pages those walks miss the TLB far less. A tail of at least
// half a huge page is rounded up to a whole one, a shorter one stays on small pages.
void* AllocMemory(size_t bytes) {
  if (bytes < kHugePage) return std::malloc(bytes);
  const size_t huge_bytes = (bytes + kHugePage / 2) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePage, std::max(bytes, huge_bytes)) != 0) return nullptr;
  // Only advice: memory without huge pages works the same.
  static_cast<void>(madvise(memory, huge_bytes, MADV_HUGEPAGE));
  return memory;
}

}  // namespace

struct PixelPool::Loan {
  sk_sp<PixelPool> pool;
  size_t bytes;
};

PixelPool::~PixelPool() {
  for (const Buffer& buffer : free_) std::free(buffer.memory);
}

void PixelPool::DropKept() {
  std::vector<Buffer> kept;
  {
    base::AutoLock hold(lock_);
    kept.swap(free_);
  }
  for (const Buffer& buffer : kept) std::free(buffer.memory);
}

size_t PixelPool::kept_bytes() {
  base::AutoLock hold(lock_);
  size_t bytes = 0;
  for (const Buffer& buffer : free_) bytes += buffer.bytes;
  return bytes;
}

bool PixelPool::Alloc(const sk_sp<PixelPool>& pool, int width, int height, SkColorType color_type,
                      SkBitmap* bitmap) {
  const SkImageInfo info = SkImageInfo::Make(width, height, color_type, kPremul_SkAlphaType);
  if (width <= 0 || height <= 0) return false;
  const size_t bytes = info.minRowBytes() * static_cast<size_t>(height);
  void* memory = nullptr;
  {
    base::AutoLock hold(pool->lock_);
    for (auto it = pool->free_.begin(); it != pool->free_.end(); ++it) {
      if (it->bytes != bytes) continue;
      memory = it->memory;
      pool->free_.erase(it);
      break;
    }
  }
  if (!memory) memory = AllocMemory(bytes);
  if (!memory) return false;
  // A refused install gives the memory back itself.
  return bitmap->installPixels(info, memory, info.minRowBytes(), &PixelPool::Return,
                               new Loan{pool, bytes});
}

void PixelPool::Return(void* pixels, void* loan_context) {
  auto* loan = static_cast<Loan*>(loan_context);
  PixelPool* pool = loan->pool.get();
  {
    base::AutoLock hold(pool->lock_);
    if (pool->free_.size() < kKeptBuffers) {
      pool->free_.push_back({pixels, loan->bytes});
      pixels = nullptr;
    }
  }
  std::free(pixels);
  delete loan;
}

}  // namespace skia_gpu
