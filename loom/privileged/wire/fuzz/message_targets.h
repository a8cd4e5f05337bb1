#ifndef LOOM_PRIVILEGED_WIRE_FUZZ_MESSAGE_TARGETS_H_
#define LOOM_PRIVILEGED_WIRE_FUZZ_MESSAGE_TARGETS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"
#include "platform/weft/scoped_handle.h"

namespace loom::fuzz {

// A message an interface fuzzer sends: its name and flags, and what reads it.
struct MessageTarget {
  uint32_t name;
  uint32_t flags;
  void (*dispatch)(weft::Message&);
};

// The first input byte picks one of `targets`; the rest is its message's payload, which carries
// what `handles` makes. The tasks the reading posted (received endpoints are closed on this
// sequence) run before the next input.
template <size_t N>
void DispatchInput(const MessageTarget (&targets)[N], std::vector<weft::ScopedHandle> (*handles)(),
                   const uint8_t* data, size_t size) {
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  if (size < 1) return;
  const MessageTarget& target = targets[data[0] % N];
  {
    weft::Message message =
        MessageFromInput(target.name, target.flags, data + 1, size - 1, handles());
    target.dispatch(message);
  }
  task_environment->RunUntilIdle();
}

}  // namespace loom::fuzz

#endif  // LOOM_PRIVILEGED_WIRE_FUZZ_MESSAGE_TARGETS_H_
