/*
 * Gives a test the client's ends of the pipes to a frame sink, and frames to send through them.
 * Each bind call keeps one end here and returns the other for the caller to pass on. The large
 * frame is the ordinary one with extra quads added to its root pass.
 */
#include "testing/frame_sinks/test_frame_sink_client.h"

#include <utility>

#include "loom/service/frame_sinks/large_frame_reading.h"
#include "platform/base/bind.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {

TestFrameSinkClient::TestFrameSinkClient() = default;
TestFrameSinkClient::~TestFrameSinkClient() = default;

weft::PendingReceiver<wire::CompositorFrameSink> TestFrameSinkClient::BindSinkReceiver() {
  weft::PendingReceiver<wire::CompositorFrameSink> receiver = sink_.BindNewPipeAndPassReceiver();
  // The handler holds a bare pointer to disconnect_, so this object must stay alive for as long as
  // the handler can run.
  sink_.set_disconnect_with_reason_handler(base::BindOnce(
      [](std::optional<Disconnect>* disconnect, uint32_t reason, const std::string& description) {
        *disconnect = Disconnect{reason, description};
      },
      base::Unretained(&disconnect_)));
  return receiver;
}

weft::PendingRemote<wire::CompositorFrameSinkClient> TestFrameSinkClient::BindClientRemote() {
  return client_receiver_.BindNewPipeAndPassRemote();
}

CompositorFrame MakeTestFrame(const gfx::Size& size, uint32_t frame_token,
                              const std::vector<uint32_t>& resource_ids) {
  std::vector<TransferableResource> resources;
  for (uint32_t id : resource_ids) {
    // Only the id and size are set, and the ids are taken as given: duplicates in the list become
    // separate resources with the same id.
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(id);
    resource.size = size;
    resources.push_back(resource);
  }
  return CompositorFrameBuilder(size)
      .SetFrameToken(frame_token)
      .SetResources(std::move(resources))
      .Build();
}

CompositorFrame MakeLargeTestFrame(const gfx::Size& size, uint32_t frame_token,
                                   const std::vector<uint32_t>& resource_ids) {
  CompositorFrame frame = MakeTestFrame(size, frame_token, resource_ids);
  CompositorRenderPass* root = frame.render_pass_list.back().get();
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), gfx::Rect(size), gfx::Rect(size), gfx::MaskFilterInfo(),
                std::nullopt, false, 1.0f, SkBlendMode::kSrcOver, 0);
  // The quads all cover the same pixel, since their number matters and not their area. If the
  // threshold were 65536 bytes, the loop would add 1024 of them, which at over 64 bytes each pass
  // it on their own.
  const gfx::Rect rect(1, 1);
  // A quad takes more than 64 bytes on the wire.
  for (size_t i = 0; i < kLargeFrameMessageBytes / 64; ++i) {
    root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, SK_ColorRED,
                                                                false);
  }
  return frame;
}

}  // namespace loom
