#ifndef PLATFORM_WEFT_TEST_PIPE_PEER_H_
#define PLATFORM_WEFT_TEST_PIPE_PEER_H_

#include <utility>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/test/validation_error_recorder.h"

namespace weft::test {

// The one message waiting at `end` once everything posted has run.
inline Message TakeMessage(ScopedMessagePipeHandle& end,
                           base::test::TaskEnvironment& task_environment) {
  task_environment.RunUntilIdle();
  Message message;
  EXPECT_TRUE(end.get()->TakeMessageIf([](const Message&) { return true; }, &message));
  return message;
}

// One end of a pipe for the interface under test; the test reads and writes raw messages at the
// other end.
class RawPeerTest : public testing::Test {
 protected:
  RawPeerTest() {
    MessagePipe pipe = WeftCreateMessagePipe();
    near_ = std::move(pipe.handle0);
    peer_ = std::move(pipe.handle1);
  }

  template <typename Interface>
  PendingRemote<Interface> NearRemote() {
    return PendingRemote<Interface>(std::move(near_), 0);
  }
  template <typename Interface>
  PendingReceiver<Interface> NearReceiver() {
    return PendingReceiver<Interface>(std::move(near_));
  }

  // The one message the near end has written.
  Message Sent() { return TakeMessage(peer_, task_environment_); }
  void Send(Message message) {
    EXPECT_TRUE(peer_.get()->Write(std::move(message)));
    task_environment_.RunUntilIdle();
  }
  bool NearEndClosed() {
    task_environment_.RunUntilIdle();
    return peer_.get()->IsPeerClosed();
  }

  base::test::TaskEnvironment task_environment_;
  ValidationErrorRecorder recorder_;
  ScopedMessagePipeHandle near_;
  ScopedMessagePipeHandle peer_;
};

}  // namespace weft::test

#endif  // PLATFORM_WEFT_TEST_PIPE_PEER_H_
