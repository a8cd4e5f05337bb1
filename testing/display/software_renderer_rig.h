#ifndef TESTING_DISPLAY_SOFTWARE_RENDERER_RIG_H_
#define TESTING_DISPLAY_SOFTWARE_RENDERER_RIG_H_

#include <functional>
#include <memory>

#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_software.h"
#include "loom/service/display/software/software_renderer.h"
#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_color.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/display/fake_software_output_surface.h"

namespace loom {

// A visible software renderer drawing into a real software output device, with the resource
// provider that feeds it and one client whose shared-memory resources it imports. The current
// thread needs a task environment.
class SoftwareRendererRig {
 public:
  explicit SoftwareRendererRig(const RendererSettings& settings = RendererSettings());
  SoftwareRendererRig(const SoftwareRendererRig&) = delete;
  SoftwareRendererRig& operator=(const SoftwareRendererRig&) = delete;
  ~SoftwareRendererRig();

  // Replaces the renderer by a new one that holds no pass backings.
  void NewRenderer();

  // Draws `passes` into a viewport of `viewport` and returns the device's pixels.
  SkBitmap Draw(AggregatedRenderPassList* passes, const gfx::Size& viewport);
  // Draws and swaps as a display does, without reading back.
  void DrawAndSwap(AggregatedRenderPassList* passes, const gfx::Size& viewport);

  // A resource of the client in shared memory of `size`, each pixel premultiplied in the
  // platform's order as `pixel` gives it.
  ResourceId ImportSoftwareResource(const gfx::Size& size,
                                    const std::function<SkPMColor(int x, int y)>& pixel);
  // The same, every pixel `color`.
  ResourceId ImportSolidResource(const gfx::Size& size, SkColor color);
  // Any resource of the client, as it sends it.
  ResourceId ImportResource(const TransferableResource& resource);

  // The renderer reads the settings whenever it needs them.
  RendererSettings& settings() { return settings_; }
  DebugRendererSettings& debug_settings() { return debug_settings_; }
  SoftwareRenderer& renderer() { return *renderer_; }
  FakeSoftwareOutputSurface& output() { return output_; }
  DisplayResourceProviderSoftware& resource_provider() { return resource_provider_; }
  FakeSharedBitmapManager& shared_bitmaps() { return shared_bitmaps_; }
  int child() const { return child_; }

 private:
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  FakeSoftwareOutputSurface output_;
  FakeSharedBitmapManager shared_bitmaps_;
  DisplayResourceProviderSoftware resource_provider_;
  OverlayProcessorStub overlay_processor_;
  std::unique_ptr<SoftwareRenderer> renderer_;
  int child_ = 0;
  uint32_t next_resource_id_ = 0;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_SOFTWARE_RENDERER_RIG_H_
