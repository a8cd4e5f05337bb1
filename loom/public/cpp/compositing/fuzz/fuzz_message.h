#ifndef LOOM_PUBLIC_CPP_COMPOSITING_FUZZ_FUZZ_MESSAGE_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_FUZZ_FUZZ_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/platform_handle.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"

namespace loom::fuzz {

// The fuzz input as a message's payload, with the two ends of a new pipe and a shared-memory
// region (index 2) as its handles, so that fields holding handles can be filled.
inline weft::Message MessageFromInput(const uint8_t* data, size_t size) {
  constexpr size_t kRegionSize = 4096;
  std::vector<uint8_t> bytes(weft::Message::kHeaderSize, 0);
  bytes[0] = weft::Message::kHeaderSize;
  bytes.insert(bytes.end(), data, data + size);
  std::vector<weft::ScopedHandle> handles;
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  handles.emplace_back(std::move(pipe.handle0));
  handles.emplace_back(std::move(pipe.handle1));
  handles.emplace_back(
      weft::PlatformHandle(base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(
                               base::UnsafeSharedMemoryRegion::Create(kRegionSize))
                               .PassPlatformHandle()
                               .release()));
  return weft::Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
}

// Reads the payload as `DataView`'s struct only when it validates, as a receiver would.
template <typename DataView, typename T>
void ValidateAndRead(weft::Message& message) {
  using Data = typename weft::internal::WireTraits<DataView>::Data;
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                            message.handles().size(), &message);
  auto* payload = reinterpret_cast<Data*>(message.mutable_payload());
  // An empty payload validates as a null struct, which has nothing to read.
  if (!payload || !Data::Validate(payload, &context)) return;
  T output{};
  weft::internal::Deserialize<DataView>(payload, &output, &message);
}

}  // namespace loom::fuzz

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_FUZZ_FUZZ_MESSAGE_H_
