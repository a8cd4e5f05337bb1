#ifndef PLATFORM_WEFT_HANDLE_SERIALIZATION_H_
#define PLATFORM_WEFT_HANDLE_SERIALIZATION_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/weft/message.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/platform_handle.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/wire_types.h"

namespace weft::internal {

// Writing: the handle joins the message's handle list and its index goes into the field; an
// invalid handle writes kInvalidHandleIndex. The argument is left empty.
LOOM_PLATFORM_EXPORT uint32_t AttachHandle(ScopedHandle handle, Message& message);

inline void SerializeHandle(ScopedMessagePipeHandle handle, Message& message, Handle_Data* out) {
  out->value = handle.is_valid() ? AttachHandle(ScopedHandle(std::move(handle)), message)
                                 : kInvalidHandleIndex;
}
inline void SerializeHandle(PlatformHandle handle, Message& message, Handle_Data* out) {
  out->value = handle.is_valid() ? AttachHandle(ScopedHandle(std::move(handle)), message)
                                 : kInvalidHandleIndex;
}
template <typename I>
void SerializeHandle(PendingReceiver<I> receiver, Message& message, Handle_Data* out) {
  SerializeHandle(receiver.PassPipe(), message, out);
}
template <typename I>
void SerializeInterfaceInfo(PendingRemote<I> remote, Message& message, Interface_Data* out) {
  out->version = remote.version();
  SerializeHandle(remote.PassPipe(), message, &out->handle);
}
// An associated endpoint joins the message's endpoint list; the slot holds its index there (the
// pipe that sends the message gives it its interface id).
LOOM_PLATFORM_EXPORT uint32_t AttachAssociatedEndpoint(ScopedMessagePipeHandle endpoint,
                                                       Message& message);

template <typename I>
void SerializeAssociatedEndpoint(PendingAssociatedReceiver<I> receiver, Message& message,
                                 AssociatedEndpointHandle_Data* out) {
  out->value = AttachAssociatedEndpoint(receiver.PassHandle(), message);
}
template <typename I>
void SerializeAssociatedInterfaceInfo(PendingAssociatedRemote<I> remote, Message& message,
                                      AssociatedInterface_Data* out) {
  out->version = remote.version();
  out->handle.value = AttachAssociatedEndpoint(remote.PassHandle(), message);
}

// Reading (validated messages only): the reader takes the handle out of the message.
LOOM_PLATFORM_EXPORT ScopedHandle DeserializeHandle(const Handle_Data& input, Message* message);
LOOM_PLATFORM_EXPORT ScopedMessagePipeHandle DeserializeAssociatedEndpoint(uint32_t index,
                                                                           Message* message);

template <typename I>
PendingReceiver<I> DeserializeHandleAsReceiver(const Handle_Data& input, Message* message) {
  return PendingReceiver<I>(DeserializeHandle(input, message).TakePipe());
}
template <typename I>
PendingRemote<I> DeserializeInterfaceInfo(const Interface_Data& input, Message* message) {
  return PendingRemote<I>(DeserializeHandle(input.handle, message).TakePipe(), input.version);
}
// An invalid associated handle becomes an empty receiver.
template <typename I>
PendingAssociatedReceiver<I> DeserializeAssociatedEndpointHandle(
    const AssociatedEndpointHandle_Data& input, Message* message) {
  return PendingAssociatedReceiver<I>(DeserializeAssociatedEndpoint(input.value, message));
}
template <typename I>
PendingAssociatedRemote<I> DeserializeAssociatedInterfaceInfo(const AssociatedInterface_Data& input,
                                                              Message* message) {
  return PendingAssociatedRemote<I>(DeserializeAssociatedEndpoint(input.handle.value, message),
                                    input.version);
}

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_HANDLE_SERIALIZATION_H_
