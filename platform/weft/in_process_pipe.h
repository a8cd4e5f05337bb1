#ifndef PLATFORM_WEFT_IN_PROCESS_PIPE_H_
#define PLATFORM_WEFT_IN_PROCESS_PIPE_H_

#include <memory>
#include <utility>

#include "platform/weft/message_pipe_endpoint.h"

namespace weft::internal {

// Makes the two ends of a pipe inside this process: a queue per end, delivered by posting to
// the bound sequence's task runner.
std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessPipe();

// Makes the two ends of a new associated endpoint. Until one of them travels in a message they
// talk to each other directly; the one that goes over a pipe joins it, and the one kept here
// then talks through that pipe in its order.
std::pair<std::unique_ptr<MessagePipeEndpoint>, std::unique_ptr<MessagePipeEndpoint>>
CreateInProcessAssociatedPair();

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_IN_PROCESS_PIPE_H_
