/*
 * Wraps the two ends of a new in-process pipe, or of an associated pair, in move-only handles that
 * each own one endpoint. Constructors, moves and destructors are defined here because the header
 * only forward-declares MessagePipeEndpoint, and unique_ptr needs the complete type to delete it.
 * The two creation functions differ only in where the ends come from.
 */
#include "platform/weft/message_pipe_handle.h"

#include "platform/weft/in_process_pipe.h"
#include "platform/weft/message_pipe_endpoint.h"

namespace weft {

ScopedMessagePipeHandle::ScopedMessagePipeHandle() = default;
ScopedMessagePipeHandle::ScopedMessagePipeHandle(
    std::unique_ptr<internal::MessagePipeEndpoint> endpoint)
    : endpoint_(std::move(endpoint)) {}
ScopedMessagePipeHandle::ScopedMessagePipeHandle(ScopedMessagePipeHandle&& other) noexcept =
    default;
// Closes the end this handle held before, if any, by destroying its endpoint.
ScopedMessagePipeHandle& ScopedMessagePipeHandle::operator=(
    ScopedMessagePipeHandle&& other) noexcept = default;
ScopedMessagePipeHandle::~ScopedMessagePipeHandle() = default;

// Gives up ownership without closing the end; the handle is invalid afterwards.
std::unique_ptr<internal::MessagePipeEndpoint> ScopedMessagePipeHandle::release() {
  return std::move(endpoint_);
}

void ScopedMessagePipeHandle::reset() { endpoint_.reset(); }

MessagePipe::MessagePipe() = default;
MessagePipe::MessagePipe(MessagePipe&&) noexcept = default;
MessagePipe& MessagePipe::operator=(MessagePipe&&) noexcept = default;
MessagePipe::~MessagePipe() = default;

MessagePipe WeftCreateMessagePipe() {
  auto [end0, end1] = internal::CreateInProcessPipe();
  MessagePipe pipe;
  pipe.handle0 = ScopedMessagePipeHandle(std::move(end0));
  pipe.handle1 = ScopedMessagePipeHandle(std::move(end1));
  return pipe;
}

MessagePipe WeftCreateAssociatedEndpointPair() {
  auto [end0, end1] = internal::CreateInProcessAssociatedPair();
  MessagePipe pipe;
  pipe.handle0 = ScopedMessagePipeHandle(std::move(end0));
  pipe.handle1 = ScopedMessagePipeHandle(std::move(end1));
  return pipe;
}

}  // namespace weft
