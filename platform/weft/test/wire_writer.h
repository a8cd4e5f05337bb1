#ifndef PLATFORM_WEFT_TEST_WIRE_WRITER_H_
#define PLATFORM_WEFT_TEST_WIRE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/weft/message.h"

namespace weft::test {

// Builds message payloads byte by byte, for tests that state wire layouts independently of
// the code that writes them. Offsets are payload offsets (the params struct is at 0).
class WireWriter {
 public:
  WireWriter();
  ~WireWriter();

  // Appends `size` zero bytes at the next 8-aligned offset and returns that offset.
  size_t Alloc(size_t size);

  void U8(size_t at, uint8_t value);
  void U32(size_t at, uint32_t value);
  void U64(size_t at, uint64_t value);
  void F32(size_t at, float value);
  // {byte size, version 0}.
  void StructHeader(size_t at, uint32_t size);
  // {byte size, element count}.
  void ArrayHeader(size_t at, uint32_t byte_size, uint32_t count);
  // A relative pointer in the field at `field` to the object at `target`.
  void Pointer(size_t field, size_t target);

  const std::vector<uint8_t>& payload() const { return payload_; }

  // A received message: the 32-byte header (name at 12, flags at 16, request id at 24) and the
  // payload, with `num_handles` pipe ends attached.
  Message ToMessage(uint32_t name, uint32_t flags, size_t num_handles = 0,
                    uint64_t request_id = 0) const;
  // The same with the given handle list.
  Message ToMessage(uint32_t name, uint32_t flags, std::vector<ScopedHandle> handles,
                    uint64_t request_id = 0) const;

 private:
  std::vector<uint8_t> payload_;
};

}  // namespace weft::test

#endif  // PLATFORM_WEFT_TEST_WIRE_WRITER_H_
