/*
 * Moves handles between wire fields and the lists a message carries beside its bytes: writing
 * appends and returns the index, reading moves the handle out at that index.
 */
#include "platform/weft/handle_serialization.h"

namespace weft::internal {

// Does not check validity: SerializeHandle tests first and writes kInvalidHandleIndex itself.
uint32_t AttachHandle(ScopedHandle handle, Message& message) {
  std::vector<ScopedHandle>* handles = message.mutable_handles();
  handles->push_back(std::move(handle));
  return static_cast<uint32_t>(handles->size() - 1);
}

uint32_t AttachAssociatedEndpoint(ScopedMessagePipeHandle endpoint, Message& message) {
  if (!endpoint.is_valid()) return kInvalidHandleIndex;
  std::vector<ScopedMessagePipeHandle>* endpoints = message.mutable_associated_endpoints();
  endpoints->push_back(std::move(endpoint));
  return static_cast<uint32_t>(endpoints->size() - 1);
}

ScopedMessagePipeHandle DeserializeAssociatedEndpoint(uint32_t index, Message* message) {
  std::vector<ScopedMessagePipeHandle>* endpoints = message->mutable_associated_endpoints();
  if (index >= endpoints->size()) return ScopedMessagePipeHandle();
  // The moved-from entry stays in the list, so the indices held by other fields still fit.
  return std::move((*endpoints)[index]);
}

ScopedHandle DeserializeHandle(const Handle_Data& input, Message* message) {
  std::vector<ScopedHandle>* handles = message->mutable_handles();
  if (!input.is_valid() || input.value >= handles->size()) return ScopedHandle();
  return std::move((*handles)[input.value]);
}

}  // namespace weft::internal
