/*
 * Keeps the values a reply must echo from its request, and sends that reply through a responder it
 * gives up on first use.
 */
#include "platform/weft/proxy_to_responder.h"

#include <utility>

namespace weft::internal {

ProxyToResponder::ProxyToResponder(const Message& request,
                                   std::unique_ptr<MessageReceiverWithStatus> responder)
    : request_id_(request.request_id()),
      trace_value_(request.trace_value()),
      is_sync_(request.has_flag(Message::kFlagIsSync)),
      responder_(std::move(responder)) {}

ProxyToResponder::ProxyToResponder(ProxyToResponder&& other) noexcept = default;

ProxyToResponder::~ProxyToResponder() = default;

uint32_t ProxyToResponder::reply_flags() const {
  return Message::kFlagIsResponse | (is_sync_ ? Message::kFlagIsSync : 0);
}

void ProxyToResponder::SendResponse(Message& reply) {
  if (!responder_) return;
  reply.set_request_id(request_id_);
  reply.set_trace_value(trace_value_);
  // Empties the member before Accept runs, so a repeated or nested SendResponse returns early; the
  // local then destroys the responder on return.
  std::unique_ptr<MessageReceiverWithStatus> responder = std::move(responder_);
  responder->Accept(&reply);
}

}  // namespace weft::internal
