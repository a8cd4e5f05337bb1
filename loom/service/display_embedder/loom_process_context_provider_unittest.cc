/*
 * Runs LoomProcessContextProvider on a test GPU thread and checks how it starts, draws, fails,
 * loses its context and goes away. The fixture builds providers with the stock command buffer,
 * while ScriptedProvider slips in a ScriptedCommandBuffer that breaks the start at a chosen step.
 * Loss is provoked by simulating a graphics reset on the GL client and seen through
 * CountingObserver. Outcomes are read from the provider's getters, its memory dump registration
 * and one histogram, which gets a sample for a failed start or a loss.
 */
#include "loom/service/display_embedder/loom_process_context_provider.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/trace_event/memory_dump_manager.h"
#include "platform/frame/context/context_lost_reason.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/skia/gr_direct_context.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

constexpr char kHistogram[] = "GPU.ContextLost.DisplayCompositor";
constexpr char kDumpProviderName[] = "LoomProcessContextProvider";

// A command buffer whose start fails as scripted: at Initialize with a result, or by refusing
// memory from the `refuse_from`th request on.
class ScriptedCommandBuffer : public gpu::InProcessCommandBuffer {
 public:
  ScriptedCommandBuffer(gpu::CommandBufferTaskExecutor* executor, std::string url,
                        std::optional<gpu::ContextResult> initialize_result, int refuse_from)
      : InProcessCommandBuffer(executor, std::move(url)),
        initialize_result_(initialize_result),
        refuse_from_(refuse_from) {}

  gpu::ContextResult Initialize(
      base::scoped_refptr<gl::GLSurface> surface, bool is_offscreen, gpu::SurfaceHandle window,
      const gpu::ContextCreationAttribs& attribs, gpu::GpuMemoryBufferManager* buffers,
      gpu::ImageFactory* image_factory, gpu::GpuChannelManagerDelegate* delegate,
      base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
      gpu::SingleTaskSequence* task_sequence,
      gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* gpu_dependency,
      gpu::raster::GrShaderCache* cache, gpu::GpuProcessActivityFlags* flags) override {
    // With a scripted result the base class is never initialized and the value goes straight back
    // to the caller; without one the real start runs, so that a later step can be made to fail.
    if (initialize_result_) return *initialize_result_;
    return InProcessCommandBuffer::Initialize(surface, is_offscreen, window, attribs, buffers,
                                              image_factory, delegate, task_runner, task_sequence,
                                              gpu_dependency, cache, flags);
  }

  uint8_t* CreateTransferBuffer(uint32_t size, int32_t* id) override {
    // The count is compared before it is raised, so refuse_from_ is the number of requests let
    // through: 0 refuses the very first, 1 grants the first and refuses the second and each one
    // after it.
    if (requests_++ >= refuse_from_) {
      *id = -1;
      return nullptr;
    }
    return InProcessCommandBuffer::CreateTransferBuffer(size, id);
  }

 private:
  const std::optional<gpu::ContextResult> initialize_result_;
  const int refuse_from_;
  int requests_ = 0;
};

class ScriptedProvider : public LoomProcessContextProvider {
 public:
  // The result and the count are bound into the callback here; the executor and the URL arrive
  // when it runs. A BindOnce callback can run a single time, so a provider gets one scripted
  // buffer, whose request count starts at 0.
  ScriptedProvider(TestGpuThread* gpu, DisplayCompositorMemoryAndTaskController* dependency,
                   std::optional<gpu::ContextResult> initialize_result, int refuse_from)
      : LoomProcessContextProvider(
            gpu->executor(), nullptr, nullptr, nullptr, nullptr, dependency, RendererSettings(),
            base::BindOnce(
                [](std::optional<gpu::ContextResult> result, int refuse_from,
                   gpu::CommandBufferTaskExecutor* executor,
                   std::string url) -> std::unique_ptr<gpu::InProcessCommandBuffer> {
                  return std::make_unique<ScriptedCommandBuffer>(executor, std::move(url), result,
                                                                 refuse_from);
                },
                initialize_result, refuse_from)) {}

 private:
  ~ScriptedProvider() override = default;
};

class CountingObserver : public ContextLostObserver {
 public:
  void OnContextLost() override {
    ++losses;
    // Releasing inside the callback may destroy the provider that is still in the middle of
    // notifying. It does nothing in a test that leaves the field null.
    provider_to_drop = nullptr;
  }

  int losses = 0;
  base::scoped_refptr<ContextProvider> provider_to_drop;
};

class LoomProcessContextProviderTest : public testing::Test {
 protected:
  void TearDown() override {
    // The dependency goes while the GPU thread and the task environment still exist, and before
    // the shared context is made current, so nothing its teardown does can displace that context
    // afterwards.
    dependency_.reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      ASSERT_TRUE(shared->MakeCurrent());
    }
  }

  base::scoped_refptr<LoomProcessContextProvider> MakeProvider(
      const RendererSettings& settings = RendererSettings()) {
    return base::MakeRefCounted<LoomProcessContextProvider>(
        gpu_.executor(), nullptr, nullptr, nullptr, nullptr, dependency_.get(), settings);
  }

  // The pointer is passed on as a key and not dereferenced here, which lets a test ask about a
  // provider it has already released.
  static bool IsDumpProvider(LoomProcessContextProvider* provider) {
    return base::trace_event::MemoryDumpManager::GetInstance()->IsDumpProviderRegistered(
        provider, kDumpProviderName);
  }

  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  // Declared after gpu_ because its initializer uses the executor, and so destroyed before it even
  // if TearDown has not reset it.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency_ =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu_.executor(), nullptr);
  // Counts only samples recorded after its construction, so each test starts from zero.
  base::HistogramTester histograms_;
};

TEST_F(LoomProcessContextProviderTest, StartsOnARealContextThatDrawsAndDumpsItsMemory) {
  auto provider = MakeProvider();
  ASSERT_EQ(provider->BindToCurrentThread(), gpu::ContextResult::kSuccess);
  EXPECT_TRUE(IsDumpProvider(provider.get()));
  histograms_.ExpectTotalCount(kHistogram, 0);
  EXPECT_EQ(provider->GetLock(), nullptr);
  EXPECT_NE(provider->CacheController(), nullptr);
  EXPECT_GT(provider->ContextCapabilities().max_texture_size, 0);
  EXPECT_FALSE(provider->UseRGB565PixelFormat());

  gpu::gles2::GLES2Interface* gl = provider->ContextGL();
  GLuint texture = 0;
  GLuint framebuffer = MakeTextureFramebuffer(gl, 2, 2, &texture);
  gl->ClearColor(0, 1, 0, 1);
  gl->Clear(GL_COLOR_BUFFER_BIT);
  // Starts as zeros, so a read that wrote nothing could not pass for the expected green: 0, 1, 0,
  // 1 in floats is 0, 255, 0, 255 in bytes.
  std::array<uint8_t, 4> pixel{};
  gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel, (std::array<uint8_t, 4>{0, 255, 0, 255}));
  gl->DeleteFramebuffers(1, &framebuffer);
  gl->DeleteTextures(1, &texture);

  base::trace_event::ProcessMemoryDump pmd{base::trace_event::MemoryDumpArgs()};
  EXPECT_TRUE(provider->OnMemoryDump(pmd.dump_args(), &pmd));
  // Two dumps here because this test has not asked for a Skia context; the Skia test below gets a
  // third.
  EXPECT_EQ(pmd.allocator_dumps().size(), 2u);

  LoomProcessContextProvider* raw = provider.get();
  provider = nullptr;
  EXPECT_FALSE(IsDumpProvider(raw));
}

TEST_F(LoomProcessContextProviderTest, CopyTextureFormatHasAlphaExactlyWhenTheSettingsAskForIt) {
  for (bool requires_alpha : {false, true}) {
    RendererSettings settings;
    settings.requires_alpha_channel = requires_alpha;
    auto provider = MakeProvider(settings);
    EXPECT_EQ(provider->GetCopyTextureInternalFormat(),
              static_cast<uint32_t>(requires_alpha ? GL_RGBA : GL_RGB));
  }
}

TEST_F(LoomProcessContextProviderTest, TheSkiaContextIsMadeOnceAndHandedToTheGLClient) {
  auto provider = MakeProvider();
  GrDirectContext* gr = provider->GrContext();
  ASSERT_NE(gr, nullptr);
  EXPECT_EQ(provider->GrContext(), gr);
  // The GL client resets it when other callers change state it caches.
  const int resets = gr->resetCountForTesting();
  // A bind through the GL client must cost exactly one reset. The count is compared with an
  // earlier reading because making the context may have raised it already.
  provider->ContextGL()->BindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(gr->resetCountForTesting(), resets + 1);

  base::trace_event::ProcessMemoryDump pmd{base::trace_event::MemoryDumpArgs()};
  EXPECT_TRUE(provider->OnMemoryDump(pmd.dump_args(), &pmd));
  EXPECT_EQ(pmd.allocator_dumps().size(), 3u);
  base::trace_event::ProcessMemoryDump background{
      {base::trace_event::MemoryDumpLevelOfDetail::kBackground}};
  EXPECT_TRUE(provider->OnMemoryDump(background.dump_args(), &background));
  EXPECT_EQ(background.allocator_dumps().size(), 1u);
}

// Each step that can fail, with the result it gives: the provider stays, reports the result,
// records one start failure and registers no memory dumps; dropping it is safe however far it
// got.
TEST_F(LoomProcessContextProviderTest, EachFailingStepGivesItsResult) {
  struct Case {
    const char* name;
    std::optional<gpu::ContextResult> initialize_result;
    int refuse_from;
    gpu::ContextResult expected;
  };
  // The first three rows stop at Initialize; their 100 merely leaves the first 100 memory requests
  // alone. The last two run the real Initialize and refuse the first or the second transfer
  // buffer, which comes out as a fatal failure either way.
  const Case cases[] = {
      {"initialize transient", gpu::ContextResult::kTransientFailure, 100,
       gpu::ContextResult::kTransientFailure},
      {"initialize fatal", gpu::ContextResult::kFatalFailure, 100,
       gpu::ContextResult::kFatalFailure},
      {"initialize surface", gpu::ContextResult::kSurfaceFailure, 100,
       gpu::ContextResult::kSurfaceFailure},
      {"command helper", std::nullopt, 0, gpu::ContextResult::kFatalFailure},
      {"transfer buffer", std::nullopt, 1, gpu::ContextResult::kFatalFailure},
  };
  int failures = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto provider = base::MakeRefCounted<ScriptedProvider>(&gpu_, dependency_.get(),
                                                           c.initialize_result, c.refuse_from);
    EXPECT_EQ(provider->BindToCurrentThread(), c.expected);
    EXPECT_EQ(provider->CacheController(), nullptr);
    EXPECT_EQ(provider->GrContext(), nullptr);
    EXPECT_FALSE(IsDumpProvider(provider.get()));
    // The tester lives as long as the test, so samples add up over the rows: one after the first,
    // five after the last, all in bucket 0.
    histograms_.ExpectUniqueSample(kHistogram, 0, ++failures);
  }
}

TEST_F(LoomProcessContextProviderTest, LossReachesEachObserverOnceAbandonsSkiaAndIsRecorded) {
  auto provider = MakeProvider();
  GrDirectContext* gr = provider->GrContext();
  CountingObserver observer;
  provider->AddObserver(&observer);
  // The second registration, like the second Flush below, would push the count above one if
  // repeats were honoured.
  provider->AddObserver(&observer);

  auto* gl = static_cast<gpu::gles2::GLES2ImplementationEGL*>(provider->ContextGL());
  gl->SimulateGraphicsResetForTesting(GL_INNOCENT_CONTEXT_RESET);
  gl->Flush();
  gl->Flush();
  EXPECT_EQ(gl->GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_INNOCENT_CONTEXT_RESET));
  EXPECT_EQ(observer.losses, 1);
  EXPECT_TRUE(gr->abandoned());
  histograms_.ExpectUniqueSample(kHistogram, ContextLostReason::kInnocent, 1);
}

TEST_F(LoomProcessContextProviderTest, AnObserverMayDropTheLastReferenceOnLoss) {
  auto provider = MakeProvider();
  provider->GrContext();
  CountingObserver observer;
  provider->AddObserver(&observer);
  // Taken before the move below, which leaves provider empty.
  auto* gl = static_cast<gpu::gles2::GLES2ImplementationEGL*>(provider->ContextGL());
  observer.provider_to_drop = std::move(provider);
  gl->SimulateGraphicsResetForTesting(GL_GUILTY_CONTEXT_RESET);
  // The loss is noticed within this call, where the observer gives up the last reference. The
  // client came from that provider, so gl must not be used once Finish returns.
  gl->Finish();
  EXPECT_EQ(observer.losses, 1);
  EXPECT_EQ(observer.provider_to_drop, nullptr);
  histograms_.ExpectUniqueSample(kHistogram, ContextLostReason::kGuilty, 1);
}

}  // namespace
}  // namespace loom
