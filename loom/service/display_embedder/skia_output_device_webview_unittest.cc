#include "loom/service/display_embedder/skia_output_device_webview.h"

#include <array>
#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_paint.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/gl_context_state.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {
namespace {

const gfx::Size kWebViewSize(4, 3);
using Texel = std::array<uint8_t, 4>;

// An outside window surface over a real pbuffer that backs itself with one of two framebuffer
// objects of its own, as an embedding application's view does; its swaps are counted.
class FramebufferBackedSurface : public gl::GLSurface {
 public:
  explicit FramebufferBackedSurface(base::scoped_refptr<gl::GLSurface> pbuffer)
      : GLSurface(pbuffer->GetFormat()), pbuffer_(std::move(pbuffer)) {}

  void* GetHandle() override { return pbuffer_->GetHandle(); }
  gfx::Size GetSize() override { return size_; }
  bool IsOffscreen() override { return false; }
  bool Resize(const gfx::Size& size, float, const gfx::ColorSpace&, bool) override {
    size_ = size;
    for (int i = 0; i < 2; ++i) {
      if (!framebuffers_[i]) {
        glGenFramebuffers(1, &framebuffers_[i]);
        glGenTextures(1, &textures_[i]);
      }
      glBindTexture(GL_TEXTURE_2D, textures_[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[i],
                             0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
  }
  gfx::SwapResult SwapBuffers(PresentationCallback callback) override {
    ++swaps;
    return pbuffer_->SwapBuffers(std::move(callback));
  }
  unsigned GetBackingFramebufferObject() override { return framebuffers_[current]; }

  // The texel at GL row `y`, column `x`, of the framebuffer object `which`.
  Texel Read(int which, int x, int y) {
    Texel texel{};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[which]);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return texel;
  }

  int current = 0;
  int swaps = 0;

 private:
  ~FramebufferBackedSurface() override {
    glDeleteFramebuffers(2, framebuffers_);
    glDeleteTextures(2, textures_);
  }

  const base::scoped_refptr<gl::GLSurface> pbuffer_;
  gfx::Size size_;
  GLuint framebuffers_[2] = {0, 0};
  GLuint textures_[2] = {0, 0};
};

class SkiaOutputDeviceWebViewTest : public gpu::SharedImageStoreTest {
 protected:
  void SetUp() override {
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    if (!shared) GTEST_SKIP() << "no EGL on this machine";
    base::scoped_refptr<gl::GLSurface> pbuffer =
        gl::init::CreateOffscreenGLSurfaceWithFormat(kWebViewSize, gl::GLSurfaceFormat());
    ASSERT_TRUE(pbuffer);
    surface_ = base::MakeRefCounted<FramebufferBackedSurface>(pbuffer);
    gl_state_ = gpu::MakeGLContextStateOn(surface_);
    ASSERT_TRUE(gl_state_);
    device_ = std::make_unique<SkiaOutputDeviceWebView>(
        gl_state_.get(), surface_, &device_memory_,
        base::BindRepeating(
            [](int* swaps, gpu::SwapBuffersCompleteParams, const gfx::Size&, gfx::GpuFenceHandle) {
              ++*swaps;
            },
            &completed_swaps_));
  }

  void TearDown() override {
    device_.reset();
    if (gl_state_) gl_state_->ReleaseCurrent(nullptr);
    gl_state_ = nullptr;
    surface_ = nullptr;
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      EXPECT_TRUE(shared->MakeCurrent());
    }
  }

  // One frame: blue with a red top row.
  void PaintFrame() {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    SkCanvas* canvas = paint->GetCanvas();
    canvas->clear(SK_ColorBLUE);
    SkPaint red;
    red.setColor(SK_ColorRED);
    canvas->drawRect(SkRect::MakeWH(static_cast<float>(kWebViewSize.width()), 1), red);
    paint->sk_surface()->flushAndSubmit();
  }

  gpu::MemoryTracker device_memory_{gpu::CommandBufferId::FromUnsafeValue(3), 0, nullptr};
  base::scoped_refptr<FramebufferBackedSurface> surface_;
  base::scoped_refptr<gpu::SharedContextState> gl_state_;
  std::unique_ptr<SkiaOutputDeviceWebView> device_;
  int completed_swaps_ = 0;
};

TEST_F(SkiaOutputDeviceWebViewTest, DrawsIntoTheSurfacesFramebufferObjectAndSwapsIt) {
  EXPECT_TRUE(device_->capabilities().uses_default_gl_framebuffer);
  EXPECT_EQ(device_->capabilities().output_surface_origin, gfx::SurfaceOrigin::kBottomLeft);
  ASSERT_TRUE(device_->Reshape(kWebViewSize, 1.0, gfx::ColorSpace::CreateSRGB(),
                               gfx::BufferFormat::RGBA_8888, gfx::OVERLAY_TRANSFORM_NONE));
  PaintFrame();
  device_->SwapBuffers(base::DoNothing(), OutputSurfaceFrame());
  EXPECT_EQ(surface_->swaps, 1);
  EXPECT_EQ(completed_swaps_, 1);
  // The surface's rows go bottom-up: the frame's top row is its last.
  const Texel red{255, 0, 0, 255};
  const Texel blue{0, 0, 255, 255};
  EXPECT_EQ(surface_->Read(0, 1, kWebViewSize.height() - 1), red);
  EXPECT_EQ(surface_->Read(0, 1, 0), blue);

  // The surface moves to its other framebuffer object: the next frame follows it, no reshape.
  surface_->current = 1;
  PaintFrame();
  device_->SwapBuffers(base::DoNothing(), OutputSurfaceFrame());
  EXPECT_EQ(surface_->Read(1, 3, kWebViewSize.height() - 1), red);
  EXPECT_EQ(surface_->Read(1, 3, 1), blue);
  EXPECT_EQ(completed_swaps_, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace loom
