/*
 * Builds messages to send, wraps received bytes, and reads and writes header fields at fixed
 * offsets in one contiguous buffer. A message to send gets its header first, and writers then
 * append the payload behind it through payload_buffer(). A received one is copied as it came, so
 * the header accessors check the buffer's length first. Handles and interface ids sit in a
 * separate block that stays unallocated until first needed.
 */
#include "platform/weft/message.h"

#include <cstring>
#include <utility>

#include "platform/base/no_destructor.h"

namespace weft {

Message::Message() = default;

Message::Message(uint32_t name, uint32_t flags, size_t payload_size,
                 size_t payload_interface_id_count, std::vector<ScopedHandle>* handles)
    : Message(name, flags, payload_size, payload_interface_id_count, 0, handles) {}

Message::Message(uint32_t name, uint32_t flags, size_t payload_size,
                 size_t payload_interface_id_count, int creation_flags,
                 std::vector<ScopedHandle>* handles)
    : size_limited_((creation_flags & kCreateUnlimitedSize) == 0) {
  // Must come before the writes below: WriteHeader32 ignores a buffer shorter than the header, and
  // header offsets count from the buffer's start.
  buffer_.Allocate(kHeaderSize);
  WriteHeader32(0, kHeaderSize);
  WriteHeader32(kNameOffset, name);
  WriteHeader32(kFlagsOffset, flags);
  // Takes the contents of the caller's vector; a null or empty one leaves attachments_ unset.
  if (handles && !handles->empty()) attachments().handles = std::move(*handles);
}

Message::Message(Message&& other) noexcept = default;
Message& Message::operator=(Message&& other) noexcept = default;
Message::~Message() = default;

Message Message::CreateFromBytes(const void* data, size_t num_bytes,
                                 std::vector<ScopedHandle> handles,
                                 std::vector<uint32_t> interface_ids) {
  Message message;
  message.buffer_.CopyFrom(data, num_bytes);
  if (!handles.empty()) message.attachments().handles = std::move(handles);
  if (!interface_ids.empty()) message.attachments().interface_ids = std::move(interface_ids);
  return message;
}

const Message::Attachments& Message::NoAttachments() {
  // Shared by the const accessors, so that reading a message without attachments allocates
  // nothing.
  static const base::NoDestructor<Attachments> none;
  return *none;
}

Message::Attachments& Message::attachments() {
  if (!attachments_) attachments_ = std::make_unique<Attachments>();
  return *attachments_;
}

uint64_t Message::request_id() const {
  if (buffer_.size() < kHeaderSize) return 0;
  uint64_t id;
  std::memcpy(&id, buffer_.data() + kRequestIdOffset, sizeof(id));
  return id;
}

void Message::set_trace_value(uint32_t value) { WriteHeader32(kTraceValueOffset, value); }

void Message::set_request_id(uint64_t id) {
  if (buffer_.size() >= kHeaderSize)
    std::memcpy(buffer_.data() + kRequestIdOffset, &id, sizeof(id));
}

const uint8_t* Message::payload() const {
  return payload_num_bytes() ? buffer_.data() + kHeaderSize : nullptr;
}

uint8_t* Message::mutable_payload() {
  return payload_num_bytes() ? buffer_.data() + kHeaderSize : nullptr;
}

// The comparison keeps the unsigned subtraction from wrapping: 12 bytes received give 0, 40 give
// 8.
size_t Message::payload_num_bytes() const {
  return buffer_.size() > kHeaderSize ? buffer_.size() - kHeaderSize : 0;
}

void Message::WriteHeader32(size_t offset, uint32_t value) {
  if (buffer_.size() >= kHeaderSize) std::memcpy(buffer_.data() + offset, &value, sizeof(value));
}

}  // namespace weft
