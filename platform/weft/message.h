#ifndef PLATFORM_WEFT_MESSAGE_H_
#define PLATFORM_WEFT_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/weft/buffer.h"
#include "platform/weft/scoped_handle.h"

namespace weft {

// A message: a 32-byte header, the payload (the params struct and everything it points to) and
// a list of handles. Header layout (little-endian):
//   0 uint32 header size (32)   4 uint32 header version (0)   8 uint32 interface id
//  12 uint32 name   16 uint32 flags   20 uint32 trace value   24 uint64 request id
// The interface id says which interface of the pipe the message is for: 0 for the pipe's own,
// else an associated endpoint's. Associated endpoints the message carries travel as a list of
// interface ids beside the handles; their slots in the payload are indexes into that list.
class LOOM_PLATFORM_EXPORT Message {
 public:
  static constexpr uint32_t kFlagExpectsResponse = 1;
  static constexpr uint32_t kFlagIsResponse = 2;
  static constexpr uint32_t kFlagIsSync = 4;
  static constexpr uint32_t kFlagNoInterrupt = 8;

  // Creation flag: the message may exceed kMaxMessageSize.
  static constexpr int kCreateUnlimitedSize = 1;

  static constexpr size_t kHeaderSize = 32;
  static constexpr size_t kInterfaceIdOffset = 8;
  static constexpr size_t kNameOffset = 12;
  static constexpr size_t kFlagsOffset = 16;
  static constexpr size_t kTraceValueOffset = 20;
  static constexpr size_t kRequestIdOffset = 24;
  // Messages created without kCreateUnlimitedSize stay at or below this size.
  static constexpr size_t kMaxMessageSize = 256u * 1024 * 1024;

  // A null message.
  Message();
  // `payload_size` and `payload_interface_id_count` are capacity hints.
  Message(uint32_t name, uint32_t flags, size_t payload_size, size_t payload_interface_id_count,
          std::vector<ScopedHandle>* handles);
  Message(uint32_t name, uint32_t flags, size_t payload_size, size_t payload_interface_id_count,
          int creation_flags, std::vector<ScopedHandle>* handles);
  Message(Message&& other) noexcept;
  Message& operator=(Message&& other) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();

  // A received message: a copy of the bytes (header included) and the handles. The bytes are
  // untrusted until validated.
  static Message CreateFromBytes(const void* data, size_t num_bytes,
                                 std::vector<ScopedHandle> handles,
                                 std::vector<uint32_t> interface_ids = {});

  bool IsNull() const { return buffer_.size() == 0; }

  // Header fields. A received message whose header is shorter than kHeaderSize reads as 0.
  uint32_t interface_id() const { return ReadHeader32(kInterfaceIdOffset); }
  void set_interface_id(uint32_t id) { WriteHeader32(kInterfaceIdOffset, id); }
  uint32_t name() const { return ReadHeader32(kNameOffset); }
  uint32_t flags() const { return ReadHeader32(kFlagsOffset); }
  uint32_t trace_value() const { return ReadHeader32(kTraceValueOffset); }
  uint64_t request_id() const;
  bool has_flag(uint32_t flag) const { return (flags() & flag) != 0; }
  void set_trace_value(uint32_t value);
  void set_request_id(uint64_t id);

  // The whole message data, header included.
  const uint8_t* data() const { return buffer_.data(); }
  uint8_t* mutable_data() { return buffer_.data(); }
  size_t data_num_bytes() const { return buffer_.size(); }

  // The payload follows the header; null when the message has none.
  const uint8_t* payload() const;
  uint8_t* mutable_payload();
  size_t payload_num_bytes() const;

  // Where writers allocate the params struct and its nested objects.
  internal::Buffer* payload_buffer() { return &buffer_; }

  std::vector<ScopedHandle>* mutable_handles() { return &attachments().handles; }
  const std::vector<ScopedHandle>& handles() const {
    return attachments_ ? attachments_->handles : NoAttachments().handles;
  }

  // The interface ids of the associated endpoints the message carries, as they travel.
  const std::vector<uint32_t>& interface_ids() const {
    return attachments_ ? attachments_->interface_ids : NoAttachments().interface_ids;
  }
  std::vector<uint32_t>* mutable_interface_ids() { return &attachments().interface_ids; }
  // The endpoints themselves, by the same index: written by the serialisers of a message to send
  // (the pipe turns them into ids), made by the receiving pipe from the ids of one that arrived.
  std::vector<ScopedMessagePipeHandle>* mutable_associated_endpoints() {
    return &attachments().associated_endpoints;
  }
  size_t num_associated_endpoints() const {
    return attachments_ ? attachments_->associated_endpoints.size() : 0;
  }

  bool size_limited() const { return size_limited_; }

 private:
  // What few messages carry besides their bytes. Made on first use, so that a message without
  // any is small: it moves through the pipe's queue and dies at little cost.
  struct Attachments {
    std::vector<ScopedHandle> handles;
    std::vector<uint32_t> interface_ids;
    std::vector<ScopedMessagePipeHandle> associated_endpoints;
  };

  static const Attachments& NoAttachments();
  Attachments& attachments();
  // Inline: every message has its header fields read several times on its way.
  uint32_t ReadHeader32(size_t offset) const {
    if (buffer_.size() < kHeaderSize) return 0;
    uint32_t value;
    std::memcpy(&value, buffer_.data() + offset, sizeof(value));
    return value;
  }
  void WriteHeader32(size_t offset, uint32_t value);

  internal::Buffer buffer_;
  std::unique_ptr<Attachments> attachments_;
  bool size_limited_ = true;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_MESSAGE_H_
