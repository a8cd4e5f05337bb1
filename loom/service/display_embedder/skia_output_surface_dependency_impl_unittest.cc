/*
 * Checks the dependency against a real GpuServiceImpl, with and without a compositor GPU thread.
 * The base fixture builds the service on the test's thread; its subclasses choose the thread
 * setup, the clock and the graphics back end. Tests get their dependency from MakeDependency, then
 * compare what it hands out with the service's own objects, or send tasks through it and look at
 * which thread ran them. Without a compositor GPU thread, posted work waits until the test runs
 * its task environment; with one, it runs concurrently, so the tests wait for it before they read
 * results.
 */
#include "loom/service/display_embedder/skia_output_surface_dependency_impl.h"

#include <atomic>
#include <memory>
#include <optional>

#include "gtest/gtest.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/gpu_task_scheduler_helper.h"
#include "platform/gpu/gpu_features.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/vulkan_test_support.h"

namespace loom {
namespace {

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;
// Differs from the null handle, which is what makes a dependency built with it count as onscreen.
constexpr gpu::SurfaceHandle kWindow = 0x1234;

// Counts the notices instead of keeping a flag, so that a test can tell a single loss from a
// repeated one.
class CountingDisplayContext : public gpu::DisplayContext {
 public:
  void MarkContextLost() override { ++lost; }
  int lost = 0;
};

// A GPU service set up on the test's thread, which is then its GPU main thread; with
// `compositor_gpu_thread`, the service also runs a compositor GPU thread.
class DependencyTest : public testing::Test {
 protected:
  explicit DependencyTest(bool compositor_gpu_thread,
                          base::test::TaskEnvironment::TimeSource time_source =
                              base::test::TaskEnvironment::TimeSource::DEFAULT,
                          const gpu::GpuPreferences& preferences = gpu::GpuPreferences())
      : task_environment_(time_source) {
    // The feature is set either way, so that the setup does not hang on its default, and before
    // the service is made, so that the service starts under it.
    if (compositor_gpu_thread)
      features_.InitAndEnableFeature(features::kEnableDrDc);
    else
      features_.InitAndDisableFeature(features::kEnableDrDc);
    // The thread has to be running before its task runner is handed to the service below.
    CHECK(io_thread_.Start());
    service_ = std::make_unique<GpuServiceImpl>(
        gpu::GPUInfo(),
        compositor_gpu_thread ? gpu::GpuWatchdogThread::Create(false, "GpuWatchdog") : nullptr,
        io_thread_.task_runner(), gpu::GpuFeatureInfo(), preferences, std::nullopt, std::nullopt,
        gfx::GpuExtraInfo(), GpuServiceImpl::ExitCallback());
    weft::PendingRemote<wire::GpuHost> host;
    // The receiving end is kept as a member and left unbound, so the pipe stays open for the
    // service while nothing here answers its messages.
    host_receiver_ = host.InitWithNewPipeAndPassReceiver();
    service_->InitializeWithHost(std::move(host), gpu::GpuProcessActivityFlags(), nullptr, nullptr,
                                 nullptr, nullptr);
  }

  ~DependencyTest() override {
    // The dependency holds a plain pointer to the service, so it goes first. The service then goes
    // while the IO thread and the task environment, which are destroyed as members after this
    // body, still exist.
    dependency_.reset();
    service_.reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      // Another context, or none, may be current once the service is gone, so the shared one is
      // made current again.
      EXPECT_TRUE(shared->MakeCurrent());
    }
  }

  // Keeps one dependency at a time: a second call destroys the one before it, and pointers
  // returned earlier must not be used after that. It has to be called on the test's thread, which
  // thereby becomes the client thread.
  SkiaOutputSurfaceDependencyImpl* MakeDependency(gpu::SurfaceHandle window) {
    dependency_ = std::make_unique<SkiaOutputSurfaceDependencyImpl>(service_.get(), window);
    return dependency_.get();
  }

  base::test::ScopedFeatureList features_;
  base::test::TaskEnvironment task_environment_;
  base::Thread io_thread_{"IO"};
  weft::PendingReceiver<wire::GpuHost> host_receiver_;
  std::unique_ptr<GpuServiceImpl> service_;
  std::unique_ptr<SkiaOutputSurfaceDependencyImpl> dependency_;
};

// The mocked clock moves only when a test advances it, so a delay can be checked to the
// microsecond without waiting.
class DependencyOnMainThreadTest : public DependencyTest {
 protected:
  DependencyOnMainThreadTest()
      : DependencyTest(false, base::test::TaskEnvironment::TimeSource::MOCK_TIME) {}
};

// Runs on the default time source, since the GPU work happens on a second thread in real time.
// Results written there may be read only after a wait.
class DependencyOnCompositorGpuThreadTest : public DependencyTest {
 protected:
  DependencyOnCompositorGpuThreadTest() : DependencyTest(true) {}

  // Dereferences the service's pointer, which is set here because the constructor enabled the
  // feature.
  base::Thread& gpu_thread() { return *service_->compositor_gpu_thread(); }

  // Runs `task` on the compositor GPU thread and waits for it.
  void RunOnGpuThread(base::OnceClosure task) {
    // RunOn reports whether the task finished. Because the call blocks until then, tasks may hold
    // pointers to the test's locals.
    ASSERT_TRUE(base::test::RunOn(gpu_thread().task_runner().get(), std::move(task)));
  }
};

// Changes only the context type and leaves the other preferences at their defaults.
gpu::GpuPreferences PreferencesForBackEnd(gpu::GrContextType type) {
  gpu::GpuPreferences preferences;
  preferences.gr_context_type = type;
  return preferences;
}

// The setup without a compositor GPU thread, with Vulkan requested in place of the default back
// end.
class VulkanDependencyOnMainThreadTest : public DependencyTest {
 protected:
  VulkanDependencyOnMainThreadTest()
      : DependencyTest(false, base::test::TaskEnvironment::TimeSource::DEFAULT,
                       PreferencesForBackEnd(gpu::GrContextType::kVulkan)) {}
};

// Requests Vulkan together with the compositor GPU thread, so that the service has two Vulkan
// providers to tell apart.
class VulkanDependencyOnCompositorGpuThreadTest : public DependencyTest {
 protected:
  VulkanDependencyOnCompositorGpuThreadTest()
      : DependencyTest(true, base::test::TaskEnvironment::TimeSource::DEFAULT,
                       PreferencesForBackEnd(gpu::GrContextType::kVulkan)) {}
};

TEST_F(VulkanDependencyOnMainThreadTest, HandsOutTheServicesVulkanContext) {
  // Without a Vulkan driver there is no provider to compare, so the test is skipped and does not
  // fail.
  if (!gpu::GetTestVulkanImplementation()) GTEST_SKIP() << gpu::kNoVulkanDriverMessage;
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  VulkanContextProvider* provider = dependency->GetVulkanContextProvider();
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider, service_->vulkan_context_provider());
  EXPECT_NE(provider->GetDeviceQueue()->GetVulkanDevice(), VK_NULL_HANDLE);
  // It draws with the Skia context the display's context state has.
  EXPECT_EQ(provider->GetGrContext(), dependency->GetSharedContextState()->gr_context());
  EXPECT_EQ(dependency->GetDawnContextProvider(), nullptr);
}

TEST_F(VulkanDependencyOnCompositorGpuThreadTest, TheThreadHasItsOwnQueueOnTheMainDevice) {
  if (!gpu::GetTestVulkanImplementation()) GTEST_SKIP() << gpu::kNoVulkanDriverMessage;
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  VulkanContextProvider* provider = dependency->GetVulkanContextProvider();
  ASSERT_NE(provider, nullptr);
  // The expected provider is the thread's and not the service's, which shows that the compositor
  // GPU thread is tried first.
  EXPECT_EQ(provider, service_->compositor_gpu_thread()->vulkan_context_provider());
  gpu::VulkanDeviceQueue* main_queue = service_->vulkan_context_provider()->GetDeviceQueue();
  // The two queue objects differ, yet they wrap the same device and the same Vulkan queue, as the
  // next two checks show.
  EXPECT_NE(provider->GetDeviceQueue(), main_queue);
  EXPECT_EQ(provider->GetDeviceQueue()->GetVulkanDevice(), main_queue->GetVulkanDevice());
  EXPECT_EQ(provider->GetDeviceQueue()->GetVulkanQueue(), main_queue->GetVulkanQueue());
  // The Skia context is compared on the compositor GPU thread, because the context state belongs
  // to that thread.
  ASSERT_TRUE(base::test::RunOn(
      service_->compositor_gpu_thread()->task_runner().get(),
      base::BindOnce(
          [](SkiaOutputSurfaceDependencyImpl* dependency, VulkanContextProvider* provider) {
            EXPECT_EQ(provider->GetGrContext(), dependency->GetSharedContextState()->gr_context());
          },
          dependency, provider)));
}

TEST_F(DependencyOnMainThreadTest, HandsOutTheServicesObjects) {
  // Makes sure that the service really has no compositor GPU thread; otherwise the checks below
  // would cover the other branch.
  ASSERT_EQ(service_->compositor_gpu_thread(), nullptr);
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  EXPECT_EQ(dependency->GetSharedImageManager(),
            service_->gpu_channel_manager()->shared_image_manager());
  // The dependency gets this manager through the channel manager, while the test asks the service
  // directly; both ways must end at the same object.
  EXPECT_EQ(dependency->GetSyncPointManager(), service_->sync_point_manager());
  EXPECT_EQ(dependency->GetMailboxManager(), service_->gpu_channel_manager()->mailbox_manager());
  // These getters return references, so the addresses are compared: an equal copy would not pass.
  EXPECT_EQ(&dependency->GetGpuPreferences(), &service_->gpu_preferences());
  EXPECT_EQ(&dependency->GetGpuFeatureInfo(), &service_->gpu_feature_info());
  EXPECT_EQ(&dependency->GetGpuDriverBugWorkarounds(), &service_->gpu_driver_bug_workarounds());
  EXPECT_EQ(dependency->GetGpuImageFactory(), service_->gpu_image_factory());
  base::scoped_refptr<gpu::SharedContextState> context_state = dependency->GetSharedContextState();
  ASSERT_TRUE(context_state);
  EXPECT_EQ(context_state, service_->GetContextState());
  EXPECT_FALSE(context_state->created_on_compositor_gpu_thread());
  EXPECT_EQ(dependency->GetGrShaderCache(), nullptr);
  // The default preferences request neither Vulkan nor Dawn, so both providers are null.
  EXPECT_EQ(dependency->GetVulkanContextProvider(), nullptr);
  EXPECT_EQ(dependency->GetDawnContextProvider(), nullptr);
  EXPECT_FALSE(dependency->NeedsSupportForExternalStencil());
}

TEST_F(DependencyOnMainThreadTest, WindowOrOffscreenSurfaces) {
  SkiaOutputSurfaceDependencyImpl* onscreen = MakeDependency(kWindow);
  EXPECT_FALSE(onscreen->IsOffscreen());
  EXPECT_EQ(onscreen->GetSurfaceHandle(), kWindow);
  base::scoped_refptr<gl::GLSurface> window_surface =
      onscreen->CreateGLSurface(nullptr, gl::GLSurfaceFormat());
  ASSERT_TRUE(window_surface);
  EXPECT_FALSE(window_surface->IsSurfaceless());
  EXPECT_FALSE(window_surface->GetSize().IsEmpty());

  // This replaces the onscreen dependency, so `onscreen` dangles from here on. The window surface
  // has its own reference and stays valid.
  SkiaOutputSurfaceDependencyImpl* offscreen = MakeDependency(gpu::kNullSurfaceHandle);
  EXPECT_TRUE(offscreen->IsOffscreen());
  EXPECT_EQ(offscreen->GetSurfaceHandle(), gpu::kNullSurfaceHandle);
  base::scoped_refptr<gl::GLSurface> surface =
      offscreen->CreateGLSurface(nullptr, gl::GLSurfaceFormat());
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->IsOffscreen());
  // The size is empty because CreateGLSurface passes an empty one for offscreen displays.
  EXPECT_TRUE(surface->GetSize().IsEmpty());
}

TEST_F(DependencyOnMainThreadTest, SequenceRunsOnTheMainThread) {
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  gpu::GpuTaskSchedulerHelper scheduler(dependency->CreateSequence());
  // A plain bool is enough, as the task runs on this same thread inside RunUntilIdle.
  bool on_main = false;
  scheduler.ScheduleGpuTask(base::BindOnce(
                                [](GpuServiceImpl* service, bool* on_main) {
                                  *on_main = service->main_runner()->BelongsToCurrentThread();
                                },
                                service_.get(), &on_main),
                            {});
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(on_main);
}

TEST_F(DependencyOnMainThreadTest, DelayedGpuTaskWaitsTwoMilliseconds) {
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  bool ran = false;
  dependency->ScheduleDelayedGPUTaskFromGPUThread(
      base::BindOnce([](bool* ran) { *ran = true; }, &ran));
  // One microsecond short of the 2000 the task has to wait; the next step of 1 reaches them
  // exactly.
  task_environment_.FastForwardBy(base::Microseconds(1999));
  EXPECT_FALSE(ran);
  task_environment_.FastForwardBy(base::Microseconds(1));
  EXPECT_TRUE(ran);
}

TEST_F(DependencyOnMainThreadTest, CachedSurfaceLivesUntilTheRunnerGoes) {
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(gpu::kNullSurfaceHandle);
  // The test's own reference is the only one at first, so HasOneRef tells below whether the cache
  // still holds another.
  base::scoped_refptr<gl::GLSurface> surface = gl::init::CreateOffscreenGLSurface(gfx::Size());
  ASSERT_TRUE(surface);
  // The optional lets the test destroy the runner at a chosen point, and destroying it is what
  // triggers the release.
  std::optional<base::ScopedClosureRunner> cache(dependency->CacheGLSurface(surface.get()));
  // The cache holds its reference from the start, before the GPU thread ran anything.
  EXPECT_FALSE(surface->HasOneRef());
  // Running the queued tasks changes nothing while the runner exists, which shows that the release
  // was not posted early.
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(surface->HasOneRef());
  cache.reset();
  // The reference is dropped on the GPU thread, not by the runner itself.
  EXPECT_FALSE(surface->HasOneRef());
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(surface->HasOneRef());
}

TEST_F(DependencyOnMainThreadTest, DisplayContextsAreLostWithTheService) {
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  CountingDisplayContext registered;
  CountingDisplayContext unregistered;
  dependency->RegisterDisplayContext(&registered);
  dependency->RegisterDisplayContext(&unregistered);
  // One of the two is taken out before the loss, so the counts of 1 and 0 show that unregistering
  // works and touches only the context it names.
  dependency->UnregisterDisplayContext(&unregistered);
  service_->LoseAllContexts();
  EXPECT_EQ(registered.lost, 1);
  EXPECT_EQ(unregistered.lost, 0);
  // `registered` is a local and ends before the fixture's service does, so the service must not be
  // left with a pointer to it.
  dependency->UnregisterDisplayContext(&registered);
}

TEST_F(DependencyOnCompositorGpuThreadTest, GpuWorkRunsOnTheCompositorGpuThread) {
  ASSERT_NE(service_->compositor_gpu_thread(), nullptr);
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);

  gpu::GpuTaskSchedulerHelper scheduler(dependency->CreateSequence());
  base::WaitableEvent sequence_ran;
  // Written on the GPU thread and read on this one, hence atomic.
  std::atomic<bool> on_gpu_thread{false};
  scheduler.ScheduleGpuTask(
      base::BindOnce(
          [](base::Thread* thread, std::atomic<bool>* on_gpu_thread, base::WaitableEvent* ran) {
            *on_gpu_thread = thread->task_runner()->BelongsToCurrentThread();
            // Signals last, after the result is stored, so that a successful wait guarantees a
            // written value.
            ran->Signal();
          },
          &gpu_thread(), &on_gpu_thread, &sequence_ran),
      {});
  ASSERT_TRUE(sequence_ran.TimedWait(kTimeout));
  EXPECT_TRUE(on_gpu_thread);

  // The context state is fetched on the thread it belongs to, and compared there with the one the
  // thread itself returns.
  RunOnGpuThread(base::BindOnce(
      [](SkiaOutputSurfaceDependencyImpl* dependency, CompositorGpuThread* thread) {
        base::scoped_refptr<gpu::SharedContextState> context_state =
            dependency->GetSharedContextState();
        ASSERT_TRUE(context_state);
        EXPECT_EQ(context_state, thread->GetSharedContextState());
      },
      dependency, service_->compositor_gpu_thread()));

  // Taken before the task is posted, so the time measured can only be longer than the delay, never
  // shorter.
  const base::TimeTicks posted = base::TimeTicks::Now();
  base::WaitableEvent delayed_ran;
  std::atomic<bool> delayed_on_gpu_thread{false};
  // Not atomic: it is written before the event is signalled and read after the wait, and the event
  // orders the two.
  base::TimeTicks ran_at;
  RunOnGpuThread(base::BindOnce(
      [](SkiaOutputSurfaceDependencyImpl* dependency, base::Thread* thread,
         std::atomic<bool>* on_gpu_thread, base::TimeTicks* ran_at, base::WaitableEvent* ran) {
        // Called from a task on the GPU thread, as the method's name asks. RunOnGpuThread returns
        // once this outer task is done; the inner one comes later and has the event to report it.
        dependency->ScheduleDelayedGPUTaskFromGPUThread(base::BindOnce(
            [](base::Thread* thread, std::atomic<bool>* on_gpu_thread, base::TimeTicks* ran_at,
               base::WaitableEvent* ran) {
              *ran_at = base::TimeTicks::Now();
              *on_gpu_thread = thread->task_runner()->BelongsToCurrentThread();
              ran->Signal();
            },
            thread, on_gpu_thread, ran_at, ran));
      },
      dependency, &gpu_thread(), &delayed_on_gpu_thread, &ran_at, &delayed_ran));
  ASSERT_TRUE(delayed_ran.TimedWait(kTimeout));
  EXPECT_TRUE(delayed_on_gpu_thread);
  // Only a lower bound is checked, because on a real clock the thread may run the task any time
  // after the delay.
  EXPECT_GE(ran_at - posted, base::Milliseconds(2));
}

TEST_F(DependencyOnCompositorGpuThreadTest, CachedSurfaceIsReleasedOnTheCompositorGpuThread) {
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  base::scoped_refptr<gl::GLSurface> surface = gl::init::CreateOffscreenGLSurface(gfx::Size());
  ASSERT_TRUE(surface);
  std::optional<base::ScopedClosureRunner> cache(dependency->CacheGLSurface(surface.get()));
  // Can be checked without waiting for the GPU thread, because CacheGLSurface takes its reference
  // on the calling thread.
  EXPECT_FALSE(surface->HasOneRef());
  // From here the release may run at any moment on the other thread, so the count is not checked
  // again until the wait below.
  cache.reset();
  // Once a task queued after the release has run on the GPU thread, the release has too.
  RunOnGpuThread(base::BindOnce([] {}));
  EXPECT_TRUE(surface->HasOneRef());
}

TEST_F(DependencyOnCompositorGpuThreadTest, ClientThreadTasksReturnToTheMakingThread) {
  SkiaOutputSurfaceDependencyImpl* dependency = MakeDependency(kWindow);
  // Needs no atomic: the inner task that writes it runs on the test's thread, the same one that
  // reads it.
  bool on_client_thread = false;
  RunOnGpuThread(base::BindOnce(
      [](SkiaOutputSurfaceDependencyImpl* dependency,
         base::scoped_refptr<base::SingleThreadTaskRunner> client, bool* on_client_thread) {
        // Posted from the GPU thread, so a dependency that used the caller's runner instead of the
        // one kept at construction would fail here.
        dependency->PostTaskToClientThread(base::BindOnce(
            [](base::scoped_refptr<base::SingleThreadTaskRunner> client, bool* on_client_thread) {
              *on_client_thread = client->BelongsToCurrentThread();
            },
            client, on_client_thread));
      },
      dependency, task_environment_.GetMainThreadTaskRunner(), &on_client_thread));
  // The task was posted before the GPU thread's task ended.
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(on_client_thread);
}

}  // namespace
}  // namespace loom
