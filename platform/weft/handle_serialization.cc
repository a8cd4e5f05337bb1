#include "platform/weft/handle_serialization.h"

namespace weft::internal {

uint32_t AttachHandle(ScopedHandle handle, Message& message) {
  std::vector<ScopedHandle>* handles = message.mutable_handles();
  handles->push_back(std::move(handle));
  return static_cast<uint32_t>(handles->size() - 1);
}

ScopedHandle DeserializeHandle(const Handle_Data& input, Message* message) {
  std::vector<ScopedHandle>* handles = message->mutable_handles();
  if (!input.is_valid() || input.value >= handles->size()) return ScopedHandle();
  return std::move((*handles)[input.value]);
}

}  // namespace weft::internal
