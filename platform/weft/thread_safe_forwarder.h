#ifndef PLATFORM_WEFT_THREAD_SAFE_FORWARDER_H_
#define PLATFORM_WEFT_THREAD_SAFE_FORWARDER_H_

#include <memory>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/weft/interface_endpoint_client.h"
#include "platform/weft/message_receiver.h"

namespace weft::internal {

// Sends through an endpoint that lives on another sequence, from any thread: messages are
// posted to that sequence in the order they are given; replies run on the calling sequence;
// a sync request blocks the calling thread until its reply was handled or cannot come.
class LOOM_PLATFORM_EXPORT ThreadSafeForwarder : public MessageReceiverWithResponder {
 public:
  explicit ThreadSafeForwarder(base::scoped_refptr<base::SequencedTaskRunner> runner);
  ThreadSafeForwarder(const ThreadSafeForwarder&) = delete;
  ThreadSafeForwarder& operator=(const ThreadSafeForwarder&) = delete;
  ~ThreadSafeForwarder() override;

  // Runs `bind` on the endpoint's sequence; it calls SetEndpoint.
  void BindOnRunner(base::OnceCallback<void(ThreadSafeForwarder*)> bind);
  // On the endpoint's sequence: what to send through, and what keeps it alive (destroyed on
  // that sequence).
  template <typename Owner>
  void SetEndpoint(InterfaceEndpointClient* endpoint, std::unique_ptr<Owner> owner) {
    SetEndpointInternal(endpoint, std::shared_ptr<void>(std::move(owner)));
  }

  bool Accept(Message* message) override;
  bool AcceptWithResponder(Message* message, std::unique_ptr<MessageReceiver> responder) override;

 private:
  class Core;

  void SetEndpointInternal(InterfaceEndpointClient* endpoint, std::shared_ptr<void> owner);

  base::scoped_refptr<Core> core_;
};

}  // namespace weft::internal

#endif  // PLATFORM_WEFT_THREAD_SAFE_FORWARDER_H_
