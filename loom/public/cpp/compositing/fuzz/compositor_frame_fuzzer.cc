// Feeds bytes to the frame reader, the reader every client reaches with any bytes, as the
// payload of a message with two pipe ends as its handles for the copy requests. Inputs are
// validated first and read only when they validate, as messages are.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loom/public/cpp/compositing/compositor_frame_traits.h"
#include "loom/public/wire/compositor_frame.weft.h"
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
  using Data = loom::wire::internal::CompositorFrame_Data;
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
    auto* frame_data = reinterpret_cast<Data*>(message.mutable_payload());
    if (frame_data && Data::Validate(frame_data, &context)) {
      loom::CompositorFrame frame;
      weft::internal::Deserialize<loom::wire::CompositorFrameDataView>(frame_data, &frame,
                                                                       &message);
    }
  }
  task_environment->RunUntilIdle();
  return 0;
}
