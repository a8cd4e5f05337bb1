/*
 * Draws frames through the GL renderer on a real GL context and checks the pixels, the GL state
 * and the resources handed back. SetUp stacks a context provider, an output surface that renders
 * into a texture, a resource provider and the renderer, and TearDown takes them apart in reverse.
 * A test calls DrawFrame, may call SwapBuffers, and reads the result from the output's
 * framebuffer. Renderer and tests issue commands to the same context, so bindings made by one are
 * visible to the other.
 */
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display_resource_provider_gl.h"
#include "loom/service/display/gl_renderer.h"
#include "loom/service/display/overlay_processor_stub.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/time/time.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/gl_renderer_test_fixture.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {
namespace {

// Bounds the polling for a returned resource, so that a fence that does not pass ends in a failed
// assertion and not in a hang.
constexpr base::TimeDelta kTimeout = base::Seconds(10);
constexpr gfx::Size kSize(16, 16);

// The test binary's shared context as the display's GPU context.
class SharedContextProvider : public ContextProvider {
 public:
  // Takes sole ownership of `gl`. Sync queries are advertised because the fenced-image test waits
  // for one to pass.
  explicit SharedContextProvider(std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl)
      : gl_(std::move(gl)) {
    capabilities_.sync_query = true;
  }

  // SetUp has already made the shared context current, so there is nothing left to bind.
  gpu::ContextResult BindToCurrentThread() override { return gpu::ContextResult::kSuccess; }
  // Observers are dropped, so a lost context is not reported through this provider.
  void AddObserver(ContextLostObserver* observer) override {}
  void RemoveObserver(ContextLostObserver* observer) override {}
  base::Lock* GetLock() override { return nullptr; }
  ContextCacheController* CacheController() override { return nullptr; }
  gpu::ContextSupport* ContextSupport() override { return nullptr; }
  // Without a Skia context, whatever is drawn has to go through plain GL programs.
  GrDirectContext* GrContext() override { return nullptr; }
  gpu::SharedImageInterface* SharedImageInterface() override { return nullptr; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override { return feature_info_; }
  gpu::gles2::GLES2Interface* ContextGL() override { return gl_.get(); }

 private:
  // Private, so that the provider dies through its reference count and cannot be deleted or put on
  // the stack by a test.
  ~SharedContextProvider() override = default;

  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl_;
  gpu::Capabilities capabilities_;
  gpu::GpuFeatureInfo feature_info_;
};

// An output whose back buffer is a texture framebuffer of the shared context.
class TextureOutputSurface : public FakeOutputSurface {
 public:
  explicit TextureOutputSurface(base::scoped_refptr<ContextProvider> context_provider)
      : FakeOutputSurface(std::move(context_provider)) {}
  // Issues GL calls, so the context must still be usable here. If Reshape never ran, both names
  // are 0, which GL ignores on deletion.
  ~TextureOutputSurface() override {
    gpu::gles2::GLES2Interface* gl = context_provider()->ContextGL();
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->DeleteFramebuffers(1, &framebuffer_);
    gl->DeleteTextures(1, &texture_);
  }

  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override {
    FakeOutputSurface::Reshape(size, device_scale_factor, color_space, format, use_stencil);
    // The texture is made at the size of the first call and kept; later calls reach the base class
    // alone, so one output serves one size.
    if (framebuffer_) return;
    framebuffer_ = MakeTextureFramebuffer(context_provider()->ContextGL(), size.width(),
                                          size.height(), &texture_);
  }
  void BindFramebuffer() override {
    // Before the first Reshape the name is 0, which binds the default framebuffer instead of the
    // texture.
    context_provider()->ContextGL()->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }
  // Nothing is presented: the frame is recorded for the tests, and the texture keeps its pixels
  // after the swap.
  void SwapBuffers(OutputSurfaceFrame frame) override { frames.push_back(std::move(frame)); }

  std::vector<OutputSurfaceFrame> frames;

 private:
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
};

class GLRendererGLTest : public gpu::SharedImageStoreTest {
 protected:
  void SetUp() override {
    // A failed assertion here makes GoogleTest skip the test body but still run TearDown, whose
    // resets accept members that are still null.
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->MakeCurrent());
    context_ = base::MakeRefCounted<SharedContextProvider>(
        std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
            base::scoped_refptr<gl::GLContext>(shared->context()),
            base::scoped_refptr<gl::GLSurface>(shared->surface()), &representations_));
    output_ = std::make_unique<TextureOutputSurface>(context_);
    provider_ = std::make_unique<DisplayResourceProviderGL>(context_.get(), true);
    // The callback appends to `returned_` through a raw pointer, so that vector has to outlive the
    // provider. Batches accumulate over several calls.
    child_ = provider_->CreateChild(
        base::BindRepeating(
            [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
              for (ReturnedResource& resource : in) out->push_back(std::move(resource));
            },
            &returned_),
        {});
    // The renderer is given raw pointers to the settings, output and resource provider, which
    // therefore have to outlive it.
    renderer_ = std::make_unique<TestGLRenderer>(&settings_, &debug_settings_, output_.get(),
                                                 provider_.get(), &overlay_processor_, nullptr);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  // The renderer goes before the objects it points at, and the output before `context_` is
  // dropped, since its destructor deletes GL objects.
  void TearDown() override {
    renderer_.reset();
    provider_.reset();
    output_.reset();
    context_ = nullptr;
  }

  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  // Draws one root pass covered by a solid quad. The quad samples no texture; listing `resources`
  // on it is what makes the frame count as their reader.
  void DrawFrame(const std::vector<ResourceId>& resources = {}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kSize), gfx::Rect(kSize));
    root->has_transparent_background = true;
    SolidColorDrawQuad* quad = AddSolidQuad(root, gfx::Rect(kSize));
    for (ResourceId id : resources) quad->resources.ids[quad->resources.count++] = id;
    // Has to come before DrawFrame, which draws with the allocations decided here.
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kSize, gfx::DisplayColorSpaces(), {});
  }

  // Binds the output first, since another framebuffer may be current. The pixel at (3, 3) lies
  // well inside the 16 x 16 target.
  std::array<uint8_t, 4> ReadPixel() {
    output_->BindFramebuffer();
    std::array<uint8_t, 4> pixel{};
    gl()->ReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  // A shared image whose client asks for read-lock fences.
  ResourceId ImportFencedImage() {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns an
    // id.
    EXPECT_TRUE(factory_.CreateSharedImage(
        mailbox, RGBA_8888, kSize, gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
        gpu::kNullSurfaceHandle, gpu::SHARED_IMAGE_USAGE_DISPLAY));
    TransferableResource resource;
    // This is the child's own id. The provider assigns another for its side, which the map below
    // yields and quads must use; the return reports the child's id again.
    resource.id = ResourceId::FromUnsafeValue(1);
    resource.size = kSize;
    resource.mailbox_holder.mailbox = mailbox;
    resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
    resource.filter = GL_LINEAR;
    resource.read_lock_fences_enabled = true;
    provider_->ReceiveFromChild(child_, {resource});
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }

  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  base::scoped_refptr<SharedContextProvider> context_;
  std::unique_ptr<TextureOutputSurface> output_;
  // Declared before `provider_`, so that it is destroyed later than the callback that writes to
  // it.
  std::vector<ReturnedResource> returned_;
  std::unique_ptr<DisplayResourceProviderGL> provider_;
  int child_ = 0;
  std::unique_ptr<TestGLRenderer> renderer_;
};

TEST_F(GLRendererGLTest, AFrameClearsTheOutputAndSwapsIt) {
  DrawFrame();
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  // Paint over what the renderer left; the next frame clears it again.
  output_->BindFramebuffer();
  gl()->ClearColor(1, 0, 0, 1);
  gl()->Clear(GL_COLOR_BUFFER_BIT);
  // Proves that the red paint arrived; otherwise the transparent pixel expected below could be
  // left over from the first frame.
  ASSERT_EQ(ReadPixel(), (std::array<uint8_t, 4>{255, 0, 0, 255}));

  DrawFrame();
  EXPECT_EQ(ReadPixel(), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  // Starts at 1, and the viewport at zeros, so that a query that writes nothing fails the checks.
  GLint blend = 1;
  gl()->GetIntegerv(GL_BLEND, &blend);
  EXPECT_EQ(blend, 0);
  GLint viewport[4] = {};
  gl()->GetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kSize.width());
  EXPECT_EQ(viewport[3], kSize.height());
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  ASSERT_EQ(output_->frames.size(), 2u);
  EXPECT_EQ(output_->frames[1].size, kSize);
  EXPECT_FALSE(renderer_->IsContextLost());
}

TEST_F(GLRendererGLTest, AResourceReadByAFrameGoesBackOnceTheFramesQueryPasses) {
  const ResourceId image = ImportFencedImage();
  DrawFrame({image});
  // Submits the frame's commands, without which the query might not make progress while the loop
  // sleeps.
  gl()->Flush();
  const base::TimeTicks deadline = base::TimeTicks::Now() + kTimeout;
  while (returned_.empty() && base::TimeTicks::Now() < deadline) {
    // Declares that the child uses nothing any more. The image is held back while its fence is
    // pending, so the declaration is repeated until the provider lets it go.
    provider_->DeclareUsedResourcesFromChild(child_, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_EQ(returned_[0].id, ResourceId::FromUnsafeValue(1));
  EXPECT_FALSE(returned_[0].lost);
}

}  // namespace
}  // namespace loom
