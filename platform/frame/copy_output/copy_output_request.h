#ifndef PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_REQUEST_H_
#define PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_REQUEST_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/blit_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/vector2d.h"

namespace loom {

// The requester's own I420 planes in memory, rows `*_stride` bytes apart.
struct I420PlanesDestination {
  uint8_t* y = nullptr;
  int y_stride = 0;
  uint8_t* u = nullptr;
  int u_stride = 0;
  uint8_t* v = nullptr;
  int v_stride = 0;
};

// A request for a copy of what a render pass draws. The requester hears back exactly once:
// through SendResult, or, if the request is destroyed unanswered, with an empty result of the
// requested format and destination. Passes and surfaces drop requests freely (on
// replacement, on destruction, when nothing draws them), and this is how the requester
// learns of it.
class LOOM_PLATFORM_EXPORT CopyOutputRequest {
 public:
  using ResultFormat = CopyOutputResult::Format;
  using ResultDestination = CopyOutputResult::Destination;
  using CopyOutputRequestCallback = base::OnceCallback<void(std::unique_ptr<CopyOutputResult>)>;

  CopyOutputRequest(ResultFormat result_format, ResultDestination result_destination,
                    CopyOutputRequestCallback result_callback);
  CopyOutputRequest(const CopyOutputRequest&) = delete;
  CopyOutputRequest& operator=(const CopyOutputRequest&) = delete;
  ~CopyOutputRequest();

  ResultFormat result_format() const { return result_format_; }
  ResultDestination result_destination() const { return result_destination_; }

  // The result callback runs as a task on this runner instead of inside SendResult.
  void set_result_task_runner(base::scoped_refptr<base::SequencedTaskRunner> task_runner) {
    result_task_runner_ = std::move(task_runner);
  }
  bool has_result_task_runner() const { return static_cast<bool>(result_task_runner_); }
  // Whether SendResult on this sequence runs the callback right away.
  bool SendsResultsInCurrentSequence() const;

  // The result is the copied area scaled by scale_to / scale_from on each axis. All four
  // values must be positive.
  void SetScaleRatio(const gfx::Vector2d& scale_from, const gfx::Vector2d& scale_to);
  const gfx::Vector2d& scale_from() const { return scale_from_; }
  const gfx::Vector2d& scale_to() const { return scale_to_; }
  bool is_scaled() const { return scale_from_ != scale_to_; }

  // Names who asks; a new request from the same source replaces an older one still waiting
  // on the same pass.
  void set_source(const base::UnguessableToken& source) { source_ = source; }
  bool has_source() const { return source_.has_value(); }
  const base::UnguessableToken& source() const { return *source_; }

  // The part of the pass to copy, in its own space; the whole pass otherwise.
  void set_area(const gfx::Rect& area) { area_ = area; }
  bool has_area() const { return area_.has_value(); }
  const gfx::Rect& area() const { return *area_; }

  // The part of the scaled result to return; all of it otherwise.
  void set_result_selection(const gfx::Rect& selection) { result_selection_ = selection; }
  bool has_result_selection() const { return result_selection_.has_value(); }
  const gfx::Rect& result_selection() const { return *result_selection_; }

  void set_blit_request(const BlitRequest& blit_request) { blit_request_ = blit_request; }
  bool has_blit_request() const { return blit_request_.has_value(); }
  const BlitRequest& blit_request() const { return *blit_request_; }

  // For an I420 result in memory: an output that can convert what it drew in place may write
  // the planes here and answer with a result whose WroteI420Destination() is true, which spares
  // the copy a result would hold. The planes must stay writable until the answer arrives.
  void set_i420_destination(const I420PlanesDestination& destination) {
    i420_destination_ = destination;
  }
  const std::optional<I420PlanesDestination>& i420_destination() const { return i420_destination_; }

  // Answers the request: runs the callback with `result` (as a task on the result runner
  // when there is one). Only the first answer counts; later ones are dropped.
  void SendResult(std::unique_ptr<CopyOutputResult> result);

  // Whether the request can still be answered.
  bool has_result_callback() const { return !result_callback_.is_null(); }
  // Moves the callback out, so that it is answered elsewhere; the request then answers
  // nothing, not even when destroyed.
  CopyOutputRequestCallback TakeResultCallback();

 private:
  const ResultFormat result_format_;
  const ResultDestination result_destination_;
  CopyOutputRequestCallback result_callback_;
  base::scoped_refptr<base::SequencedTaskRunner> result_task_runner_;
  gfx::Vector2d scale_from_{1, 1};
  gfx::Vector2d scale_to_{1, 1};
  std::optional<base::UnguessableToken> source_;
  std::optional<gfx::Rect> area_;
  std::optional<gfx::Rect> result_selection_;
  std::optional<BlitRequest> blit_request_;
  std::optional<I420PlanesDestination> i420_destination_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_COPY_OUTPUT_COPY_OUTPUT_REQUEST_H_
