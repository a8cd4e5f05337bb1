#ifndef PLATFORM_WEFT_VALIDATION_CONTEXT_H_
#define PLATFORM_WEFT_VALIDATION_CONTEXT_H_

#include <cstddef>
#include <cstdint>

#include "platform/weft/validation_errors.h"

namespace weft {
class Message;
}

namespace weft::internal {

// The state of one message's validation: which bytes and handles are already claimed (every
// object must lie after the previous one), how deep pointers are nested, and the first error.
class ValidationContext {
 public:
  static constexpr int kMaxNestingDepth = 200;

  // `data` .. `data + data_num_bytes` is the range objects may occupy.
  ValidationContext(const void* data, size_t data_num_bytes, size_t num_handles,
                    Message* message = nullptr, const char* interface_name = "",
                    int method_index = -1, bool is_reply = false);
  ValidationContext(const ValidationContext&) = delete;
  ValidationContext& operator=(const ValidationContext&) = delete;
  ~ValidationContext();

  // Whether [position, position + num_bytes) lies at or after the first unclaimed byte and
  // inside the data, without wrapping.
  [[gnu::always_inline]] bool IsValidRange(const void* position, uint64_t num_bytes) const {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(position);
    return begin >= data_begin_ && begin <= data_end_ && num_bytes <= data_end_ - begin;
  }
  // Claims the range when valid: later objects must start at or after its end.
  [[gnu::always_inline]] bool ClaimMemory(const void* position, uint64_t num_bytes) {
    if (!IsValidRange(position, num_bytes)) return false;
    data_begin_ = reinterpret_cast<uintptr_t>(position) + num_bytes;
    return true;
  }
  // Claims a range already found valid.
  void ClaimValidRange(const void* position, uint64_t num_bytes) {
    data_begin_ = reinterpret_cast<uintptr_t>(position) + num_bytes;
  }
  // Handles are claimed in increasing index order, each at most once.
  bool ClaimHandle(uint32_t index) {
    if (index < handle_begin_ || index >= num_handles_) return false;
    handle_begin_ = index + 1;
    return true;
  }

  // Associated endpoint slots name entries of the message's interface id list the same way.
  bool ClaimAssociatedEndpoint(uint32_t index) {
    if (index < associated_begin_ || index >= num_associated_endpoints_) return false;
    associated_begin_ = index + 1;
    return true;
  }

  // Raises the nesting depth for the lifetime of the tracker.
  class ScopedDepthTracker {
   public:
    explicit ScopedDepthTracker(ValidationContext* context) : context_(context) {
      ++context_->nesting_depth_;
    }
    ~ScopedDepthTracker() { --context_->nesting_depth_; }

   private:
    ValidationContext* const context_;
  };
  bool ExceedsMaxDepth() const { return nesting_depth_ > kMaxNestingDepth; }
  int nesting_depth() const { return nesting_depth_; }

  uintptr_t first_unclaimed_byte() const { return data_begin_; }
  uintptr_t data_end() const { return data_end_; }

  Message* message() const { return message_; }
  const char* interface_name() const { return interface_name_; }
  int method_index() const { return method_index_; }
  bool is_reply() const { return is_reply_; }
  void set_method(int method_index, bool is_reply) {
    method_index_ = method_index;
    is_reply_ = is_reply;
  }

  // The first error reported through this context.
  ValidationError error() const { return error_; }
  void set_error(ValidationError error) {
    if (error_ == ValidationError::kNone) error_ = error;
  }

 private:
  uintptr_t data_begin_;
  uintptr_t data_end_;
  uint32_t handle_begin_ = 0;
  uint32_t num_handles_;
  uint32_t associated_begin_ = 0;
  uint32_t num_associated_endpoints_;
  int nesting_depth_ = 0;
  Message* const message_;
  const char* interface_name_;
  int method_index_;
  bool is_reply_;
  ValidationError error_ = ValidationError::kNone;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_VALIDATION_CONTEXT_H_
