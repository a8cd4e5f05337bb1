#include "platform/dawn/webgpu_answer.h"

namespace dawn {

void Answered(Answer* answer, uint32_t status, webgpu_library::Adapter adapter) {
  if (answer->abandoned) {
    delete answer;
    return;
  }
  answer->status = status;
  answer->adapter = adapter;
  answer->answered = true;
}

bool Await(const webgpu_library::Procs* procs, webgpu_library::Instance instance,
           webgpu_library::Future future, Answer* answer) {
  webgpu_library::FutureWaitInfo wait;
  wait.future = future;
  const auto timeout_ns = static_cast<uint64_t>(kLibraryAnswerLimit.InMicroseconds()) * 1000;
  // Whatever the wait reports, there is an answer only if the callback ran.
  (void)procs->instance_wait_any(instance, 1, &wait, timeout_ns);
  if (answer->answered) return true;
  answer->abandoned = true;
  return false;
}

}  // namespace dawn
