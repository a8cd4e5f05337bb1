/*
 * Checks which output surface, software device or GPU dependency a provider hands back for each
 * mix of window, compositing mode and renderer setting, and what the browser hears when GPU output
 * fails. The first fixture works with providers built without GPU objects, and tells results apart
 * by dynamic type and by how often the display client was asked for an updater. The derived
 * fixture adds a GPU service and a task executor: its tests usually make a dependency with
 * CreateGpuDependency, then pass it to CreateOutputSurface. Settings go in with each call, so a
 * test changes `settings_` first.
 */
#include "loom/service/display_embedder/output_surface_provider_impl.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include "gtest/gtest.h"
#include "loom/service/display/output/software_output_device.h"
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"
#include "loom/service/display_embedder/layered_window_updater.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/software_output_device_win_direct.h"
#include "loom/service/display_embedder/software_output_device_win_proxy.h"
#include "loom/service/display_embedder/software_output_surface.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/gpu_features.h"
#include "platform/win/fake_window.h"
#include "testing/display/thread_skia_output_surface_dependency.h"
#include "testing/display_embedder/scripted_contexts_provider.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/fake_gpu_channel_manager_delegate.h"
#include "testing/gpu/test_gpu_thread.h"
#include "testing/privileged/counting_gpu_host.h"

namespace loom {
namespace {

// Drops whatever it is given and never runs the draw or disconnect closures, which is enough while
// the tests only create a proxy device and never paint through it.
class NullLayeredWindowUpdater : public LayeredWindowUpdater {
 public:
  void OnAllocatedSharedMemory(const gfx::Size&, base::UnsafeSharedMemoryRegion) override {}
  void Draw(base::OnceClosure) override {}
  void set_disconnect_handler(base::OnceClosure) override {}
};

// The count shows whether a device was built by way of the browser's updater, which the device's
// type alone does not prove.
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
  // Passes a null GPU dependency, so it fits software output and the GPU cases expected to give
  // nothing. The client and debug settings go in by address; as fixture members they outlive the
  // outputs a test body makes.
  std::unique_ptr<OutputSurface> Create(OutputSurfaceProviderImpl& provider, HWND window,
                                        bool gpu_compositing) {
    return provider.CreateOutputSurface(window, gpu_compositing, &display_client_, nullptr,
                                        settings_, &debug_settings_);
  }

  // The dynamic type of a software output surface's device; void for any other output.
  static const std::type_info& DeviceType(OutputSurface* output) {
    // A null output, another kind of output and a software surface without a device all end here,
    // since dynamic_cast of null is null. The void type matches no device type, so the caller's
    // comparison fails instead of a null being dereferenced.
    if (!dynamic_cast<SoftwareOutputSurface*>(output) || !output->software_device())
      return typeid(void);
    EXPECT_EQ(output->type(), OutputSurface::kSoftware);
    // Applied to a reference to a polymorphic object, typeid gives the dynamic type. The match is
    // exact: a window device derived from SoftwareOutputDevice would not compare equal to the
    // plain class.
    const SoftwareOutputDevice& device = *output->software_device();
    return typeid(device);
  }

  // Declared first, so it is built before the other members and destroyed after them.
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
    // The temporary output dies at the end of this statement, but the type_info it led to has
    // static lifetime.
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
  // The direct device added nothing to the count above, so this one updater belongs to the proxy.
  EXPECT_EQ(display_client_.updaters_created, 1);
}

TEST_F(OutputSurfaceProviderImplTest, GpuCompositingGetsNoOutputSurface) {
  // Twelve combinations: two device modes, two renderers and three windows, the null one included.
  // Without GPU objects the answer is null, not a quiet fall back to a software surface, and the
  // last check shows that no updater was requested on the way.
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

TEST_F(OutputSurfaceProviderImplTest, ProviderWithoutGpuObjectsGivesNoGpuDependency) {
  OutputSurfaceProviderImpl provider(/*plain_device=*/false);
  for (bool gpu_compositing : {true, false}) {
    EXPECT_EQ(provider.CreateGpuDependency(gpu_compositing, window_.hwnd(), settings_), nullptr);
  }
}

// A Skia display's GPU side whose context state can never be made.
class NoContextSkiaDependency : public ThreadSkiaOutputSurfaceDependency {
 public:
  using ThreadSkiaOutputSurfaceDependency::ThreadSkiaOutputSurfaceDependency;
  // Gives the Skia failure case its error at the source: no context state, hence no need for a
  // scripted context result.
  base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() override { return nullptr; }
};

// The GPU process's provider over a GPU service whose display work runs on its compositor GPU
// thread, and a task executor on a GPU thread of its own: neither is the test's thread, on which
// the provider blocks.
class GpuOutputSurfaceProviderImplTest : public OutputSurfaceProviderImplTest {
 protected:
  // Order matters here. The feature is enabled before the service is built, the IO thread is
  // started before its task runner is handed over, and the service is bound to its host before the
  // provider receives a pointer to it.
  GpuOutputSurfaceProviderImplTest() {
    features_.InitAndEnableFeature(features::kEnableDrDc);
    CHECK(io_thread_.Start());
    service_ = std::make_unique<GpuServiceImpl>(
        gpu::GPUInfo(), gpu::GpuWatchdogThread::Create(false, "GpuWatchdog"),
        io_thread_.task_runner(), gpu::GpuFeatureInfo(), gpu::GpuPreferences(), std::nullopt,
        std::nullopt, gfx::GpuExtraInfo(), GpuServiceImpl::ExitCallback());
    service_->InitializeWithHost(host_.BindNewPipe(), gpu::GpuProcessActivityFlags(), nullptr,
                                 nullptr, nullptr, nullptr);
    provider_ = std::make_unique<ScriptedContextsProvider>(service_.get(), gpu_.executor(),
                                                           &delegate_);
  }

  // The provider holds a raw pointer to the service, so it goes first. Left to member order, the
  // service would outlive `delegate_` and `gpu_`; reset here, it is gone before them and before
  // the shared context is made current again.
  ~GpuOutputSurfaceProviderImplTest() override {
    provider_.reset();
    service_.reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      EXPECT_TRUE(shared->MakeCurrent());
    }
  }

  // The requests to give up GPU compositing the browser has heard of so far.
  int DisablesHeard() {
    // The marker travels to the host through the same service as the requests do, so counting what
    // came before it needs no waiting or sleeping. A new number each time ("marker 1", "marker 2")
    // keeps an earlier call's marker from being matched. The count is a running total, not the
    // number since the last call.
    const std::string marker = "marker " + std::to_string(++markers_);
    service_->StoreShaderToDisk(0, marker, "");
    return host_.DisablesBefore(marker);
  }

  std::unique_ptr<OutputSurface> CreateGpuOutput(HWND window,
                                                 DisplayCompositorMemoryAndTaskController* dependency) {
    return provider_->CreateOutputSurface(window, true, &display_client_, dependency, settings_,
                                          &debug_settings_);
  }

  // Declared ahead of the service, so the feature override is still in place while the service is
  // destroyed.
  base::test::ScopedFeatureList features_;
  base::Thread io_thread_{"IO"};
  CountingGpuHost host_;
  std::unique_ptr<GpuServiceImpl> service_;
  TestGpuThread gpu_;
  gpu::FakeGpuChannelManagerDelegate delegate_;
  std::unique_ptr<ScriptedContextsProvider> provider_;
  int markers_ = 0;
};

TEST_F(GpuOutputSurfaceProviderImplTest, GpuDependencyFollowsTheRenderer) {
  ASSERT_NE(service_->compositor_gpu_thread(), nullptr);
  // Software compositing needs no dependency, even from a provider that has GPU objects.
  EXPECT_EQ(provider_->CreateGpuDependency(false, window_.hwnd(), settings_), nullptr);

  settings_.use_skia_renderer = true;
  // The Skia dependency has the same parts with a window and without one. Its shared image
  // interface is what sets it apart from the GL dependency below, which has only the controller.
  for (HWND window : {window_.hwnd(), HWND()}) {
    std::unique_ptr<DisplayCompositorMemoryAndTaskController> skia =
        provider_->CreateGpuDependency(true, window, settings_);
    ASSERT_TRUE(skia);
    EXPECT_TRUE(skia->controller_on_gpu());
    EXPECT_TRUE(skia->shared_image_interface());
  }

  settings_.use_skia_renderer = false;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> gl =
      provider_->CreateGpuDependency(true, window_.hwnd(), settings_);
  ASSERT_TRUE(gl);
  EXPECT_TRUE(gl->controller_on_gpu());
  EXPECT_FALSE(gl->shared_image_interface());
}

TEST_F(GpuOutputSurfaceProviderImplTest, GLOutputForAnOffscreenDisplay) {
  settings_.use_skia_renderer = false;
  // Declared before the output, which is given a raw pointer to it, so the output is destroyed
  // first.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency =
      provider_->CreateGpuDependency(true, HWND(), settings_);
  std::unique_ptr<OutputSurface> output = provider_->CreateOutputSurface(
      HWND(), true, &display_client_, dependency.get(), settings_, &debug_settings_);
  EXPECT_TRUE(dynamic_cast<GLOutputSurfaceOffscreen*>(output.get()));
}

TEST_F(GpuOutputSurfaceProviderImplTest, SkiaOutputForAnOffscreenDisplay) {
  settings_.use_skia_renderer = true;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency =
      provider_->CreateGpuDependency(true, HWND(), settings_);
  std::unique_ptr<OutputSurface> output = CreateGpuOutput(HWND(), dependency.get());
  EXPECT_TRUE(dynamic_cast<SkiaOutputSurfaceImpl*>(output.get()));
  // The count is taken after the output has been let go, not just after it was made; a working
  // output must not cost the browser its GPU compositing.
  output.reset();
  EXPECT_EQ(DisablesHeard(), 0);
}

// Whatever the failure, the compositor thread gets an answer after a few contexts at most, and
// the browser is told once to give up GPU compositing.
TEST_F(GpuOutputSurfaceProviderImplTest, FailedGpuOutputTurnsGpuCompositingOffOnce) {
  // `max_contexts` is the most contexts one attempt may make. `result` is read only for the GL
  // rows, so its value in the Skia row has no effect.
  struct Case {
    const char* name;
    bool skia;
    gpu::ContextResult result;
    int max_contexts;
  };
  const Case cases[] = {
      {"skia without a context", true, gpu::ContextResult::kSuccess, 0},
      {"gl always transient", false, gpu::ContextResult::kTransientFailure, 5},
      {"gl fatal", false, gpu::ContextResult::kFatalFailure, 1},
      {"gl surface", false, gpu::ContextResult::kSurfaceFailure, 1},
  };
  // The host and service are shared by all the rows, so the expected number of requests grows by
  // one per row.
  int disables = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.use_skia_renderer = c.skia;
    std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency;
    if (c.skia) {
      dependency = std::make_unique<DisplayCompositorMemoryAndTaskController>(
          std::make_unique<NoContextSkiaDependency>(&gpu_));
    } else {
      dependency = provider_->CreateGpuDependency(true, HWND(), settings_);
      // The failure stays set until the next row overwrites it.
      provider_->set_failure(c.result);
    }
    const int contexts_before = provider_->contexts_made();
    EXPECT_EQ(CreateGpuOutput(HWND(), dependency.get()), nullptr);
    // The counter runs on across rows, hence the difference. With a maximum of 5 the attempt must
    // make between min(5, 1) = 1 and 5 contexts; with 1, exactly one; with 0, none at all.
    EXPECT_GE(provider_->contexts_made() - contexts_before, std::min(c.max_contexts, 1));
    EXPECT_LE(provider_->contexts_made() - contexts_before, c.max_contexts);
    // Fails both when no request was sent and when one failure sent two: the first row would then
    // read 0 or 2 where 1 is expected.
    EXPECT_EQ(DisablesHeard(), ++disables);
  }
}

TEST_F(GpuOutputSurfaceProviderImplTest, ExitingProcessMakesNoContext) {
  settings_.use_skia_renderer = false;
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency =
      provider_->CreateGpuDependency(true, HWND(), settings_);
  // Set only after the dependency exists, so the null below comes from making the output and not
  // from a missing dependency.
  delegate_.set_exiting(true);
  EXPECT_EQ(provider_->CreateOutputSurface(HWND(), true, &display_client_, dependency.get(),
                                           settings_, &debug_settings_),
            nullptr);
}

}  // namespace
}  // namespace loom
