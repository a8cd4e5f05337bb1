// Feeds bytes to the render-pass reader as the payload of a message, with two pipe ends as its
// handles for the copy requests. The pass reader reads every quad and shared quad state, so
// this reaches the quad readers through the way frames reach them. Inputs are validated first
// and read only when they validate, as messages are.

#include <cstddef>
#include <cstdint>

#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "loom/public/cpp/compositing/render_pass_traits.h"
#include "loom/public/wire/render_pass.weft.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copy requests bind their sender pipes on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  {
    weft::Message message = loom::fuzz::MessageFromInput(data, size);
    loom::fuzz::ValidateAndRead<loom::wire::CompositorRenderPassDataView,
                                loom::CompositorRenderPassPtr>(message);
  }
  task_environment->RunUntilIdle();
  return 0;
}
