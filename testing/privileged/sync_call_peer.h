#ifndef TESTING_PRIVILEGED_SYNC_CALL_PEER_H_
#define TESTING_PRIVILEGED_SYNC_CALL_PEER_H_

#include <optional>

#include "platform/base/callback.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_handle.h"

namespace loom {

// Makes a synchronous call on a thread of its own, over a pipe whose other end the test holds:
// the test reads the request as it was written and answers it (or closes the pipe) by hand.
class SyncCallPeer {
 public:
  static constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

  SyncCallPeer();
  SyncCallPeer(const SyncCallPeer&) = delete;
  SyncCallPeer& operator=(const SyncCallPeer&) = delete;
  ~SyncCallPeer();

  // Runs `call` on the calling thread with the pipe end the remote is to be bound to; `call`
  // returns the result of the synchronous form.
  void Start(base::OnceCallback<bool(weft::ScopedMessagePipeHandle)> call);
  // The request, once it has arrived (nothing after the timeout).
  std::optional<weft::Message> TakeRequest();
  // Writes `reply` (or closes the pipe when it is null) and waits for the call to return; its
  // result, or nothing when it did not return in time.
  std::optional<bool> Answer(std::optional<weft::Message> reply);

 private:
  base::Thread caller_thread_{"sync caller"};
  weft::ScopedMessagePipeHandle peer_;
  base::WaitableEvent returned_;
  bool result_ = false;
};

}  // namespace loom

#endif  // TESTING_PRIVILEGED_SYNC_CALL_PEER_H_
