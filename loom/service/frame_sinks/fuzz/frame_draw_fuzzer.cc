// Reads a client's compositor frame from the bytes, as the frame sink's pipe would, submits it
// to a sink embedded by a software root sink, and draws the display once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "loom/public/cpp/compositing/compositor_frame_traits.h"
#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "loom/public/wire/compositor_frame.weft.h"
#include "loom/service/frame_sinks/compositor_frame_sink_impl.h"
#include "loom/service/frame_sinks/root_compositor_frame_sink_impl.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/weft/message.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"
#include "testing/frame_sinks/software_display_service.h"

namespace {

using loom::FrameSinkId;
using loom::LocalSurfaceId;
using loom::SurfaceId;

constexpr FrameSinkId kRootId(1, 1);
constexpr FrameSinkId kClientId(2, 1);
// Used for the display, the root's frame and the rectangle embedding the client, so the client's
// surface covers the whole display.
constexpr gfx::Size kDisplaySize(64, 64);

// The frame in the bytes when they validate and read, as a receiver would take it.
std::optional<loom::CompositorFrame> ReadFrame(const uint8_t* data, size_t size) {
  using Data = weft::internal::WireTraits<loom::wire::CompositorFrameDataView>::Data;
  weft::Message message = loom::fuzz::MessageFromInput(data, size);
  // The context is bounded by the payload's size and the number of handles, so validation can
  // reject anything that points outside them.
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                            message.handles().size(), &message);
  auto* payload = reinterpret_cast<Data*>(message.mutable_payload());
  loom::CompositorFrame frame;
  // The order matters: the null check guards Validate, and Deserialize follows offsets in the
  // payload, so it may run only once Validate has accepted them.
  if (!payload || !Data::Validate(payload, &context) ||
      !weft::internal::Deserialize<loom::wire::CompositorFrameDataView>(payload, &frame,
                                                                          &message)) {
    return std::nullopt;
  }
  return frame;
}

// A root sink whose browser ends are dropped, as a browser that sends nothing more would.
loom::wire::RootCompositorFrameSinkParams RootParams() {
  loom::wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = kRootId;
  params.gpu_compositing = false;
  // Only the receiving end goes into the params; this local end closes when the function returns.
  // The client pipes below work the other way round: the params keep the remote and the receiver
  // is dropped at once.
  weft::PendingAssociatedRemote<loom::wire::CompositorFrameSink> sink;
  params.compositor_frame_sink = sink.InitWithNewEndpointAndPassReceiver();
  std::ignore = params.compositor_frame_sink_client.InitWithNewPipeAndPassReceiver();
  weft::PendingAssociatedRemote<loom::wire::DisplayPrivate> display_private;
  params.display_private = display_private.InitWithNewEndpointAndPassReceiver();
  std::ignore = params.display_client.InitWithNewPipeAndPassReceiver();
  return params;
}

// Builds a fresh service for each frame, so no surface or sink carries over from one input to the
// next.
void SubmitAndDraw(loom::CompositorFrame frame, base::test::TaskEnvironment* environment) {
  auto service = std::make_unique<loom::SoftwareDisplayService>();
  loom::FrameSinkManagerImpl& manager = service->manager;
  // Both ids and their parent-child link are registered before either sink is created under them.
  manager.RegisterFrameSinkId(kRootId, /*report_activation=*/false);
  manager.RegisterFrameSinkId(kClientId, /*report_activation=*/false);
  manager.RegisterFrameSinkHierarchy(kRootId, kClientId);
  manager.CreateRootCompositorFrameSink(RootParams());
  loom::RootCompositorFrameSinkImpl* root = manager.GetRootFrameSinkForTesting(kRootId);
  weft::PendingRemote<loom::wire::CompositorFrameSinkClient> client_remote;
  std::ignore = client_remote.InitWithNewPipeAndPassReceiver();
  weft::PendingRemote<loom::wire::CompositorFrameSink> sink_remote;
  manager.CreateCompositorFrameSink(kClientId, std::nullopt,
                                    sink_remote.InitWithNewPipeAndPassReceiver(),
                                    std::move(client_remote));
  loom::CompositorFrameSinkImpl* sink = manager.GetFrameSinkImpl(kClientId);
  // Either lookup may give null, in which case nothing is submitted and only the teardown below
  // runs.
  if (root && sink) {
    root->Resize(kDisplaySize);
    root->SetDisplayVisible(true);
    // One id serves both the root's embedding and the client's submission. With two different
    // tokens the root would embed a surface that never gets a frame, and the input would not be
    // drawn.
    const LocalSurfaceId client_surface(1, 1, base::UnguessableToken::Create());
    root->SubmitCompositorFrame(
        LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
        loom::MakeEmbeddingFrame(kDisplaySize,
                                 {{SurfaceId(kClientId, client_surface), gfx::Rect(kDisplaySize)}}),
        std::nullopt, 0);
    sink->SubmitCompositorFrame(client_surface, std::move(frame), std::nullopt, 0);
    // Comes after both submissions, so the draw can reach the client's frame through the root's.
    root->ForceImmediateDrawAndSwapIfPossible();
  }
  // Runs the tasks posted so far while the service still exists; the second run, after the reset,
  // clears what the teardown itself posted, so it does not leak into the next input.
  environment->RunUntilIdle();
  service.reset();
  environment->RunUntilIdle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made on the first input and kept for the life of the process, since later inputs share it; it
  // is deliberately never deleted. Mock time keeps the wall clock from steering the tasks.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  std::optional<loom::CompositorFrame> frame = ReadFrame(data, size);
  // Bytes that fail to validate or read cost no service.
  if (frame) SubmitAndDraw(std::move(*frame), task_environment);
  task_environment->RunUntilIdle();
  return 0;
}
