#include "platform/skia/gpu/pixel_pool.h"

#include <cstdlib>
#include <utility>

namespace skia_gpu {
namespace {

// Two frames' worth: an image read while the last one is still held.
constexpr size_t kKeptBuffers = 2;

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

bool PixelPool::Alloc(const sk_sp<PixelPool>& pool, int width, int height, SkBitmap* bitmap) {
  const SkImageInfo info = SkImageInfo::MakeN32Premul(width, height);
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
  if (!memory) memory = std::malloc(bytes);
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
