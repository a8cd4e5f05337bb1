/*
 * Serializes fixed-size fields into one byte vector and reads them back in sequence. The Write
 * methods funnel into WriteRaw, which appends a padded field and refreshes the size header, so the
 * buffer is complete after each write. The iterator views the payload without copying it: the
 * pickle must outlive it, and a write in the meantime may reallocate the vector under the view.
 */
#include "platform/base/pickle.h"

#include <cstring>

namespace base {
namespace {

// Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr size_t AlignUp4(size_t size) { return (size + 3) & ~size_t{3}; }

}  // namespace

PickleIterator::PickleIterator(const Pickle& pickle)
    : payload_(pickle.payload(), pickle.payload_size()) {}

template <class T>
bool PickleIterator::ReadPod(T* result) {
  const size_t field_size = AlignUp4(sizeof(T));
  // read_index_ advances only after this check passes, so it never exceeds the payload size and
  // the unsigned subtraction cannot wrap.
  if (payload_.size() - read_index_ < field_size) return false;
  std::memcpy(result, payload_.data() + read_index_, sizeof(T));
  read_index_ += field_size;
  return true;
}

bool PickleIterator::ReadBool(bool* result) {
  int value;
  // A number other than 0 or 1 fails the read, though ReadInt has by then moved past its field.
  if (!ReadInt(&value) || (value != 0 && value != 1)) return false;
  *result = value == 1;
  return true;
}

bool PickleIterator::ReadInt(int* result) { return ReadPod(result); }
bool PickleIterator::ReadUInt32(uint32_t* result) { return ReadPod(result); }
bool PickleIterator::ReadInt64(int64_t* result) { return ReadPod(result); }
bool PickleIterator::ReadUInt64(uint64_t* result) { return ReadPod(result); }

Pickle::Pickle() : buffer_(kHeaderSize, 0) {}

Pickle Pickle::WithPayload(std::span<const uint8_t> payload) {
  // Copied as is, without padding: a short payload must fail to read, not read as zeros.
  Pickle pickle;
  pickle.buffer_.insert(pickle.buffer_.end(), payload.begin(), payload.end());
  const auto payload_size = static_cast<uint32_t>(payload.size());
  std::memcpy(pickle.buffer_.data(), &payload_size, sizeof(payload_size));
  return pickle;
}

void Pickle::WriteBool(bool value) { WriteInt(value ? 1 : 0); }
void Pickle::WriteInt(int value) { WriteRaw(&value, sizeof(value)); }
void Pickle::WriteUInt32(uint32_t value) { WriteRaw(&value, sizeof(value)); }
void Pickle::WriteInt64(int64_t value) { WriteRaw(&value, sizeof(value)); }
void Pickle::WriteUInt64(uint64_t value) { WriteRaw(&value, sizeof(value)); }

void Pickle::WriteRaw(const void* bytes, size_t size) {
  const size_t offset = buffer_.size();
  // Resizing may move the storage, so the field's place is kept as an offset and data() is fetched
  // afterwards.
  buffer_.resize(offset + AlignUp4(size), 0);
  if (size > 0) std::memcpy(buffer_.data() + offset, bytes, size);
  const auto header = static_cast<uint32_t>(payload_size());
  std::memcpy(buffer_.data(), &header, sizeof(header));
}

}  // namespace base
