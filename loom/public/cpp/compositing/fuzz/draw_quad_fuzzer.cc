// Feeds bytes to the quad readers as the payload of a message holding one DrawQuad: the quad
// is built from its union's tag and read as the render-pass reader reads it, then its shared
// quad state when it carries one. Inputs are validated first and read only when they validate.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loom/public/cpp/compositing/draw_quad_traits.h"
#include "loom/public/wire/render_pass.weft.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/weft/message.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Data = loom::wire::internal::DrawQuad_Data;
  std::vector<uint8_t> bytes(weft::Message::kHeaderSize, 0);
  bytes[0] = weft::Message::kHeaderSize;
  bytes.insert(bytes.end(), data, data + size);
  weft::Message message = weft::Message::CreateFromBytes(bytes.data(), bytes.size(), {});
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                            message.handles().size(), &message);
  // An empty payload validates as a null struct.
  auto* quad_data = reinterpret_cast<Data*>(message.mutable_payload());
  if (!quad_data || !Data::Validate(quad_data, &context)) return 0;
  loom::wire::DrawQuadDataView view(quad_data, &message);
  loom::wire::DrawQuadStateDataView state(&quad_data->draw_quad_state, &message);
  auto pass = loom::CompositorRenderPass::Create();
  loom::DrawQuad* quad = loom::AllocateAndConstruct(state.tag(), pass->quad_list);
  if (!quad || !weft::StructTraits<loom::wire::DrawQuadDataView, loom::DrawQuad>::Read(view, quad))
    return 0;
  loom::SharedQuadState* sqs = pass->CreateAndAppendSharedQuadState();
  if (view.ReadSqs(sqs)) quad->shared_quad_state = sqs;
  return 0;
}
