#include "platform/weft/buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/check.h"

namespace weft::internal {

namespace {

constexpr size_t kAlignment = 8;
constexpr size_t kInitialCapacity = 256;

size_t AlignUp(size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

Buffer::Buffer() = default;

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

Buffer::~Buffer() { std::free(data_); }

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
  size_t new_capacity = capacity_ ? capacity_ : kInitialCapacity;
  while (new_capacity < capacity) new_capacity *= 2;
  // malloc's alignment (16 on this platform) covers the 8 that the wire needs.
  void* grown = std::realloc(data_, new_capacity);
  CHECK(grown);
  data_ = static_cast<uint8_t*>(grown);
  capacity_ = new_capacity;
}

}  // namespace weft::internal
