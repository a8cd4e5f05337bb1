/*
 * Drives a software renderer for tests and supplies it with resources. Construction builds the
 * renderer and then registers one client with the provider. Imports end in ImportResource, which
 * receives a resource from that client and looks up the local id that quads must use. Draw and
 * DrawAndSwap then render passes over those resources.
 */
#include "testing/display/software_renderer_rig.h"

#include <utility>

#include "loom/service/display/output/software_output_device.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/check.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/frame/resources/shared_bitmap.h"
#include "platform/gfx/display_color_spaces.h"

namespace loom {

SoftwareRendererRig::SoftwareRendererRig(const RendererSettings& settings)
    : settings_(settings),
      output_(std::make_unique<SoftwareOutputDevice>()),
      resource_provider_(&shared_bitmaps_) {
  NewRenderer();
  child_ = resource_provider_.CreateChild(base::DoNothing(), {});
}

SoftwareRendererRig::~SoftwareRendererRig() = default;

void SoftwareRendererRig::NewRenderer() {
  // The old renderer is destroyed before the new one is built, so that two never share the output
  // and the provider.
  renderer_.reset();
  renderer_ = std::make_unique<SoftwareRenderer>(&settings_, &debug_settings_, &output_,
                                                 &resource_provider_, &overlay_processor_);
  renderer_->Initialize();
  renderer_->SetVisible(true);
}

SkBitmap SoftwareRendererRig::Draw(AggregatedRenderPassList* passes, const gfx::Size& viewport) {
  renderer_->DecideRenderPassAllocationsForFrame(*passes);
  renderer_->DrawFrame(passes, 1.0f, viewport, gfx::DisplayColorSpaces(), {});
  return output_.ReadPixels();
}

void SoftwareRendererRig::DrawAndSwap(AggregatedRenderPassList* passes, const gfx::Size& viewport) {
  renderer_->DecideRenderPassAllocationsForFrame(*passes);
  renderer_->DrawFrame(passes, 1.0f, viewport, gfx::DisplayColorSpaces(), {});
  renderer_->SwapBuffers({});
}

ResourceId SoftwareRendererRig::ImportSoftwareResource(
    const gfx::Size& size, const std::function<SkPMColor(int x, int y)>& pixel) {
  // Four bytes a pixel and no row padding: a 4x3 resource takes 48 bytes, and pixel (1, 2) lands
  // at index 2 * 4 + 1 = 9.
  base::MappedReadOnlyRegion shm =
      base::ReadOnlySharedMemoryRegion::Create(static_cast<size_t>(size.GetArea()) * 4u);
  auto* pixels = static_cast<SkPMColor*>(shm.mapping.memory());
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) pixels[y * size.width() + x] = pixel(x, y);
  }
  const gpu::Mailbox mailbox = SharedBitmap::GenerateId();
  // Hands over a separate read-only mapping, because `shm` and its writable mapping end with this
  // method.
  CHECK(shared_bitmaps_.ChildAllocatedSharedBitmap(shm.region.Map(), mailbox));
  TransferableResource resource;
  // Counts from 1 in the same client's id space as ids passed straight to ImportResource, so a
  // test that uses both must keep them apart.
  resource.id = ResourceId::FromUnsafeValue(++next_resource_id_);
  resource.is_software = true;
  resource.size = size;
  resource.format = RGBA_8888;
  resource.mailbox_holder.mailbox = mailbox;
  return ImportResource(resource);
}

ResourceId SoftwareRendererRig::ImportSolidResource(const gfx::Size& size, SkColor color) {
  const SkPMColor premultiplied = SkPreMultiplyColor(color);
  return ImportSoftwareResource(size, [premultiplied](int, int) { return premultiplied; });
}

ResourceId SoftwareRendererRig::ImportResource(const TransferableResource& resource) {
  resource_provider_.ReceiveFromChild(child_, {resource});
  return resource_provider_.GetChildToParentMap(child_).at(resource.id);
}

}  // namespace loom
