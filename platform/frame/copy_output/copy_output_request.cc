/*
 * Treats the one-shot callback as the record of whether a request is still open. SendResult,
 * TakeResultCallback and the destructor each move it out, so whichever comes first leaves the
 * others nothing to run. A result runner, when set, turns the answer into a posted task.
 */
#include "platform/frame/copy_output/copy_output_request.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check_op.h"
#include "platform/base/location.h"

namespace loom {

CopyOutputRequest::CopyOutputRequest(ResultFormat result_format,
                                     ResultDestination result_destination,
                                     CopyOutputRequestCallback result_callback)
    : result_format_(result_format),
      result_destination_(result_destination),
      result_callback_(std::move(result_callback)) {}

CopyOutputRequest::~CopyOutputRequest() {
  // False once the callback was run or taken. Otherwise the empty rect marks the failure, and
  // going through SendResult keeps the result runner in force here too.
  if (has_result_callback()) {
    SendResult(std::make_unique<CopyOutputResult>(result_format_, result_destination_, gfx::Rect(),
                                                  /*needs_lock_for_bitmap=*/false));
  }
}

bool CopyOutputRequest::SendsResultsInCurrentSequence() const {
  return !result_task_runner_ || result_task_runner_->RunsTasksInCurrentSequence();
}

void CopyOutputRequest::SetScaleRatio(const gfx::Vector2d& scale_from,
                                      const gfx::Vector2d& scale_to) {
  CHECK_GT(scale_from.x(), 0);
  CHECK_GT(scale_from.y(), 0);
  CHECK_GT(scale_to.x(), 0);
  CHECK_GT(scale_to.y(), 0);
  scale_from_ = scale_from;
  scale_to_ = scale_to;
}

void CopyOutputRequest::SendResult(std::unique_ptr<CopyOutputResult> result) {
  if (!has_result_callback()) return;
  if (result_task_runner_) {
    result_task_runner_->PostTask(FROM_HERE,
                                  base::BindOnce(std::move(result_callback_), std::move(result)));
  } else {
    // With no runner the callback runs inside this call; from the destructor, that means while the
    // request is being destroyed.
    std::move(result_callback_).Run(std::move(result));
  }
}

CopyOutputRequest::CopyOutputRequestCallback CopyOutputRequest::TakeResultCallback() {
  return std::move(result_callback_);
}

}  // namespace loom
