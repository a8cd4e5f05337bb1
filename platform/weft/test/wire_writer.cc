/*
 * Builds a payload in a growing byte vector and puts a message header in front of it. Space has to
 * be reserved with Alloc before the write methods can fill it. ToMessage copies the payload, so
 * one writer can produce several messages.
 */
#include "platform/weft/test/wire_writer.h"

#include <cstring>

#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/scoped_handle.h"

namespace weft::test {

WireWriter::WireWriter() = default;
WireWriter::~WireWriter() = default;

size_t WireWriter::Alloc(size_t size) {
  // Start and size are both rounded up to 8: a 12-byte request on an empty payload returns 0 and
  // grows it to 16, where the next one starts.
  const size_t offset = (payload_.size() + 7) / 8 * 8;
  payload_.resize(offset + (size + 7) / 8 * 8, 0);
  return offset;
}

void WireWriter::U8(size_t at, uint8_t value) { payload_.at(at) = value; }

void WireWriter::U32(size_t at, uint32_t value) {
  // Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) payload_.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

void WireWriter::U64(size_t at, uint64_t value) {
  U32(at, static_cast<uint32_t>(value));
  U32(at + 4, static_cast<uint32_t>(value >> 32));
}

void WireWriter::F32(size_t at, float value) {
  uint32_t bits;
  // Keeps the bit pattern; a cast would turn 0.5 into 0.
  std::memcpy(&bits, &value, sizeof(bits));
  U32(at, bits);
}

void WireWriter::StructHeader(size_t at, uint32_t size) {
  U32(at, size);
  U32(at + 4, 0);
}

void WireWriter::ArrayHeader(size_t at, uint32_t byte_size, uint32_t count) {
  U32(at, byte_size);
  U32(at + 4, count);
}

// The distance counts from the field itself: a field at 8 and a target at 24 store 16.
void WireWriter::Pointer(size_t field, size_t target) { U64(field, target - field); }

Message WireWriter::ToMessage(uint32_t name, uint32_t flags, size_t num_handles,
                              uint64_t request_id) const {
  std::vector<ScopedHandle> handles;
  // Only one end is kept; the other goes away with the temporary pipe.
  for (size_t i = 0; i < num_handles; ++i) handles.emplace_back(WeftCreateMessagePipe().handle0);
  return ToMessage(name, flags, std::move(handles), request_id);
}

Message WireWriter::ToMessage(uint32_t name, uint32_t flags, std::vector<ScopedHandle> handles,
                              uint64_t request_id) const {
  std::vector<uint8_t> bytes(32, 0);
  auto put32 = [&bytes](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put32(0, 32);
  put32(12, name);
  put32(16, flags);
  put32(24, static_cast<uint32_t>(request_id));
  put32(28, static_cast<uint32_t>(request_id >> 32));
  bytes.insert(bytes.end(), payload_.begin(), payload_.end());
  return Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
}

}  // namespace weft::test
