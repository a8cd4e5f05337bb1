// Feeds bytes to the render-pass reader as the payload of a message, with two pipe ends as its
// handles for the copy requests. The pass reader reads every quad and shared quad state, so
// this reaches the quad readers through the way frames reach them. Inputs are validated first
// and read only when they validate, as messages are.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loom/public/cpp/compositing/render_pass_traits.h"
#include "loom/public/wire/render_pass.weft.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copy requests bind their sender pipes on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  using Data = loom::wire::internal::CompositorRenderPass_Data;
  std::vector<uint8_t> bytes(weft::Message::kHeaderSize, 0);
  bytes[0] = weft::Message::kHeaderSize;
  bytes.insert(bytes.end(), data, data + size);
  std::vector<weft::ScopedHandle> handles;
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  handles.emplace_back(std::move(pipe.handle0));
  handles.emplace_back(std::move(pipe.handle1));
  {
    weft::Message message =
        weft::Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
    weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                              message.handles().size(), &message);
    if (Data::Validate(message.mutable_payload(), &context)) {
      loom::CompositorRenderPassPtr pass;
      weft::internal::Deserialize<loom::wire::CompositorRenderPassDataView>(
          reinterpret_cast<Data*>(message.mutable_payload()), &pass, &message);
    }
  }
  task_environment->RunUntilIdle();
  return 0;
}
