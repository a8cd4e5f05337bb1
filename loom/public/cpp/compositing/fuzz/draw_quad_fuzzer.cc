// Feeds bytes to the quad readers as one DrawQuad: the payload of a message holding a list of
// one quad, the input, which is read as the render-pass reader reads its quad list (the quad
// and the shared quad state it carries). Inputs are validated first and read only when they
// validate.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "loom/public/cpp/compositing/draw_quad_traits.h"
#include "loom/public/wire/render_pass.weft.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/weft/container_validation.h"
#include "platform/weft/message.h"
#include "platform/weft/serialization.h"
#include "platform/weft/validation_context.h"

namespace {

using QuadList = weft::ArrayDataView<loom::wire::DrawQuadDataView>;

// The list's header (16 bytes, one element) and its element, a pointer 8 bytes on to the quad.
constexpr uint8_t kListOfOneQuad[] = {16, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};

constexpr weft::internal::ContainerValidateParams kQuadListParams{
    .expected_num_elements = 0,
    .element_is_nullable = false,
    .element_params = nullptr,
    .key_params = nullptr,
    .value_params = nullptr,
    .validate_enum = nullptr,
    .max_array_start = weft::internal::kMaxArrayStartInclusive};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(weft::Message::kHeaderSize, 0);
  bytes[0] = weft::Message::kHeaderSize;
  bytes.insert(bytes.end(), std::begin(kListOfOneQuad), std::end(kListOfOneQuad));
  bytes.insert(bytes.end(), data, data + size);
  weft::Message message = weft::Message::CreateFromBytes(bytes.data(), bytes.size(), {});
  weft::internal::ValidationContext context(message.payload(), message.payload_num_bytes(),
                                            message.handles().size(), &message);
  auto* list = reinterpret_cast<QuadList::Data*>(message.mutable_payload());
  if (!weft::internal::ValidateArray(list, &context, &kQuadListParams)) return 0;
  auto pass = loom::CompositorRenderPass::Create();
  (void)loom::ReadQuadList(QuadList(list, &message), *pass);
  return 0;
}
