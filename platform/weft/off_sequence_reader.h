#ifndef PLATFORM_WEFT_OFF_SEQUENCE_READER_H_
#define PLATFORM_WEFT_OFF_SEQUENCE_READER_H_

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/weft/binding_state.h"
#include "platform/weft/message_receiver.h"

namespace weft {

// Validates and reads a receiver's large requests on another sequence, so that reading one does
// not hold up the bound sequence: the read makes the call, which the bound sequence then runs in
// the request's place. Used by one read at a time (the pipe waits while a request is read).
class OffSequenceReader {
 public:
  virtual ~OffSequenceReader() = default;

  virtual MessageReceiver& validator() = 0;
  // Reads a validated request into the call that `TakeCall` then hands back.
  virtual MessageReceiverWithResponderStatus& stub() = 0;
  virtual base::OnceClosure TakeCall() = 0;
};

// What a capture (below) derives from besides its interface: `Keep(&Interface::Method, args...)`
// in each method keeps the call on the real implementation. The bindings write the capture of an
// interface marked [Capturable]; a request whose read keeps no call is refused as a bad message.
template <typename Interface>
class CallKeeper {
 public:
  explicit CallKeeper(Interface* impl) : impl_(impl) {}

  base::OnceClosure TakeCall() { return std::move(call_); }

 protected:
  template <typename Method, typename... Args>
  void Keep(Method method, Args&&... args) {
    call_ = base::BindOnce(method, base::Unretained(impl_), std::forward<Args>(args)...);
  }

 private:
  Interface* const impl_;
  base::OnceClosure call_;
};

// The reader of `Interface` whose stub reads into `Capture`: an implementation of `Interface`,
// made with the real implementation, that keeps each call as a closure on it (`TakeCall()`)
// instead of making it.
template <typename Interface, typename Capture>
class CapturingReader final : public OffSequenceReader {
 public:
  explicit CapturingReader(Interface* impl) : capture_(impl), stub_(&capture_) {}

  MessageReceiver& validator() override { return validator_; }
  MessageReceiverWithResponderStatus& stub() override { return stub_; }
  base::OnceClosure TakeCall() override { return capture_.TakeCall(); }

 private:
  typename Interface::RequestValidator_ validator_;
  Capture capture_;
  internal::InterfaceStub<Interface> stub_;
};

}  // namespace weft

#endif  // PLATFORM_WEFT_OFF_SEQUENCE_READER_H_
