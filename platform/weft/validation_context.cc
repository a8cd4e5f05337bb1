/*
 * Sets the limits that one message's validation claims against: an address range for objects, and
 * counts for handles and associated endpoints.
 */
#include "platform/weft/validation_context.h"

#include <algorithm>
#include <limits>

#include "platform/weft/message.h"

namespace weft::internal {

// Counts above the uint32_t maximum are clamped to it, since claims compare them with 32-bit
// indexes. A null message leaves zero associated endpoints, so ClaimAssociatedEndpoint() then
// refuses every index.
ValidationContext::ValidationContext(const void* data, size_t data_num_bytes, size_t num_handles,
                                     Message* message, const char* interface_name, int method_index,
                                     bool is_reply)
    : data_begin_(reinterpret_cast<uintptr_t>(data)),
      data_end_(data_begin_ + data_num_bytes),
      num_handles_(static_cast<uint32_t>(
          std::min<size_t>(num_handles, std::numeric_limits<uint32_t>::max()))),
      num_associated_endpoints_(message ? static_cast<uint32_t>(std::min<size_t>(
                                              message->num_associated_endpoints(),
                                              std::numeric_limits<uint32_t>::max()))
                                        : 0),
      message_(message),
      interface_name_(interface_name),
      method_index_(method_index),
      is_reply_(is_reply) {}

ValidationContext::~ValidationContext() = default;

}  // namespace weft::internal
