#ifndef PLATFORM_WEFT_PROXY_TO_RESPONDER_H_
#define PLATFORM_WEFT_PROXY_TO_RESPONDER_H_

#include <cstdint>
#include <memory>

#include "platform/base/platform_export.h"
#include "platform/weft/message.h"
#include "platform/weft/message_receiver.h"

namespace weft::internal {

// What one received request needs for its reply: its request id, trace value and sync flag, and
// the reply path. Generated responders derive from it; a reply is sent at most once, and none
// when the responder is destroyed unused.
class LOOM_PLATFORM_EXPORT ProxyToResponder {
 public:
  ProxyToResponder(const Message& request, std::unique_ptr<MessageReceiverWithStatus> responder);
  ProxyToResponder(const ProxyToResponder&) = delete;
  ProxyToResponder& operator=(const ProxyToResponder&) = delete;
  // Leaves `other` without a reply path, so that it sends nothing.
  ProxyToResponder(ProxyToResponder&& other) noexcept;
  virtual ~ProxyToResponder();

 protected:
  // 2 for an asynchronous request, 6 for a sync one.
  uint32_t reply_flags() const;
  // Copies the request id (offset 24) and trace value (offset 20) into `reply`, sends it and
  // lets go of the reply path.
  void SendResponse(Message& reply);

 private:
  const uint64_t request_id_;
  const uint32_t trace_value_;
  const bool is_sync_;
  std::unique_ptr<MessageReceiverWithStatus> responder_;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_PROXY_TO_RESPONDER_H_
