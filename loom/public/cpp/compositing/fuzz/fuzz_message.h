#ifndef LOOM_PUBLIC_CPP_COMPOSITING_FUZZ_FUZZ_MESSAGE_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_FUZZ_FUZZ_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The fuzz input as the payload of message `name` with `flags`, carrying `handles`.
inline weft::Message MessageFromInput(uint32_t name, uint32_t flags, const uint8_t* data,
                                      size_t size, std::vector<weft::ScopedHandle> handles) {
  std::vector<uint8_t> bytes(weft::Message::kHeaderSize, 0);
  bytes[0] = weft::Message::kHeaderSize;
  std::memcpy(&bytes[weft::Message::kNameOffset], &name, sizeof(name));
  std::memcpy(&bytes[weft::Message::kFlagsOffset], &flags, sizeof(flags));
  bytes.insert(bytes.end(), data, data + size);
  return weft::Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
}

// Appends both ends of `pipes` new pipes to `handles`.
inline void AddPipeEnds(int pipes, std::vector<weft::ScopedHandle>& handles) {
  for (int i = 0; i < pipes; ++i) {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    handles.emplace_back(std::move(pipe.handle0));
    handles.emplace_back(std::move(pipe.handle1));
  }
}

// A new unsafe shared-memory region of `size` bytes, as a handle.
inline weft::ScopedHandle UnsafeRegionHandle(size_t size) {
  return weft::ScopedHandle(
      weft::PlatformHandle(base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(
                               base::UnsafeSharedMemoryRegion::Create(size))
                               .PassPlatformHandle()
                               .release()));
}

// The fuzz input as a message's payload, with the two ends of a new pipe and a shared-memory
// region (index 2) as its handles, so that fields holding handles can be filled.
inline weft::Message MessageFromInput(const uint8_t* data, size_t size) {
  constexpr size_t kRegionSize = 4096;
  std::vector<weft::ScopedHandle> handles;
  AddPipeEnds(1, handles);
  handles.push_back(UnsafeRegionHandle(kRegionSize));
  return MessageFromInput(0, 0, data, size, std::move(handles));
}

// Hands `message` to a new `Impl` through `Interface`'s stub only when it validates as a
// request, as a receiver would.
template <typename Interface, typename Impl>
void DispatchRequest(weft::Message& message) {
  typename Interface::RequestValidator_ validator;
  if (!validator.Accept(&message)) return;
  Impl impl;
  if (message.has_flag(weft::Message::kFlagExpectsResponse))
    Interface::StubDispatch_::AcceptWithResponder(&impl, &message, nullptr);
  else
    Interface::StubDispatch_::Accept(&impl, &message);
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
