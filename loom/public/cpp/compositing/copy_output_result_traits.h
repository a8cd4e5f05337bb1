#ifndef LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_RESULT_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_RESULT_TRAITS_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "loom/public/cpp/compositing/bitmap_in_shared_memory_traits.h"
#include "loom/public/wire/copy_output.weft-shared.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/wire/color_space_traits.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/gpu/wire/mailbox_traits.h"
#include "platform/weft/pending_remote.h"

namespace loom {

using CopyOutputResultPtr = std::unique_ptr<CopyOutputResult>;

}  // namespace loom

// Copy results. None of these readers leaves a failure text.
namespace weft {

// Only RGBA travels.
template <>
struct EnumTraits<loom::wire::CopyOutputResultFormat, loom::CopyOutputResult::Format> {
  static loom::wire::CopyOutputResultFormat ToWire(loom::CopyOutputResult::Format input) {
    return loom::wire::CopyOutputResultFormat::RGBA;
  }
  static bool FromWire(loom::wire::CopyOutputResultFormat input,
                       loom::CopyOutputResult::Format* output) {
    if (input != loom::wire::CopyOutputResultFormat::RGBA) return false;
    *output = loom::CopyOutputResult::Format::RGBA;
    return true;
  }
};

template <>
struct EnumTraits<loom::wire::CopyOutputResultDestination, loom::CopyOutputResult::Destination> {
  static loom::wire::CopyOutputResultDestination ToWire(
      loom::CopyOutputResult::Destination input) {
    return input == loom::CopyOutputResult::Destination::kNativeTextures
               ? loom::wire::CopyOutputResultDestination::kNativeTextures
               : loom::wire::CopyOutputResultDestination::kSystemMemory;
  }
  static bool FromWire(loom::wire::CopyOutputResultDestination input,
                       loom::CopyOutputResult::Destination* output);
};

// Writing hands a native-texture result's texture over to a releaser bound on this sequence.
// Reading gives an empty result for an empty rect (whatever else the result holds) and for an
// all-zero mailbox; a texture result's release callback sends Release through the releaser.
template <>
struct StructTraits<loom::wire::CopyOutputResultDataView, loom::CopyOutputResultPtr> {
  using Result = loom::CopyOutputResultPtr;
  static loom::CopyOutputResult::Format format(const Result& r) { return r->format(); }
  static loom::CopyOutputResult::Destination destination(const Result& r) {
    return r->destination();
  }
  static const gfx::Rect& rect(const Result& r) { return r->rect(); }
  // The pixels of a system-memory result that has them, locked until they are written.
  static std::optional<SkBitmap> bitmap(const Result& r);
  static std::optional<gpu::Mailbox> mailbox(const Result& r);
  static std::optional<gpu::SyncToken> sync_token(const Result& r);
  static std::optional<gfx::ColorSpace> color_space(const Result& r);
  // None for a system-memory result.
  static std::optional<PendingRemote<loom::wire::TextureReleaser>> releaser(Result& r);
  static bool Read(loom::wire::CopyOutputResultDataView data, Result* output);
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_RESULT_TRAITS_H_
