#ifndef TESTING_DISPLAY_SHARED_CONTEXT_GL_RENDERER_TEST_FIXTURE_H_
#define TESTING_DISPLAY_SHARED_CONTEXT_GL_RENDERER_TEST_FIXTURE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display_resource_provider_gl.h"
#include "loom/service/display/gl_renderer.h"
#include "loom/service/display/overlay_processor_stub.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/gl_renderer_test_fixture.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {

using RGBA = std::array<uint8_t, 4>;

// The test binary's shared context as the display's GPU context.
class SharedContextProvider : public ContextProvider {
 public:
  explicit SharedContextProvider(std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl)
      : gl_(std::move(gl)) {
    capabilities_.sync_query = true;
  }

  gpu::ContextResult BindToCurrentThread() override { return gpu::ContextResult::kSuccess; }
  void AddObserver(ContextLostObserver* observer) override {}
  void RemoveObserver(ContextLostObserver* observer) override {}
  base::Lock* GetLock() override { return nullptr; }
  ContextCacheController* CacheController() override { return nullptr; }
  // The in-process context signals its own queries.
  gpu::ContextSupport* ContextSupport() override { return gl_.get(); }
  GrDirectContext* GrContext() override { return nullptr; }
  gpu::SharedImageInterface* SharedImageInterface() override { return nullptr; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override { return feature_info_; }
  gpu::gles2::GLES2Interface* ContextGL() override { return gl_.get(); }

 private:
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
  ~TextureOutputSurface() override {
    gpu::gles2::GLES2Interface* gl = context_provider()->ContextGL();
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->DeleteFramebuffers(1, &framebuffer_);
    gl->DeleteTextures(1, &texture_);
  }

  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override {
    FakeOutputSurface::Reshape(size, device_scale_factor, color_space, format, use_stencil);
    if (framebuffer_) return;
    framebuffer_ = MakeTextureFramebuffer(context_provider()->ContextGL(), size.width(),
                                          size.height(), &texture_);
  }
  void BindFramebuffer() override {
    context_provider()->ContextGL()->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }
  uint32_t GetFramebufferCopyTextureFormat() override { return GL_RGBA; }
  void SwapBuffers(OutputSurfaceFrame frame) override { frames.push_back(std::move(frame)); }

  std::vector<OutputSurfaceFrame> frames;

 private:
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
};

// The GL renderer over the test binary's shared context with default capabilities, for a test
// that hands the renderer a GL interface of its own.
class SharedContextGLRendererTest : public gpu::SharedImageStoreTest {
 protected:
  void SetUp() override {
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->MakeCurrent());
    context_ = base::MakeRefCounted<SharedContextProvider>(MakeGL(shared));
    MakeRenderer();
  }

  // The display's GL interface over the shared context.
  virtual std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> MakeGL(gl::SharedGLContext* shared) {
    return std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
        base::scoped_refptr<gl::GLContext>(shared->context()),
        base::scoped_refptr<gl::GLSurface>(shared->surface()), &representations_);
  }

  // A new output, provider and renderer, for settings or features changed since.
  void MakeRenderer() {
    renderer_.reset();
    provider_.reset();
    output_ = std::make_unique<TextureOutputSurface>(context_);
    provider_ = std::make_unique<DisplayResourceProviderGL>(context_.get(), true);
    child_ = CreateCollectingChild(provider_.get(), &returned_);
    renderer_ = std::make_unique<TestGLRenderer>(&settings_, &debug_settings_, output_.get(),
                                                 provider_.get(), &overlay_processor_, nullptr);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  void TearDown() override {
    renderer_.reset();
    provider_.reset();
    output_.reset();
    context_ = nullptr;
  }

  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  // Draws `passes` (the root last) with their quads into an output of `size`.
  void DrawPasses(AggregatedRenderPassList* passes, const gfx::Size& size,
                  const gfx::DisplayColorSpaces& color_spaces = gfx::DisplayColorSpaces()) {
    renderer_->draw_quads = true;
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, size, color_spaces, {});
  }

  std::vector<RGBA> ReadPixels(const gfx::Size& size) {
    std::vector<RGBA> pixels(static_cast<size_t>(size.width()) * size.height());
    gl()->ReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  base::scoped_refptr<SharedContextProvider> context_;
  std::unique_ptr<TextureOutputSurface> output_;
  std::vector<ReturnedResource> returned_;
  std::unique_ptr<DisplayResourceProviderGL> provider_;
  int child_ = 0;
  uint32_t next_child_id_ = 1;
  std::unique_ptr<TestGLRenderer> renderer_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_SHARED_CONTEXT_GL_RENDERER_TEST_FIXTURE_H_
