/*
 * Converts a struct of two optional handles to and from its wire form, where an absent handle is
 * an invalid one. Ownership moves out of the input on writing and into the output on reading.
 */
#ifndef PLATFORM_WEFT_TEST_MAYBE_HANDLES_TRAITS_H_
#define PLATFORM_WEFT_TEST_MAYBE_HANDLES_TRAITS_H_

#include <optional>
#include <utility>

#include "platform/weft/pending_remote.h"
#include "platform/weft/platform_handle.h"
#include "platform/weft/test/toy.weft-shared.h"

namespace toy {

// A program type whose getters hand over optional handles.
struct MaybeHandles {
  std::optional<weft::PlatformHandle> file;
  std::optional<weft::PendingRemote<toy::wire::ToyClient>> client;
};

}  // namespace toy

namespace weft {

template <>
struct StructTraits<toy::wire::MaybeHandlesDataView, toy::MaybeHandles> {
  // The reference is not const, so the handle can be moved out of `input`.
  static std::optional<PlatformHandle>& file(toy::MaybeHandles& input) { return input.file; }
  static std::optional<PendingRemote<toy::wire::ToyClient>>& client(toy::MaybeHandles& input) {
    return input.client;
  }
  static bool Read(toy::wire::MaybeHandlesDataView data, toy::MaybeHandles* output) {
    PlatformHandle file = data.TakeFile();
    // An invalid handle leaves the optional as it was, so `output` should start out empty.
    if (file.is_valid()) output->file = std::move(file);
    PendingRemote<toy::wire::ToyClient> client = data.TakeClient();
    if (client.is_valid()) output->client = std::move(client);
    return true;
  }
};

}  // namespace weft

#endif  // PLATFORM_WEFT_TEST_MAYBE_HANDLES_TRAITS_H_
