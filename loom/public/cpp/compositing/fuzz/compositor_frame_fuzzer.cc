// Feeds bytes to the frame reader, the reader every client reaches with any bytes, as the
// payload of a message with two pipe ends as its handles for the copy requests. Inputs are
// validated first and read only when they validate, as messages are.

#include <cstddef>
#include <cstdint>

#include "loom/public/cpp/compositing/compositor_frame_traits.h"
#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "loom/public/wire/compositor_frame.weft.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copy requests bind their sender pipes on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  {
    weft::Message message = loom::fuzz::MessageFromInput(data, size);
    loom::fuzz::ValidateAndRead<loom::wire::CompositorFrameDataView, loom::CompositorFrame>(
        message);
  }
  task_environment->RunUntilIdle();
  return 0;
}
