#ifndef PLATFORM_WEFT_BUFFER_H_
#define PLATFORM_WEFT_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/platform_export.h"

namespace weft::internal {

// A growable byte buffer whose start and every reservation are 8-aligned. Reservations are
// zero-filled so that padding never carries stale bytes. Growing may move the bytes, so writers
// keep offsets, not addresses, across calls to Allocate().
class LOOM_PLATFORM_EXPORT Buffer {
 public:
  Buffer();
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer();

  // Appends `num_bytes` rounded up to a multiple of 8 and returns the offset of the new bytes.
  // Inline: writing a message allocates once for each of its structs and arrays.
  size_t Allocate(size_t num_bytes) {
    const size_t offset = AlignUp(size_);
    const size_t end = offset + AlignUp(num_bytes);
    if (end > capacity_ || end < offset || end - offset < num_bytes) Grow(offset, end, num_bytes);
    std::memset(data_ + size_, 0, end - size_);
    size_ = end;
    return offset;
  }

  // Replaces the contents with a copy of `num_bytes` bytes (received data keeps its exact size).
  void CopyFrom(const void* data, size_t num_bytes);

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kAlignment = 8;
  static constexpr size_t AlignUp(size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

  // Makes room for Allocate's bytes up to `end`; ends the process if their size overflowed.
  void Grow(size_t offset, size_t end, size_t num_bytes);
  void Reserve(size_t capacity);
  // Lets go of the bytes; leaves the buffer without any.
  void Release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_BUFFER_H_
