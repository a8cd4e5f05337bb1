#ifndef PLATFORM_WEFT_MESSAGE_FRAGMENT_H_
#define PLATFORM_WEFT_MESSAGE_FRAGMENT_H_

#include <cstddef>
#include <cstdint>

#include "platform/base/check_op.h"
#include "platform/weft/message.h"
#include "platform/weft/wire_types.h"

namespace weft::internal {

// One object being written into a message. It remembers the object's offset, not its address,
// because the buffer may move while nested objects are appended.
template <typename T>
class MessageFragment {
 public:
  explicit MessageFragment(Message& message) : message_(message) {}
  MessageFragment(const MessageFragment&) = delete;
  MessageFragment& operator=(const MessageFragment&) = delete;

  // Appends a struct (or map) and writes its header {sizeof(T), 0}.
  void Allocate() {
    offset_ = buffer()->Allocate(sizeof(T));
    *reinterpret_cast<StructHeader*>(buffer()->data() + offset_) = {sizeof(T), 0};
  }

  // Appends an array of `num_elements` elements and writes its header. More elements than the
  // wire can carry is a fault of this process.
  void AllocateArrayData(size_t num_elements) {
    using Traits = typename T::Traits;
    CHECK_LE(num_elements, Traits::kMaxNumElements);
    const size_t num_bytes = sizeof(ArrayHeader) + num_elements * sizeof(typename T::Element);
    offset_ = buffer()->Allocate(num_bytes);
    *reinterpret_cast<ArrayHeader*>(buffer()->data() + offset_) = {
        static_cast<uint32_t>(num_bytes), static_cast<uint32_t>(num_elements)};
  }

  // Designates an object already inside the buffer (an inline union).
  void Claim(const void* object) {
    offset_ = static_cast<const uint8_t*>(object) - buffer()->data();
  }

  bool is_null() const { return offset_ == kNull; }
  T* data() { return is_null() ? nullptr : reinterpret_cast<T*>(buffer()->data() + offset_); }
  T* operator->() { return data(); }
  Message& message() { return message_; }

 private:
  static constexpr size_t kNull = ~size_t{0};

  Buffer* buffer() { return message_.payload_buffer(); }

  Message& message_;
  size_t offset_ = kNull;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_MESSAGE_FRAGMENT_H_
