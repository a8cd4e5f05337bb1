/*
 * Carries one copy result back to the requester by posting the stored callback to the requester's
 * task runner. Moving the callback into the posted task leaves the member null, and that null is
 * the only record that an answer has gone out. SendResult and the destructor both test it before
 * they post.
 */
#include "loom/public/cpp/compositing/copy_output_result_sender_impl.h"

#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/trace_event/trace_event.h"

namespace loom {

CopyOutputResultSenderImpl::CopyOutputResultSenderImpl(
    CopyOutputResult::Format result_format, CopyOutputResult::Destination result_destination,
    CopyOutputRequest::CopyOutputRequestCallback result_callback,
    base::scoped_refptr<base::SequencedTaskRunner> result_task_runner)
    : result_format_(result_format),
      result_destination_(result_destination),
      result_callback_(std::move(result_callback)),
      result_task_runner_(std::move(result_task_runner)) {}

CopyOutputResultSenderImpl::~CopyOutputResultSenderImpl() {
  if (result_callback_.is_null()) return;
  // Built from the stored format and destination, since no result arrived to take them from.
  auto empty = std::make_unique<CopyOutputResult>(result_format_, result_destination_,
                                                  gfx::Rect(), /*needs_lock_for_bitmap=*/false);
  result_task_runner_->PostTask(FROM_HERE,
                                base::BindOnce(std::move(result_callback_), std::move(empty)));
}

void CopyOutputResultSenderImpl::SendResult(CopyOutputResultPtr result) {
  TRACE_EVENT0("loom", "CopyOutputResultSenderImpl::SendResult");
  if (result_callback_.is_null()) return;
  result_task_runner_->PostTask(FROM_HERE,
                                base::BindOnce(std::move(result_callback_), std::move(result)));
}

}  // namespace loom
