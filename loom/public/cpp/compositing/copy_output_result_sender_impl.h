#ifndef LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_RESULT_SENDER_IMPL_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_RESULT_SENDER_IMPL_H_

#include "loom/public/wire/copy_output.weft.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/frame/copy_output/copy_output_request.h"

namespace loom {

// The receiving end of a written copy request's result pipe. It hands the first result to the
// request's callback on the requester's sequence; if the pipe closes first, it hands over an
// empty result instead, so the callback runs exactly once.
class CopyOutputResultSenderImpl : public wire::CopyOutputResultSender {
 public:
  CopyOutputResultSenderImpl(CopyOutputResult::Format result_format,
                             CopyOutputResult::Destination result_destination,
                             CopyOutputRequest::CopyOutputRequestCallback result_callback,
                             base::scoped_refptr<base::SequencedTaskRunner> result_task_runner);
  CopyOutputResultSenderImpl(const CopyOutputResultSenderImpl&) = delete;
  CopyOutputResultSenderImpl& operator=(const CopyOutputResultSenderImpl&) = delete;
  ~CopyOutputResultSenderImpl() override;

  // Later results are dropped.
  void SendResult(CopyOutputResultPtr result) override;

 private:
  const CopyOutputResult::Format result_format_;
  const CopyOutputResult::Destination result_destination_;
  CopyOutputRequest::CopyOutputRequestCallback result_callback_;
  base::scoped_refptr<base::SequencedTaskRunner> result_task_runner_;
};

}  // namespace loom

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_COPY_OUTPUT_RESULT_SENDER_IMPL_H_
