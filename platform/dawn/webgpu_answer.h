#ifndef PLATFORM_DAWN_WEBGPU_ANSWER_H_
#define PLATFORM_DAWN_WEBGPU_ANSWER_H_

#include <cstdint>

#include "platform/base/time/time.h"
#include "platform/dawn/webgpu_library.h"

namespace dawn {

// A library that answers nothing in this long is taken as refusing.
inline constexpr base::TimeDelta kLibraryAnswerLimit = base::Seconds(20);

// What the library answers to a request. Its callback runs inside a wait for the request's
// future, or when the instance goes: after a wait that gave up, the callback frees it.
struct Answer {
  uint32_t status = 0;
  webgpu_library::Adapter adapter = nullptr;
  bool answered = false;
  bool abandoned = false;
};

// Records the library's answer into `answer`, or frees an abandoned one.
void Answered(Answer* answer, uint32_t status, webgpu_library::Adapter adapter);

// Blocks in the library, without polling, until the request behind `future` is answered; false
// when no answer came in time, in which case `answer` now belongs to its callback.
[[nodiscard]] bool Await(const webgpu_library::Procs* procs, webgpu_library::Instance instance,
                         webgpu_library::Future future, Answer* answer);

}  // namespace dawn

#endif  // PLATFORM_DAWN_WEBGPU_ANSWER_H_
