#ifndef LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_REQUEST_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_REQUEST_TRAITS_H_

#include <memory>
#include <optional>

#include "loom/public/cpp/compositing/copy_output_result_traits.h"
#include "loom/public/wire/copy_output.weft-shared.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/vector2d.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/base/unguessable_token_traits.h"
#include "platform/weft/pending_remote.h"

namespace loom {

using CopyOutputRequestPtr = std::unique_ptr<CopyOutputRequest>;

}  // namespace loom

namespace weft {

// Writing takes the request's result callback away: it moves to a result sender on a pool
// sequence of its own, which runs it exactly once on the writing sequence. Reading binds the
// received sender into the new request's callback. A non-positive scale is refused with a
// failure text.
template <>
struct StructTraits<loom::wire::CopyOutputRequestDataView, loom::CopyOutputRequestPtr> {
  using Request = loom::CopyOutputRequestPtr;
  static loom::CopyOutputResult::Format result_format(const Request& r) {
    return r->result_format();
  }
  static loom::CopyOutputResult::Destination result_destination(const Request& r) {
    return r->result_destination();
  }
  static const gfx::Vector2d& scale_from(const Request& r) { return r->scale_from(); }
  static const gfx::Vector2d& scale_to(const Request& r) { return r->scale_to(); }
  static std::optional<base::UnguessableToken> source(const Request& r);
  static std::optional<gfx::Rect> area(const Request& r);
  static std::optional<gfx::Rect> result_selection(const Request& r);
  static PendingRemote<loom::wire::CopyOutputResultSender> result_sender(Request& r);
  static bool Read(loom::wire::CopyOutputRequestDataView data, Request* output);
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_REQUEST_TRAITS_H_
