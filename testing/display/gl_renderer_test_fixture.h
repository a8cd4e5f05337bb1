/*
 * Runs a GL renderer against a test GL context, so that a test can draw frames and check the
 * calls, swaps and resource returns they cause. MakeRenderer has to come first, because Import,
 * DrawFrame and Swap use the provider and renderer it makes. Import turns a client's resource into
 * a display id, DrawFrame attaches such ids to a quad, and the test renderer takes a read lock on
 * them while drawing. Results are read from the logs and frames of the recording classes, from the
 * returned resources and from the GL interface's call list.
 */
#ifndef TESTING_DISPLAY_GL_RENDERER_TEST_FIXTURE_H_
#define TESTING_DISPLAY_GL_RENDERER_TEST_FIXTURE_H_

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/output/output_surface_frame.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "platform/base/bind.h"
#include "platform/base/test/test_mock_time_task_runner.h"
#include "platform/frame/context/context_cache_controller.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {

inline constexpr gfx::Size kViewport(100, 100);

// Counts the tokens handed to it and the cache clean-ups they cause.
class RecordingCacheController : public ContextCacheController {
 public:
  RecordingCacheController(gpu::ContextSupport* support,
                           base::scoped_refptr<base::SequencedTaskRunner> task_runner)
      : ContextCacheController(support, std::move(task_runner)) {}

  // Logs before calling the base class, so the entry is already there when the call causes a
  // clean-up. The two overrides below keep the same order.
  std::unique_ptr<ScopedToken> ClientBecameVisible() override {
    log.push_back("visible");
    return ContextCacheController::ClientBecameVisible();
  }
  void ClientBecameNotVisible(std::unique_ptr<ScopedToken> token) override {
    log.push_back("not visible");
    ContextCacheController::ClientBecameNotVisible(std::move(token));
  }
  void ClientBecameNotVisibleDuringShutdown(std::unique_ptr<ScopedToken> token) override {
    log.push_back("not visible during shutdown");
    ContextCacheController::ClientBecameNotVisibleDuringShutdown(std::move(token));
  }

  std::vector<std::string> log;
  int caches_freed = 0;

 protected:
  // Only counts. The base class is not called, so no cache is really freed here.
  void FreeCaches() override { ++caches_freed; }
};

// Keeps the frames swapped and the framebuffer and back-buffer calls made of it.
class RecordingGLOutputSurface : public FakeOutputSurface {
 public:
  explicit RecordingGLOutputSurface(base::scoped_refptr<ContextProvider> context_provider)
      : FakeOutputSurface(std::move(context_provider)) {}

  // This override and the ones below do not forward to the base class: a bind leaves just a log
  // entry, and a swap just a kept frame.
  void EnsureBackbuffer() override { log.push_back("EnsureBackbuffer"); }
  void DiscardBackbuffer() override { log.push_back("DiscardBackbuffer"); }
  void BindFramebuffer() override { log.push_back("BindFramebuffer"); }
  void SwapBuffers(OutputSurfaceFrame frame) override { frames.push_back(std::move(frame)); }
  uint32_t GetFramebufferCopyTextureFormat() override { return copy_format; }

  std::vector<std::string> log;
  std::vector<OutputSurfaceFrame> frames;
  uint32_t copy_format = GL_RGBA;
};

// Opens the shadowed state setters to the test. Unless told to draw quads, it only reads every
// resource of a quad as drawing would, so that frame-level tests see no drawing.
class TestGLRenderer : public GLRenderer {
 public:
  using GLRenderer::drawn_rects_for_testing;
  using GLRenderer::EnsureScissorTestDisabled;
  using GLRenderer::EnsureScissorTestEnabled;
  using GLRenderer::FlippedFramebuffer;
  using GLRenderer::GLRenderer;
  using GLRenderer::SetScissorTestRect;

  bool draw_quads = false;

 protected:
  void DoDrawQuad(const DrawQuad* quad, const gfx::QuadF* clip_region) override {
    if (draw_quads) {
      GLRenderer::DoDrawQuad(quad, clip_region);
      return;
    }
    // Each lock ends with its turn of the loop, so at most one resource is locked here at a time.
    // The cast holds because MakeRenderer gives the renderer a DisplayResourceProviderGL.
    for (ResourceId id : quad->resources) {
      DisplayResourceProviderGL::ScopedReadLockGL lock(
          static_cast<DisplayResourceProviderGL*>(resource_provider_), id);
    }
  }
};

struct FrameOptions {
  gfx::Rect damage = gfx::Rect(kViewport);
  bool transparent = true;
  // Display ids as Import returns them, not the client's own ids.
  std::vector<ResourceId> resources;
};

class GLRendererTest : public testing::Test {
 protected:
  GLRendererTest()
      : task_runner_(base::MakeRefCounted<base::TestMockTimeTaskRunner>()),
        context_(base::MakeRefCounted<TestContextProvider>()) {
    auto controller =
        std::make_unique<RecordingCacheController>(&context_->test_support(), task_runner_);
    // Taken before the move below hands ownership to the context; the pointer is good only as long
    // as the context keeps the controller.
    cache_controller_ = controller.get();
    context_->SetCacheController(std::move(controller));
  }

  // Ends the renderer while the provider, output and settings it points to still exist.
  ~GLRendererTest() override { renderer_.reset(); }

  TestGLES2Interface& gl() { return context_->test_gl(); }

  // May be called again for a fresh set. The old renderer goes before the provider and output it
  // points to, and the provider before its context's new output is made. The new provider knows no
  // earlier imports, so ids from before must not be used again, while `returned_` keeps what the
  // old provider gave back.
  void MakeRenderer() {
    renderer_.reset();
    provider_.reset();
    output_ = std::make_unique<RecordingGLOutputSurface>(context_);
    provider_ = std::make_unique<DisplayResourceProviderGL>(context_.get(), true);
    // Unretained is enough because the fixture owns the provider and so outlives the callback's
    // use.
    child_ = provider_->CreateChild(
        base::BindRepeating(&GLRendererTest::Returned, base::Unretained(this)), {});
    renderer_ =
        std::make_unique<TestGLRenderer>(&settings_, &debug_settings_, output_.get(),
                                         provider_.get(), &overlay_processor_, task_runner_);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  void Returned(std::vector<ReturnedResource> resources) {
    for (ReturnedResource& resource : resources) returned_.push_back(std::move(resource));
  }

  // `id` is the client's id and also the release count of the sync token, so resources imported as
  // 3 and 4 can be told apart by their tokens. The result is the provider's own id for the
  // resource, looked up after the import.
  ResourceId Import(uint32_t id, bool read_lock_fences = false, uint32_t target = GL_TEXTURE_2D,
                    const gfx::Size& size = gfx::Size()) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(id);
    resource.size = size;
    resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
    resource.mailbox_holder.texture_target = target;
    resource.mailbox_holder.sync_token = gpu::SyncToken(
        gpu::CommandBufferNamespace::kGpuChannel, gpu::CommandBufferId::FromUnsafeValue(7), id);
    // Marked verified by hand, as no context here issued the token.
    resource.mailbox_holder.sync_token.SetVerifyFlush();
    resource.filter = GL_LINEAR;
    resource.read_lock_fences_enabled = read_lock_fences;
    provider_->ReceiveFromChild(child_, {resource});
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }

  // The resources hang on a solid colour quad, which needs none for its own drawing; they are
  // there to be locked. Allocations are decided before drawing because the renderer needs its pass
  // textures settled by then.
  void DrawFrame(const FrameOptions& options = {}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kViewport), options.damage);
    root->has_transparent_background = options.transparent;
    SolidColorDrawQuad* quad = AddSolidQuad(root, gfx::Rect(kViewport));
    for (ResourceId id : options.resources) quad->resources.ids[quad->resources.count++] = id;
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  }

  void Swap() { renderer_->SwapBuffers(DirectRenderer::SwapFrameData()); }

  // The calls among `names`, in order.
  std::vector<TestGLES2Interface::Call> CallsAmong(const std::set<std::string>& names) const {
    std::vector<TestGLES2Interface::Call> calls;
    for (const TestGLES2Interface::Call& call : context_->test_gl().calls()) {
      // Repeated calls are kept, so the result shows how often a call was made as well as the
      // order.
      if (names.contains(call.name)) calls.push_back(call);
    }
    return calls;
  }

  // Declared before `provider_` and so destroyed after it: resources given back while the provider
  // is being destroyed still have a place to go.
  std::vector<ReturnedResource> returned_;
  // Shared by the cache controller and the renderer. Its time moves only when the test advances
  // it, so delayed work does not run by itself.
  base::scoped_refptr<base::TestMockTimeTaskRunner> task_runner_;
  base::scoped_refptr<TestContextProvider> context_;
  RecordingCacheController* cache_controller_ = nullptr;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  std::unique_ptr<RecordingGLOutputSurface> output_;
  std::unique_ptr<DisplayResourceProviderGL> provider_;
  int child_ = 0;
  std::unique_ptr<TestGLRenderer> renderer_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_GL_RENDERER_TEST_FIXTURE_H_
