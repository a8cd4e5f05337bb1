/*
 * Checks the device that draws into a window's own framebuffer objects, using a real GL context
 * and a surface that can switch between two such objects. The fixture shares one surface between
 * the context state and the device, paints a simple frame and counts completed swaps. Tests
 * reshape first, then paint and swap, and read texels back from the object that should hold the
 * frame. A parameterized test gives the device an object that cannot be drawn into and expects the
 * context to be lost while the swap still completes.
 */
#include "loom/service/display_embedder/skia_output_device_webview.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_paint.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/gl_context_state.h"
#include "testing/gpu/gl_error_expectation.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {
namespace {

// Three rows are enough to tell the red top row from the blue ones, and unequal sides expose
// swapped dimensions.
const gfx::Size kWebViewSize(4, 3);
using Texel = std::array<uint8_t, 4>;

// An outside window surface over a real pbuffer that backs itself with one of two framebuffer
// objects of its own, as an embedding application's view does; its swaps are counted.
class FramebufferBackedSurface : public gl::GLSurface {
 public:
  // The base class is initialized before pbuffer_, so the format is read before the pointer is
  // moved away.
  explicit FramebufferBackedSurface(base::scoped_refptr<gl::GLSurface> pbuffer)
      : GLSurface(pbuffer->GetFormat()), pbuffer_(std::move(pbuffer)) {}

  void* GetHandle() override { return pbuffer_->GetHandle(); }
  // The size last given to Resize(); the pbuffer itself keeps the size it was created with.
  gfx::Size GetSize() override { return size_; }
  bool IsOffscreen() override { return false; }
  // The first call creates both framebuffer objects and their textures. Later calls give the same
  // objects new storage, so their names stay the same across a resize. Both are attached again
  // each time, which also undoes Detach().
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
    // Leaves the default bindings behind, so the device cannot draw into the right object merely
    // because it was still bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
  }
  gfx::SwapResult SwapBuffers(PresentationCallback callback) override {
    // Counts swaps asked of the surface; the fixture's completed_swaps_ counts those the device
    // reported as finished.
    ++swaps;
    return pbuffer_->SwapBuffers(std::move(callback));
  }
  // A test changes `current` to move the window to its other object, which the device notices at
  // its next paint.
  unsigned GetBackingFramebufferObject() override { return framebuffers_[current]; }
  gfx::SurfaceOrigin GetOrigin() const override { return origin; }

  // Leaves the framebuffer object `which` without a colour attachment: nothing can be drawn
  // into it, as when the view lets go of its texture.
  void Detach(int which) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[which]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // The texel at GL row `y`, column `x`, of the framebuffer object `which`.
  Texel Read(int which, int x, int y) {
    // Starts as zeros, so a read that fails gives transparent black, which matches neither colour
    // the tests expect.
    Texel texel{};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[which]);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return texel;
  }

  int current = 0;
  int swaps = 0;
  gfx::SurfaceOrigin origin = gfx::SurfaceOrigin::kBottomLeft;

 private:
  ~FramebufferBackedSurface() override {
    // GL ignores the name zero here, so a surface that was never resized can be destroyed as well.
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
    // The device keeps the context state as a raw pointer, so TearDown() has to destroy it before
    // letting go of gl_state_.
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
    // TearDown() also runs after a skipped or failed SetUp(), when there may be no context state.
    if (gl_state_) gl_state_->ReleaseCurrent(nullptr);
    gl_state_ = nullptr;
    surface_ = nullptr;
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      // Makes the shared context current again, since the fixture had switched to a context state
      // on its own surface.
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
    // Submits the drawing before the paint closes, so that the later swap copies a finished frame.
    paint->sk_surface()->flushAndSubmit();
  }

  gpu::MemoryTracker device_memory_{gpu::CommandBufferId::FromUnsafeValue(3), 0, nullptr};
  base::scoped_refptr<FramebufferBackedSurface> surface_;
  base::scoped_refptr<gpu::SharedContextState> gl_state_;
  std::unique_ptr<SkiaOutputDeviceWebView> device_;
  // The device's callback writes here through a raw pointer. The device is declared earlier and
  // would outlive this member, but TearDown() destroys it first.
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
  // GL row 2, the last of three, is the frame's top row and so red; row 0 is its bottom row and
  // blue.
  EXPECT_EQ(surface_->Read(0, 1, kWebViewSize.height() - 1), red);
  EXPECT_EQ(surface_->Read(0, 1, 0), blue);

  // The surface moves to its other framebuffer object: the next frame follows it, no reshape.
  surface_->current = 1;
  // Opening the paint finds a different object name and wraps object 1 at the size from the
  // earlier Reshape().
  PaintFrame();
  device_->SwapBuffers(base::DoNothing(), OutputSurfaceFrame());
  EXPECT_EQ(surface_->Read(1, 3, kWebViewSize.height() - 1), red);
  // Row 1 lies directly below the red row, so this also shows that the red is a single row high.
  EXPECT_EQ(surface_->Read(1, 3, 1), blue);
  EXPECT_EQ(completed_swaps_, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

class WebViewLossObserver : public gpu::SharedContextState::ContextLostObserver {
 public:
  void OnContextLost() override { ++losses; }
  int losses = 0;
};

// Runs the loss test for both surface origins, as the copy into the framebuffer object is told the
// origin.
class SkiaOutputDeviceWebViewLossTest : public SkiaOutputDeviceWebViewTest,
                                        public testing::WithParamInterface<gfx::SurfaceOrigin> {};

// The view hands over a framebuffer object that cannot be drawn: copying the frame into it
// raises a GL error, which is reported and loses the display's context; the frame still
// completes its swap and the process goes on.
TEST_P(SkiaOutputDeviceWebViewLossTest, AFramebufferThatCannotBeDrawnLosesTheContext) {
  // Set before Reshape(), which reads the origin when it wraps the framebuffer object.
  surface_->origin = GetParam();
  ASSERT_TRUE(device_->Reshape(kWebViewSize, 1.0, gfx::ColorSpace::CreateSRGB(),
                               gfx::BufferFormat::RGBA_8888, gfx::OVERLAY_TRANSFORM_NONE));
  WebViewLossObserver observer;
  gl_state_->AddContextLostObserver(&observer);
  // Detached after Reshape(), because resizing would attach the texture again. Object 0 stays
  // intact, and switching to object 1 makes the next paint wrap the incomplete one.
  surface_->Detach(1);
  surface_->current = 1;
  // In place before the paint, so that it collects the GL failure raised by the swap's copy.
  gpu::ScopedExpectGLFailures expected;
  PaintFrame();
  device_->SwapBuffers(base::DoNothing(), OutputSurfaceFrame());
  EXPECT_EQ(expected.calls(), std::vector<std::string>{"CopyFrameToFramebuffer"});
  // GL_INVALID_FRAMEBUFFER_OPERATION.
  EXPECT_EQ(expected.failures(), std::vector<std::string>{"GL error 0x506"});
  EXPECT_TRUE(gl_state_->context_lost());
  // Exactly one notice, even though the swap carries on after the error.
  EXPECT_EQ(observer.losses, 1);
  EXPECT_EQ(surface_->swaps, 1);
  EXPECT_EQ(completed_swaps_, 1);
  // The observer lives on the stack while the context state belongs to the fixture, so it must be
  // removed before the test returns.
  gl_state_->RemoveContextLostObserver(&observer);
}

INSTANTIATE_TEST_SUITE_P(, SkiaOutputDeviceWebViewLossTest,
                         testing::Values(gfx::SurfaceOrigin::kBottomLeft,
                                         gfx::SurfaceOrigin::kTopLeft),
                         [](const testing::TestParamInfo<gfx::SurfaceOrigin>& info) {
                           // The string becomes part of the test's name, so it has to be unique
                           // and free of spaces and punctuation.
                           return std::string(info.param == gfx::SurfaceOrigin::kTopLeft
                                                  ? "TopLeft"
                                                  : "BottomLeft");
                         });

}  // namespace
}  // namespace loom
