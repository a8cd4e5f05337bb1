/*
 * Checks an incoming message before its contents are read: the header and flags first, then the
 * payload through the validator that a table gives for the message name. Those validators call
 * back into the handle checks here, sharing one ValidationContext that tracks which payload bytes,
 * handles and associated endpoints are already claimed. A required handle field needs two checks:
 * the NonNullable form finds a missing value but claims nothing, and ValidateHandleOrInterface
 * does the claiming. A failed check reports its error to the context and returns false, so callers
 * just pass the false up.
 */
#include "platform/weft/validation_util.h"

#include <cstring>

#include "platform/weft/message.h"

namespace weft::internal {

namespace {

// The invalid index stands for an absent handle and passes without a claim, so several empty
// fields can share it. Any other index is claimed as a side effect, so calling this twice for one
// field would make the second call fail.
bool ValidateHandleIndex(uint32_t index, ValidationContext* context) {
  if (index == kInvalidHandleIndex || context->ClaimHandle(index)) return true;
  ReportValidationError(context, ValidationError::kIllegalHandle);
  return false;
}

bool ValidateAssociatedIndex(uint32_t index, ValidationContext* context) {
  if (index == kInvalidHandleIndex || context->ClaimAssociatedEndpoint(index)) return true;
  ReportValidationError(context, ValidationError::kIllegalInterfaceId);
  return false;
}

// Whether the entry at `index` holds a handle of `kind`. An index outside the list is left to
// the claim check.
bool EntryHoldsKind(uint32_t index, HandleKind kind, const ValidationContext& context) {
  const Message* message = context.message();
  if (!message || index >= message->handles().size()) return true;
  const ScopedHandle& entry = message->handles()[index];
  return kind == HandleKind::kPlatformHandle ? entry.is_platform_handle() : entry.is_pipe();
}

// An index past the end of the list passes here, because EntryHoldsKind returns true for it; the
// later claim refuses it as an illegal handle, not a missing value.
bool RequireHandle(uint32_t index, HandleKind kind, int field_index, ValidationContext* context) {
  if (index != kInvalidHandleIndex && EntryHoldsKind(index, kind, *context)) return true;
  ReportNonNullableValidationError(context, ValidationError::kMissingValue, field_index);
  return false;
}

// A present handle must hold its kind: read as another kind it would silently become null.
bool ValidatePresentHandle(uint32_t index, HandleKind kind, ValidationContext* context) {
  if (!ValidateHandleIndex(index, context)) return false;
  const Message* message = context->message();
  // Kind is compared only when there is an entry to look at. The is_valid test has to precede
  // EntryHoldsKind, which is false for an empty entry: with two entries and entry 1 empty, an
  // optional field with index 1 is claimed and passes, while RequireHandle reports that index as a
  // missing value.
  if (index == kInvalidHandleIndex || !message || index >= message->handles().size() ||
      !message->handles()[index].is_valid() ||
      EntryHoldsKind(index, kind, *context)) {
    return true;
  }
  ReportValidationError(context, ValidationError::kIllegalHandle, "handle of the wrong kind");
  return false;
}

bool RequireAssociated(uint32_t index, int field_index, ValidationContext* context) {
  if (index != kInvalidHandleIndex) return true;
  ReportNonNullableValidationError(context, ValidationError::kMissingValue, field_index);
  return false;
}

constexpr uint32_t kKnownFlags = Message::kFlagExpectsResponse | Message::kFlagIsResponse |
                                 Message::kFlagIsSync | Message::kFlagNoInterrupt;

bool ValidateMessageHeader(const Message& message, bool is_reply, ValidationContext* context) {
  // The length test comes first because the copy below reads from the front of the buffer.
  if (message.data_num_bytes() < Message::kHeaderSize) {
    ReportValidationError(context, ValidationError::kBadMessageHeader);
    return false;
  }
  StructHeader header;
  std::memcpy(&header, message.data(), sizeof(header));
  if (header.num_bytes != Message::kHeaderSize || header.version != 0) {
    ReportValidationError(context, ValidationError::kBadMessageHeader);
    return false;
  }
  const uint32_t flags = message.flags();
  const bool expects = flags & Message::kFlagExpectsResponse;
  const bool reply = flags & Message::kFlagIsResponse;
  const bool sync = flags & Message::kFlagIsSync;
  const bool no_interrupt = flags & Message::kFlagNoInterrupt;
  // Unknown bits are refused, and the response bit must match the direction being validated. A
  // request must be sync to carry no-interrupt, and must expect a response to be sync, so
  // no-interrupt needs both other flags. A reply may keep the sync flag but neither of the other
  // two.
  bool flags_ok = (flags & ~kKnownFlags) == 0 && reply == is_reply && !(expects && reply);
  if (is_reply)
    flags_ok = flags_ok && !no_interrupt;
  else
    flags_ok = flags_ok && (!sync || expects) && (!no_interrupt || sync);
  if (!flags_ok) {
    ReportValidationError(context, ValidationError::kBadMessageFlags);
    return false;
  }
  return true;
}

bool ValidateGeneric(Message* message, const char* interface_name,
                     std::span<const GenericValidationInfo> table, bool is_reply) {
  // Sizes are unsigned, so a message shorter than its header would wrap to a huge payload without
  // this clamp.
  const size_t payload_size = message->data_num_bytes() > Message::kHeaderSize
                                  ? message->data_num_bytes() - Message::kHeaderSize
                                  : 0;
  // Built before the header check because that check reports through it. The range covers only the
  // payload, so validators cannot claim header bytes; the method index stays -1 until a table
  // entry matches.
  ValidationContext context(message->data() + (payload_size ? Message::kHeaderSize : 0),
                            payload_size, message->handles().size(), message, interface_name, -1,
                            is_reply);
  if (!ValidateMessageHeader(*message, is_reply, &context)) return false;
  const uint32_t name = message->name();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].name != name) continue;
    context.set_method(static_cast<int>(i), is_reply);
    auto* validator = is_reply ? table[i].response_validator : table[i].request_validator;
    // Leaving the loop treats a missing validator like an unlisted name: a request passes, a reply
    // is reported as unknown.
    if (!validator) break;
    // For a header-only message this pointer lies just past the data and the context's range is
    // empty, so a validator must test the range before reading.
    return validator(message->data() + Message::kHeaderSize, &context);
  }
  if (!is_reply) return true;
  ReportValidationError(&context, ValidationError::kUnknownMessageName);
  return false;
}

}  // namespace

bool RefuseWith(ValidationError error, ValidationContext* context) {
  ReportValidationError(context, error);
  return false;
}

bool ValidateHandleOrInterfaceNonNullable(const Handle_Data& input, int field_index,
                                          ValidationContext* context, HandleKind kind) {
  return RequireHandle(input.value, kind, field_index, context);
}

bool ValidateHandleOrInterfaceNonNullable(const Interface_Data& input, int field_index,
                                          ValidationContext* context) {
  return RequireHandle(input.handle.value, HandleKind::kMessagePipe, field_index, context);
}

bool ValidateHandleOrInterfaceNonNullable(const AssociatedEndpointHandle_Data& input,
                                          int field_index, ValidationContext* context) {
  return RequireAssociated(input.value, field_index, context);
}

bool ValidateHandleOrInterfaceNonNullable(const AssociatedInterface_Data& input, int field_index,
                                          ValidationContext* context) {
  return RequireAssociated(input.handle.value, field_index, context);
}

bool ValidateHandleOrInterface(const Handle_Data& input, ValidationContext* context,
                               HandleKind kind) {
  return ValidatePresentHandle(input.value, kind, context);
}

bool ValidateHandleOrInterface(const Interface_Data& input, ValidationContext* context) {
  return ValidatePresentHandle(input.handle.value, HandleKind::kMessagePipe, context);
}

bool ValidateHandleOrInterface(const AssociatedEndpointHandle_Data& input,
                               ValidationContext* context) {
  return ValidateAssociatedIndex(input.value, context);
}

bool ValidateHandleOrInterface(const AssociatedInterface_Data& input, ValidationContext* context) {
  return ValidateAssociatedIndex(input.handle.value, context);
}

bool ValidateRequestGeneric(Message* message, const char* interface_name,
                            std::span<const GenericValidationInfo> table) {
  return ValidateGeneric(message, interface_name, table, false);
}

bool ValidateResponseGeneric(Message* message, const char* interface_name,
                             std::span<const GenericValidationInfo> table) {
  return ValidateGeneric(message, interface_name, table, true);
}

}  // namespace weft::internal
