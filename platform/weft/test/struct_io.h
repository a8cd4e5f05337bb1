#ifndef PLATFORM_WEFT_TEST_STRUCT_IO_H_
#define PLATFORM_WEFT_TEST_STRUCT_IO_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/weft/crash_annotation.h"
#include "platform/weft/message.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"
#include "platform/weft/validation_errors.h"

// One wire struct on its own, for tests of struct readers and writers: written at the start of
// a message payload by the serializer, or validated and read from a payload built by hand.
namespace weft::test {

template <typename DataView>
using StructData = typename internal::WireTraits<DataView>::Data;

// The reason the last struct reader to refuse its data gave.
inline std::string_view DeserializationFailureReason() {
  return CrashAnnotation::Find("loom_deserialization")->value();
}

// Writes `value` as the struct of `DataView`; the message holds it (and any handles).
template <typename DataView, typename T>
Message WriteStruct(T&& value) {
  Message message(1, 0, 0, 0, nullptr);
  internal::MessageFragment<StructData<DataView>> fragment(message);
  internal::Serialize<DataView>(value, fragment);
  return message;
}

inline std::vector<uint8_t> PayloadBytes(const Message& message) {
  return {message.payload(), message.payload() + message.payload_num_bytes()};
}

// Runs the struct's validator over the whole payload; kNone when it passes.
template <typename DataView>
internal::ValidationError ValidateStruct(Message& message) {
  internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                      message.handles().size(), &message);
  StructData<DataView>::Validate(message.mutable_payload(), &context);
  return context.error();
}

// Validates, then reads into `output`; false if either refuses.
template <typename DataView, typename T>
bool ValidateAndRead(Message& message, T* output) {
  if (ValidateStruct<DataView>(message) != internal::ValidationError::kNone) return false;
  return internal::Deserialize<DataView>(
      reinterpret_cast<StructData<DataView>*>(message.mutable_payload()), output, &message);
}

}  // namespace weft::test

#endif  // PLATFORM_WEFT_TEST_STRUCT_IO_H_
