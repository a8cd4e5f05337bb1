/*
 * Sends a copy request over the wire and routes its result back. The writer takes the callback out
 * of the request and puts it behind a new pipe, whose sending end travels with the request. The
 * reader rebuilds the request with a callback that sends the result through that pipe. Writing
 * thus uses up the request's callback, and optional fields that are absent stay absent on the
 * other side.
 */
#include "loom/public/cpp/compositing/copy_output_request_traits.h"

#include <utility>

#include "loom/public/cpp/compositing/copy_output_result_sender_impl.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/remote.h"
#include "platform/weft/self_owned_receiver.h"

namespace weft {
namespace {

using loom::CopyOutputResult;

// The answer of a received request: one message through the sender, then the pipe closes.
void SendResultThrough(PendingRemote<loom::wire::CopyOutputResultSender> sender,
                       loom::CopyOutputResultPtr result) {
  TRACE_EVENT0("loom", "loom::wire::CopyOutputResultSender::SendResult");
  // The sender is held unbound in the callback and is bound only here, on the sequence that
  // delivers the result.
  Remote<loom::wire::CopyOutputResultSender> remote(std::move(sender));
  remote->SendResult(std::move(result));
}

// Runs on the pool sequence, so that the receiver is bound there and not on the sequence that
// wrote the request; ownership of impl passes to the receiver.
void BindSender(std::unique_ptr<loom::CopyOutputResultSenderImpl> impl,
                PendingReceiver<loom::wire::CopyOutputResultSender> receiver) {
  MakeSelfOwnedReceiver(std::move(impl), std::move(receiver));
}

// Refuses a non-positive scale component, naming it in the failure text.
bool IsPositiveScale(const gfx::Vector2d& scale, const char* x_text, const char* y_text) {
  // Zero is refused as well as a negative value. x is tested first, so (0, -1) is reported with
  // x_text.
  if (scale.x() <= 0) {
    loom::SetDeserializationFailureReason(x_text);
    return false;
  }
  if (scale.y() <= 0) {
    loom::SetDeserializationFailureReason(y_text);
    return false;
  }
  return true;
}

}  // namespace

std::optional<base::UnguessableToken>
StructTraits<loom::wire::CopyOutputRequestDataView, loom::CopyOutputRequestPtr>::source(
    const Request& r) {
  if (!r->has_source()) return std::nullopt;
  return r->source();
}

std::optional<gfx::Rect>
StructTraits<loom::wire::CopyOutputRequestDataView, loom::CopyOutputRequestPtr>::area(
    const Request& r) {
  if (!r->has_area()) return std::nullopt;
  return r->area();
}

std::optional<gfx::Rect>
StructTraits<loom::wire::CopyOutputRequestDataView, loom::CopyOutputRequestPtr>::
    result_selection(const Request& r) {
  if (!r->has_result_selection()) return std::nullopt;
  return r->result_selection();
}

PendingRemote<loom::wire::CopyOutputResultSender>
StructTraits<loom::wire::CopyOutputRequestDataView, loom::CopyOutputRequestPtr>::result_sender(
    Request& r) {
  PendingRemote<loom::wire::CopyOutputResultSender> remote;
  PendingReceiver<loom::wire::CopyOutputResultSender> receiver =
      remote.InitWithNewPipeAndPassReceiver();
  // Built here and not in the posted task, because SequencedTaskRunnerHandle::Get() must name the
  // sequence that writes the request. The format and destination go along with the callback.
  auto impl = std::make_unique<loom::CopyOutputResultSenderImpl>(
      r->result_format(), r->result_destination(), r->TakeResultCallback(),
      base::SequencedTaskRunnerHandle::Get());
  base::scoped_refptr<base::SequencedTaskRunner> sender_runner =
      base::ThreadPool::CreateSequencedTaskRunner({base::MayBlock()});
  sender_runner->PostTask(FROM_HERE,
                          base::BindOnce(&BindSender, std::move(impl), std::move(receiver)));
  return remote;
}

bool StructTraits<loom::wire::CopyOutputRequestDataView, loom::CopyOutputRequestPtr>::Read(
    loom::wire::CopyOutputRequestDataView data, Request* output) {
  CopyOutputResult::Format format;
  CopyOutputResult::Destination destination;
  if (!data.ReadResultFormat(&format) || !data.ReadResultDestination(&destination)) return false;
  // The sender moves into the callback before the remaining fields are read; if one of them fails,
  // the new request is dropped and *output stays as it was.
  auto request = std::make_unique<loom::CopyOutputRequest>(
      format, destination, base::BindOnce(&SendResultThrough, data.TakeResultSender()));
  gfx::Vector2d scale_from;
  gfx::Vector2d scale_to;
  // A scale_from of (2, 0) stops here with "Invalid readback scale from y", before scale_to is
  // read.
  if (!data.ReadScaleFrom(&scale_from) ||
      !IsPositiveScale(scale_from, "Invalid readback scale from x",
                       "Invalid readback scale from y") ||
      !data.ReadScaleTo(&scale_to) ||
      !IsPositiveScale(scale_to, "Invalid readback scale to x", "Invalid readback scale to y")) {
    return false;
  }
  // Reached only when all four components are positive.
  request->SetScaleRatio(scale_from, scale_to);
  std::optional<base::UnguessableToken> source;
  std::optional<gfx::Rect> area;
  std::optional<gfx::Rect> result_selection;
  if (!data.ReadSource(&source) || !data.ReadArea(&area) ||
      !data.ReadResultSelection(&result_selection)) {
    return false;
  }
  // Left unset when absent: passing an empty rect instead would turn a missing area into one that
  // was set.
  if (source) request->set_source(*source);
  if (area) request->set_area(*area);
  if (result_selection) request->set_result_selection(*result_selection);
  *output = std::move(request);
  return true;
}

}  // namespace weft
