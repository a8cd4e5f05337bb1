/*
 * Plays the browser's part for one root sink. MakeParams comes first: it connects the pipes and
 * puts the far ends in the params, which the caller hands on to have the sink created. Show then
 * sizes and reveals the display, and each Submit sends a frame whose drawn result is later added
 * to `copies`.
 */
#include "testing/frame_sinks/browser_root_sink.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {

wire::RootCompositorFrameSinkParams BrowserRootSink::MakeParams(const FrameSinkId& id,
                                                                bool gpu_compositing,
                                                                bool use_skia_renderer) {
  wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = id;
  params.gpu_compositing = gpu_compositing;
  params.renderer_settings.use_skia_renderer = use_skia_renderer;
  params.compositor_frame_sink = sink.BindNewPipeAndPassReceiver();
  params.compositor_frame_sink_client = client_receiver.BindNewPipeAndPassRemote();
  params.display_private = display_private.BindNewPipeAndPassReceiver();
  // Only the pending receiver is kept, so the display's calls to its client go unanswered until a
  // test binds it.
  display_client = params.display_client.InitWithNewPipeAndPassReceiver();
  return params;
}

void BrowserRootSink::Show(const gfx::Size& display_size) {
  // The size is sent before visibility, so the display already has one when it is shown.
  display_private->Resize(display_size);
  display_private->SetDisplayVisible(true);
}

void BrowserRootSink::Submit(CompositorFrame frame) {
  // Overwrites any token the frame carried, so tokens run 1, 2, 3 in order of submission.
  frame.metadata.frame_token = next_frame_token++;
  auto request = std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce(
          [](std::vector<SkBitmap>* copies, std::unique_ptr<CopyOutputResult> result) {
            // `copies` is reached through a bare pointer, so this struct must stay in place until
            // the outstanding results have arrived.
            copies->push_back(result->AsSkBitmap());
          },
          &copies));
  request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
  // The request goes on the last pass, the root, so the frame needs at least one pass.
  frame.render_pass_list.back()->copy_requests.push_back(std::move(request));
  // Every frame uses the same surface id, so a new one follows the last on one surface.
  sink->SubmitCompositorFrame(local_surface_id, std::move(frame), std::nullopt, 0);
}

void BrowserRootSink::SubmitColor(const gfx::Size& size, SkColor color) {
  CompositorFrame frame = CompositorFrameBuilder(size).Build();
  CompositorRenderPass* pass = frame.render_pass_list.back().get();
  const gfx::Rect rect(size);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, true, 1.0f,
                SkBlendMode::kSrcOver, 0);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color, false);
  Submit(std::move(frame));
}

}  // namespace loom
