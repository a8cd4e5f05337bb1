#ifndef PLATFORM_BASE_PICKLE_H_
#define PLATFORM_BASE_PICKLE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/platform_export.h"

namespace base {

class Pickle;

// Reads the fields of a pickle in the order they were written. Every read fails (returns false,
// leaving the output untouched) once the payload is exhausted.
class LOOM_PLATFORM_EXPORT PickleIterator {
 public:
  explicit PickleIterator(const Pickle& pickle);

  bool ReadBool(bool* result);
  bool ReadInt(int* result);
  bool ReadUInt32(uint32_t* result);
  bool ReadInt64(int64_t* result);
  bool ReadUInt64(uint64_t* result);

 private:
  template <class T>
  bool ReadPod(T* result);

  std::span<const uint8_t> payload_;
  size_t read_index_ = 0;
};

// A byte buffer of fixed-size fields for IPC parameter traits: a 32-bit header holding the
// payload size, then the payload, each field padded to 4 bytes.
class LOOM_PLATFORM_EXPORT Pickle {
 public:
  static constexpr size_t kHeaderSize = sizeof(uint32_t);

  Pickle();
  // A pickle whose payload is an exact copy of `payload` (as received from a peer).
  static Pickle WithPayload(std::span<const uint8_t> payload);

  void WriteBool(bool value);
  void WriteInt(int value);
  void WriteUInt32(uint32_t value);
  void WriteInt64(int64_t value);
  void WriteUInt64(uint64_t value);

  const void* data() const { return buffer_.data(); }
  size_t size() const { return buffer_.size(); }
  const uint8_t* payload() const { return buffer_.data() + kHeaderSize; }
  size_t payload_size() const { return buffer_.size() - kHeaderSize; }

 private:
  void WriteRaw(const void* bytes, size_t size);

  std::vector<uint8_t> buffer_;
};

}  // namespace base

#endif  // PLATFORM_BASE_PICKLE_H_
