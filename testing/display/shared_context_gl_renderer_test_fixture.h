#ifndef TESTING_DISPLAY_SHARED_CONTEXT_GL_RENDERER_TEST_FIXTURE_H_
#define TESTING_DISPLAY_SHARED_CONTEXT_GL_RENDERER_TEST_FIXTURE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_gl.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display/gl_renderer_test_fixture.h"
#include "testing/display/shared_context_provider.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {

using RGBA = std::array<uint8_t, 4>;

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
class SharedContextGLRendererTest
    : public gpu::SharedImageStoreTest,
      protected GLRendererParts<TestGLRenderer, TextureOutputSurface> {
 protected:
  void SetUp() override {
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->MakeCurrent());
    gpu::Capabilities capabilities;
    capabilities.sync_query = true;
    context_ = base::MakeRefCounted<SharedContextProvider>(MakeGL(shared), capabilities);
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
    MakeRendererParts(context_.get(), std::make_unique<TextureOutputSurface>(context_));
  }

  void TearDown() override {
    renderer_.reset();
    provider_.reset();
    output_.reset();
    context_ = nullptr;
    // The renderer sets what it draws with and restores nothing.
    state_check_.RestoreState();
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

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  base::scoped_refptr<SharedContextProvider> context_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_SHARED_CONTEXT_GL_RENDERER_TEST_FIXTURE_H_
