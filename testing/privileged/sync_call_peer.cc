/*
 * Start runs the call on its own thread with one end of a new pipe; the test then uses TakeRequest
 * and Answer on the other end, in that order.
 */
#include "testing/privileged/sync_call_peer.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/time/time.h"
#include "platform/weft/message_pipe_endpoint.h"

namespace loom {

SyncCallPeer::SyncCallPeer() = default;

SyncCallPeer::~SyncCallPeer() {
  // Closed before the thread is stopped, since Stop waits for the running task and a call still
  // waiting for its reply would hold it up.
  peer_.reset();
  caller_thread_.Stop();
}

void SyncCallPeer::Start(base::OnceCallback<bool(weft::ScopedMessagePipeHandle)> call) {
  CHECK(caller_thread_.Start());
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  peer_ = std::move(pipe.handle1);
  caller_thread_.task_runner()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](SyncCallPeer* self, base::OnceCallback<bool(weft::ScopedMessagePipeHandle)> call,
             weft::ScopedMessagePipeHandle end) {
            // Stored before the signal, and Answer reads it only after its wait succeeds, so the
            // result needs no lock.
            self->result_ = std::move(call).Run(std::move(end));
            self->returned_.Signal();
          },
          base::Unretained(this), std::move(call), std::move(pipe.handle0)));
}

std::optional<weft::Message> SyncCallPeer::TakeRequest() {
  const base::TimeTicks deadline = base::TimeTicks::Now() + kTimeout;
  weft::Message request;
  while (!peer_.get()->TakeMessageIf([](const weft::Message&) { return true; }, &request)) {
    // Checked only after a failed try, so a request already there is taken at once.
    if (base::TimeTicks::Now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request;
}

std::optional<bool> SyncCallPeer::Answer(std::optional<weft::Message> reply) {
  if (!reply)
    peer_.reset();
  else if (!peer_.get()->Write(std::move(*reply)))
    return std::nullopt;
  if (!returned_.TimedWait(kTimeout)) return std::nullopt;
  return result_;
}

}  // namespace loom
