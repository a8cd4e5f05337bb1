#ifndef PLATFORM_WEFT_MESSAGE_RECEIVER_H_
#define PLATFORM_WEFT_MESSAGE_RECEIVER_H_

#include <memory>

#include "platform/weft/message.h"

namespace weft {

// Takes messages: a stub, a validator, a reply forwarder, or the sending side of an endpoint.
// False refuses the message.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual bool Accept(Message* message) = 0;
};

// The reply path of one received request: sends the reply back.
class MessageReceiverWithStatus : public MessageReceiver {
 public:
  // Whether the reply can still reach the caller.
  virtual bool IsConnected() = 0;
};

// Takes requests that expect a reply together with what handles the reply.
class MessageReceiverWithResponder : public MessageReceiver {
 public:
  virtual bool AcceptWithResponder(Message* message,
                                   std::unique_ptr<MessageReceiver> responder) = 0;
};

// The stub side: requests that expect a reply come with the reply path.
class MessageReceiverWithResponderStatus : public MessageReceiver {
 public:
  virtual bool AcceptWithResponder(Message* message,
                                   std::unique_ptr<MessageReceiverWithStatus> responder) = 0;
};

// The response validator of an interface without replies.
class PassThroughFilter : public MessageReceiver {
 public:
  bool Accept(Message* message) override { return true; }
};

namespace internal {

// Sends a one-way request or a reply; the message is consumed.
inline void SendMessageW(MessageReceiver& receiver, Message& message) { receiver.Accept(&message); }
// Sends a request that expects a reply; `responder` handles the reply. A sync request returns
// once the reply has been handled or the call failed.
inline void SendMessageW(MessageReceiverWithResponder& receiver, Message& message,
                         std::unique_ptr<MessageReceiver> responder) {
  receiver.AcceptWithResponder(&message, std::move(responder));
}

}  // namespace internal

}  // namespace weft

#endif  // PLATFORM_WEFT_MESSAGE_RECEIVER_H_
