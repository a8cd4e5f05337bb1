#include "loom/service/display_embedder/output_surface_provider_impl.h"

#include <memory>
#include <typeinfo>

#include "gtest/gtest.h"
#include "loom/service/display/software_output_device.h"
#include "loom/service/display_embedder/layered_window_updater.h"
#include "loom/service/display_embedder/software_output_device_win_direct.h"
#include "loom/service/display_embedder/software_output_device_win_proxy.h"
#include "loom/service/display_embedder/software_output_surface.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/win/fake_window.h"

namespace loom {
namespace {

class NullLayeredWindowUpdater : public LayeredWindowUpdater {
 public:
  void OnAllocatedSharedMemory(const gfx::Size&, base::UnsafeSharedMemoryRegion) override {}
  void Draw(base::OnceClosure) override {}
  void set_disconnect_handler(base::OnceClosure) override {}
};

class CountingDisplayClient : public LayeredWindowDisplayClient {
 public:
  std::unique_ptr<LayeredWindowUpdater> CreateLayeredWindowUpdater() override {
    ++updaters_created;
    return std::make_unique<NullLayeredWindowUpdater>();
  }
  int updaters_created = 0;
};

class OutputSurfaceProviderImplTest : public testing::Test {
 protected:
  std::unique_ptr<OutputSurface> Create(OutputSurfaceProviderImpl& provider, HWND window,
                                        bool gpu_compositing) {
    return provider.CreateOutputSurface(window, gpu_compositing, &display_client_, nullptr,
                                        settings_, &debug_settings_);
  }

  // The dynamic type of a software output surface's device; void for any other output.
  static const std::type_info& DeviceType(OutputSurface* output) {
    if (!dynamic_cast<SoftwareOutputSurface*>(output) || !output->software_device())
      return typeid(void);
    EXPECT_EQ(output->type(), OutputSurface::kSoftware);
    const SoftwareOutputDevice& device = *output->software_device();
    return typeid(device);
  }

  base::test::TaskEnvironment task_environment_;
  CountingDisplayClient display_client_;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  FakeWindow window_{40, 30};
  FakeWindow layered_window_{40, 30, /*layered=*/true};
};

TEST_F(OutputSurfaceProviderImplTest, PlainDeviceDrawsIntoMemoryWhateverTheWindow) {
  OutputSurfaceProviderImpl provider(/*plain_device=*/true);
  for (HWND window : {window_.hwnd(), layered_window_.hwnd(), HWND()}) {
    EXPECT_EQ(DeviceType(Create(provider, window, false).get()), typeid(SoftwareOutputDevice));
  }
  EXPECT_EQ(display_client_.updaters_created, 0);
}

TEST_F(OutputSurfaceProviderImplTest, WindowDevicesFollowTheWindow) {
  OutputSurfaceProviderImpl provider(/*plain_device=*/false);
  std::unique_ptr<OutputSurface> direct = Create(provider, window_.hwnd(), false);
  EXPECT_EQ(DeviceType(direct.get()), typeid(SoftwareOutputDeviceWinDirect));
  EXPECT_EQ(display_client_.updaters_created, 0);

  // A layered window is drawn by the browser through an updater the display client makes.
  std::unique_ptr<OutputSurface> proxy = Create(provider, layered_window_.hwnd(), false);
  EXPECT_EQ(DeviceType(proxy.get()), typeid(SoftwareOutputDeviceWinProxy));
  EXPECT_EQ(display_client_.updaters_created, 1);
}

TEST_F(OutputSurfaceProviderImplTest, GpuCompositingGetsNoOutputSurface) {
  for (bool plain_device : {true, false}) {
    OutputSurfaceProviderImpl provider(plain_device);
    for (bool use_skia_renderer : {true, false}) {
      settings_.use_skia_renderer = use_skia_renderer;
      for (HWND window : {window_.hwnd(), layered_window_.hwnd(), HWND()})
        EXPECT_EQ(Create(provider, window, true), nullptr);
    }
  }
  EXPECT_EQ(display_client_.updaters_created, 0);
}

}  // namespace
}  // namespace loom
