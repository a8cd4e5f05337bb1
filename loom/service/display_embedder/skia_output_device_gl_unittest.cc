/*
 * Runs the GL output device against a real GL context on a small pbuffer and checks what can be
 * seen from outside: capabilities, memory estimate, framebuffer pixels, scheduled layers and image
 * locks. The pbuffer is wrapped in a fake window surface that keeps the layers it receives and can
 * hold back swap completions. The fixture makes the context current on that surface before it
 * builds the device, and tears down in the reverse order. Overlay tests schedule images, swap, and
 * then ask whether a client could write them, which shows whether the device's read access is
 * still open.
 */
#include "loom/service/display_embedder/skia_output_device_gl.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/gl/dc_renderer_layer_params.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_paint.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/gl_context_state.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {
namespace {

// Three pixels make an RGB565 row six bytes, which is not a multiple of four, so row padding shows
// up in the memory estimate. Two rows are enough to tell an upright frame from a flipped one.
constexpr gfx::Size kSize(3, 2);

// A window's surface over a real pbuffer that shows DirectComposition layers: it records the
// layers it is given and, when asynchronous, holds each swap's completion until the test runs
// it.
class DCLayerSurface : public gl::GLSurface {
 public:
  // The base class is initialized before the members, so the format is read from the pbuffer
  // before the pointer is moved away.
  DCLayerSurface(base::scoped_refptr<gl::GLSurface> pbuffer, bool async)
      : GLSurface(pbuffer->GetFormat()), pbuffer_(std::move(pbuffer)), async_(async) {}

  void* GetHandle() override { return pbuffer_->GetHandle(); }
  gfx::Size GetSize() override { return pbuffer_->GetSize(); }
  // The device is meant to treat this as a window, although the drawing lands in a pbuffer.
  bool IsOffscreen() override { return false; }
  bool Resize(const gfx::Size& size, float scale_factor, const gfx::ColorSpace& color_space,
              bool has_alpha) override {
    return pbuffer_->Resize(size, scale_factor, color_space, has_alpha);
  }
  // The synchronous path: the result comes back from the call itself, so nothing is queued for
  // CompleteOldestSwap().
  gfx::SwapResult SwapBuffers(PresentationCallback callback) override {
    return pbuffer_->SwapBuffers(std::move(callback));
  }
  // Queues the completion and returns at once, leaving the frame in flight. The pbuffer is not
  // swapped and the presentation callback is dropped, so a test on this path can't wait for
  // presentation feedback.
  void SwapBuffersAsync(SwapCompletionCallback completion_callback,
                        PresentationCallback presentation_callback) override {
    completions_.push_back(std::move(completion_callback));
  }
  bool SupportsAsyncSwap() override { return async_; }
  bool SupportsDCLayers() const override { return true; }
  // Accepts each layer. The list grows across frames, so a test that counts layers has to clear it
  // before it schedules.
  bool ScheduleDCLayer(std::unique_ptr<ui::DCRendererLayerParams> params) override {
    layers_.push_back(std::move(params));
    return true;
  }

  void CompleteOldestSwap() {
    ASSERT_FALSE(completions_.empty());
    // The callback is taken off the queue before it runs, so a swap started from inside it would
    // find the queue already up to date.
    SwapCompletionCallback completion = std::move(completions_.front());
    completions_.pop_front();
    std::move(completion).Run(gfx::SwapCompletionResult(gfx::SwapResult::ACK));
  }
  std::vector<std::unique_ptr<ui::DCRendererLayerParams>>& layers() { return layers_; }

 private:
  // Private because the surface is reference counted: the last scoped_refptr destroys it.
  ~DCLayerSurface() override = default;

  const base::scoped_refptr<gl::GLSurface> pbuffer_;
  const bool async_;
  std::deque<SwapCompletionCallback> completions_;
  std::vector<std::unique_ptr<ui::DCRendererLayerParams>> layers_;
};

// Two context states are in play: the inherited one, which Writable() uses to act as a client, and
// gl_state_, which is current on the test surface and belongs to the device.
class SkiaOutputDeviceGLTest : public gpu::SharedImageStoreTest {
 protected:
  void SetUp() override {
    EXPECT_TRUE(store_state()->InitializeGrContext(gpu::GpuPreferences(),
                                                   gpu::GpuDriverBugWorkarounds()));
    // A skip here bypasses the test body, but TearDown() still runs, so the cleanup has to cope
    // with having no device, no state and no shared context.
    if (!gl::SharedGLContext::Get()) GTEST_SKIP() << "no EGL on this machine";
  }

  void TearDown() override { DestroyDevice(); }

  // Leaves the shared context as the test found it: current on its own surface.
  void DestroyDevice() {
    // The device goes first because it holds a plain pointer to the context state. Each step
    // tolerates being repeated: a test may call this between cases, and TearDown() calls it again.
    device_.reset();
    if (gl_state_) gl_state_->ReleaseCurrent(nullptr);
    gl_state_ = nullptr;
    if (gl::SharedGLContext::Get()) {
      EXPECT_TRUE(gl::SharedGLContext::Get()->MakeCurrent());
    }
  }

  gpu::SharedContextState* store_state() { return context_state_.get(); }

  // A device on a pbuffer of `format`, the shared context current on it.
  void MakeDevice(gl::GLSurfaceFormat format, bool async = false) {
    base::scoped_refptr<gl::GLSurface> pbuffer =
        gl::init::CreateOffscreenGLSurfaceWithFormat(kSize, format);
    ASSERT_TRUE(pbuffer);
    surface_ = base::MakeRefCounted<DCLayerSurface>(pbuffer, async);
    // The context has to be current on the surface before the device is constructed, because the
    // device picks its colour type from the framebuffer's alpha bits.
    gl_state_ = gpu::MakeGLContextStateOn(surface_);
    ASSERT_TRUE(gl_state_);
    // The device receives the mailbox manager, the representation factory, the context state and
    // the memory tracker as plain pointers, so the fixture must keep them alive longer than the
    // device. The completion callback ignores its arguments; tests look at the device's state
    // instead.
    device_ = std::make_unique<SkiaOutputDeviceGL>(
        &mailbox_manager_, &representations_, gl_state_.get(), surface_,
        base::MakeRefCounted<gpu::gles2::FeatureInfo>(gpu::GpuDriverBugWorkarounds(),
                                                      gpu::GpuFeatureInfo()),
        &device_memory_, base::BindRepeating([](gpu::SwapBuffersCompleteParams, const gfx::Size&,
                                                gfx::GpuFenceHandle) {}));
  }

  // The image is created for scanout, the usage under which the device can show it as an overlay.
  gpu::Mailbox MakeSharedImage() {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_.CreateSharedImage(mailbox, static_cast<ResourceFormat>(0), kSize,
                                           gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
                                           kPremul_SkAlphaType, gpu::kNullSurfaceHandle,
                                           gpu::SHARED_IMAGE_USAGE_SCANOUT));
    return mailbox;
  }

  // A legacy texture whose base level shows an image.
  gpu::Mailbox MakeLegacyTexture() {
    const gpu::Mailbox mailbox = gpu::Mailbox::Generate();
    auto texture = base::MakeRefCounted<gpu::gles2::TexturePassthrough>(1u, GL_TEXTURE_2D);
    sk_sp<SkSurface> pixels = SkSurface::MakeRasterN32Premul(kSize.width(), kSize.height());
    texture->SetLevelImage(
        base::MakeRefCounted<gpu::MemoryImage>(pixels->makeImageSnapshot(), gfx::ColorSpace()),
        gpu::TextureBase::ImageState::kBound);
    // The texture is registered with the mailbox manager and not as a shared image, so the device
    // has to find it by its legacy path.
    mailbox_manager_.ProduceTexture(mailbox, texture);
    return mailbox;
  }

  // Whether a client could write the image now: not while the display reads it.
  bool Writable(const gpu::Mailbox& mailbox) {
    // A mailbox with no shared image behind it yields no representation and counts as not
    // writable. The write access is a temporary that ends with the return expression, so asking
    // leaves no lock behind. Uncleared access is allowed because the tests never draw into these
    // images.
    auto skia = representations_.ProduceSkia(mailbox, context_state_);
    return skia &&
           skia->BeginScopedWriteAccess(
               1, SkSurfaceProps(), nullptr, nullptr,
               gpu::SharedImageRepresentationSkia::AllowUnclearedAccess::kYes) != nullptr;
  }

  // An empty second mailbox stands for a layer with a single plane.
  static DCLayerOverlay Layer(const gpu::Mailbox& first, const gpu::Mailbox& second,
                              int z_order) {
    DCLayerOverlay layer;
    layer.mailbox[0] = first;
    layer.mailbox[1] = second;
    layer.z_order = z_order;
    return layer;
  }

  // Schedules one single-plane layer per image. The z-order is taken from the list size before the
  // push, so two images get 1 and 2.
  void Schedule(const std::vector<gpu::Mailbox>& images) {
    std::vector<DCLayerOverlay> layers;
    for (const gpu::Mailbox& image : images)
      layers.push_back(Layer(image, gpu::Mailbox(), static_cast<int>(layers.size()) + 1));
    device_->ScheduleOverlays(std::move(layers));
  }

  void Swap() { device_->SwapBuffers(base::DoNothing(), OutputSurfaceFrame()); }

  // Given to the device alone, so its size is exactly the device's backbuffer estimate. Declared
  // before the device, it is also destroyed after it.
  gpu::MemoryTracker device_memory_{gpu::CommandBufferId::FromUnsafeValue(2), 0, nullptr};
  base::scoped_refptr<DCLayerSurface> surface_;
  base::scoped_refptr<gpu::SharedContextState> gl_state_;
  std::unique_ptr<SkiaOutputDeviceGL> device_;
};

// The framebuffer's alpha bits, read from the real context, choose the colour type, and the
// colour type the storage format that the backbuffer estimate is made of (rows aligned to 4).
TEST_F(SkiaOutputDeviceGLTest, ColorTypeFollowsTheFramebufferAlphaBits) {
  struct Case {
    bool rgb565;
    SkColorType color_type;
    uint32_t storage_format;
    // Bytes of one image: full rows include padding, the last one does not. For RGBA8 that is 12 +
    // 12 = 24, for RGB565 8 + 6 = 14.
    uint64_t image_bytes;
  };
  const Case cases[] = {
      {false, kRGBA_8888_SkColorType, GL_RGBA8, 3 * 4 + 3 * 4},
      // Six-byte rows padded to eight, but for the last.
      {true, kRGB_565_SkColorType, GL_RGB565, 8 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb565 ? "RGB565" : "RGBA8");
    gl::GLSurfaceFormat format;
    if (c.rgb565) format.SetRGB565();
    MakeDevice(format);
    GLint alpha_bits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    // Checks the premise first: if the driver chose a configuration with other alpha bits, the
    // expectations below would say nothing about the device.
    ASSERT_EQ(alpha_bits == 0, c.rgb565) << "the pbuffer configuration has other alpha bits";

    const auto& color_types = device_->capabilities().sk_color_types;
    EXPECT_EQ(color_types[static_cast<size_t>(gfx::BufferFormat::RGBA_8888)], c.color_type);
    EXPECT_EQ(color_types[static_cast<size_t>(gfx::BufferFormat::BGRX_8888)], c.color_type);
    // The half-float entry is the same in both cases: it does not depend on the alpha bits.
    EXPECT_EQ(color_types[static_cast<size_t>(gfx::BufferFormat::RGBA_F16)],
              kRGBA_F16_SkColorType);
    EXPECT_TRUE(device_->capabilities().uses_default_gl_framebuffer);
    EXPECT_EQ(device_->capabilities().pending_swap_params.default_limit, 1);

    ASSERT_TRUE(device_->Reshape(kSize, 1.0, gfx::ColorSpace::CreateSRGB(),
                                 gfx::BufferFormat::RGBA_8888, gfx::OverlayTransform()));
    EXPECT_EQ(device_->framebuffer_storage_format_for_testing(), c.storage_format);
    // The estimate counts the image twice: 48 bytes for RGBA8 and 28 for RGB565.
    EXPECT_EQ(device_memory_.GetSize(), c.image_bytes * 2);
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->sk_surface()->width(), kSize.width());
    // Closed before the next reshape, so no paint is open while the framebuffer changes format.
    paint.reset();

    ASSERT_TRUE(device_->Reshape(kSize, 1.0, gfx::ColorSpace::CreateSRGB(),
                                 gfx::BufferFormat::RGBA_F16, gfx::OverlayTransform()));
    EXPECT_EQ(device_->framebuffer_storage_format_for_testing(), uint32_t{GL_RGBA16F});
    // Eight bytes a pixel give rows of 24 bytes, 48 for an image and 96 for two. An exact 96 also
    // shows that the reshape replaced the earlier estimate instead of adding to it.
    EXPECT_EQ(device_memory_.GetSize(), uint64_t{3 * 8 * 2 * 2});
    // The next case needs a pbuffer of another format and a tracker that is back at zero.
    DestroyDevice();
  }
}

// What the frame drew reaches the window's real framebuffer, upright.
TEST_F(SkiaOutputDeviceGLTest, SwapShowsTheFrameInTheFramebuffer) {
  MakeDevice(gl::GLSurfaceFormat());
  ASSERT_TRUE(device_->Reshape(kSize, 1.0, gfx::ColorSpace::CreateSRGB(),
                               gfx::BufferFormat::RGBA_8888, gfx::OverlayTransform()));
  {
    // The inner block ends the paint before the swap, which is when the frame is copied to the
    // framebuffer.
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device_->BeginScopedPaint(false);
    ASSERT_TRUE(paint);
    paint->GetCanvas()->clear(SK_ColorBLUE);
    SkPaint red;
    red.setColor(SK_ColorRED);
    paint->GetCanvas()->drawRect(SkRect::MakeWH(kSize.width(), 1), red);
  }
  Swap();

  // Binds the default framebuffer explicitly, so the reads don't depend on what the swap left
  // bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  uint8_t top[4] = {};
  uint8_t bottom[4] = {};
  // GL counts rows from the bottom, so the red row drawn at Skia's y = 0 is read at y = 1, and the
  // blue one at y = 0.
  glReadPixels(0, kSize.height() - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
  EXPECT_EQ(std::vector<uint8_t>(top, top + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(SkiaOutputDeviceGLReshapeTest, FailuresWithinASecondAreALoop) {
  // The time of the previous failure is shared by the process, so the first call just sets a known
  // starting point and its result is ignored. The gaps that follow are 0.5 s, 1.5 s, 0.999999 s
  // and exactly 1 s; the last shows that a full second no longer counts as a loop.
  const base::TimeTicks start = base::TimeTicks() + base::Seconds(1000);
  (void)SkiaOutputDeviceGL::IsReshapeFailureLoop(start);
  EXPECT_TRUE(SkiaOutputDeviceGL::IsReshapeFailureLoop(start + base::Milliseconds(500)));
  EXPECT_FALSE(SkiaOutputDeviceGL::IsReshapeFailureLoop(start + base::Milliseconds(2000)));
  EXPECT_TRUE(SkiaOutputDeviceGL::IsReshapeFailureLoop(start + base::Microseconds(2'999'999)));
  EXPECT_FALSE(SkiaOutputDeviceGL::IsReshapeFailureLoop(start + base::Microseconds(3'999'999)));
}

TEST_F(SkiaOutputDeviceGLTest, ScheduleOverlaysSkipsLayersWithoutImages) {
  MakeDevice(gl::GLSurfaceFormat());
  const gpu::Mailbox shared = MakeSharedImage();
  const gpu::Mailbox shared2 = MakeSharedImage();
  const gpu::Mailbox legacy = MakeLegacyTexture();
  // A well-formed shared image mailbox under which nothing was ever created.
  const gpu::Mailbox missing = gpu::Mailbox::GenerateForSharedImage();
  const gpu::Mailbox zero;
  struct Scheduled {
    int z_order;
    bool second_plane;
  };
  struct Case {
    const char* name;
    std::vector<DCLayerOverlay> layers;
    std::vector<Scheduled> scheduled;
  };
  // A layer is dropped whole when either of its named images is missing, even if the other exists,
  // and the layers after it still go through. The z-order tells which one survived: in the last
  // two cases it is 2.
  const Case cases[] = {
      {"one plane", {Layer(shared, zero, 1)}, {{1, false}}},
      {"two planes", {Layer(shared, shared2, 1)}, {{1, true}}},
      {"legacy texture", {Layer(legacy, zero, 1)}, {{1, false}}},
      {"missing first image", {Layer(missing, zero, 1), Layer(shared, zero, 2)}, {{2, false}}},
      {"missing second image", {Layer(shared, missing, 1), Layer(shared2, zero, 2)}, {{2, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface_->layers().clear();
    device_->ScheduleOverlays(c.layers);
    ASSERT_EQ(surface_->layers().size(), c.scheduled.size());
    for (size_t i = 0; i < c.scheduled.size(); ++i) {
      const ui::DCRendererLayerParams& params = *surface_->layers()[i];
      EXPECT_EQ(params.z_order, c.scheduled[i].z_order);
      EXPECT_TRUE(params.images[0]);
      EXPECT_EQ(params.images[1] != nullptr, c.scheduled[i].second_plane);
    }
    // Completes the frame, so the next case does not start with this one's images still scheduled.
    Swap();
  }
}

// An image scheduled in one frame and not the next loses its record when the next frame's swap
// completes; one scheduled in both keeps it, its read ended after each swap and reopened when
// scheduled again.
TEST_F(SkiaOutputDeviceGLTest, SynchronousSwapPrunesOverlayRecords) {
  MakeDevice(gl::GLSurfaceFormat());
  const gpu::Mailbox kept = MakeSharedImage();
  const gpu::Mailbox dropped = MakeSharedImage();
  using Mailboxes = std::vector<gpu::Mailbox>;

  Schedule({kept, dropped});
  EXPECT_FALSE(Writable(kept));
  Swap();
  EXPECT_TRUE(device_->overlays_in_read_for_testing().empty());
  // Both records survive the first swap, because no later frame has left either image out yet.
  EXPECT_EQ(device_->overlay_mailboxes_for_testing().size(), 2u);
  EXPECT_TRUE(Writable(kept));

  // This frame leaves one image out, so its swap drops that record and keeps the other.
  Schedule({kept});
  EXPECT_EQ(device_->overlays_in_read_for_testing(), Mailboxes{kept});
  Swap();
  EXPECT_EQ(device_->overlay_mailboxes_for_testing(), Mailboxes{kept});
  EXPECT_TRUE(device_->overlays_in_read_for_testing().empty());
  EXPECT_TRUE(Writable(kept));
  EXPECT_TRUE(Writable(dropped));
}

// Asynchronous completions release images as synchronous ones do, but only once no frame still
// waiting to be shown needs them.
TEST_F(SkiaOutputDeviceGLTest, AsynchronousCompletionReleasesOverlays) {
  // Each Swap() below now leaves a completion waiting, so two frames are in flight at once.
  MakeDevice(gl::GLSurfaceFormat(), /*async=*/true);
  const gpu::Mailbox first_only = MakeSharedImage();
  const gpu::Mailbox second_only = MakeSharedImage();
  using Mailboxes = std::vector<gpu::Mailbox>;

  Schedule({first_only});
  Swap();
  Schedule({second_only});
  Swap();
  EXPECT_FALSE(Writable(first_only));
  EXPECT_FALSE(Writable(second_only));

  // Completes the first frame. Its image can be written again, while the second frame's read stays
  // open. The first image's record remains for now, hence two records.
  surface_->CompleteOldestSwap();
  EXPECT_TRUE(Writable(first_only));
  EXPECT_FALSE(Writable(second_only)) << "still to be shown";
  EXPECT_EQ(device_->overlay_mailboxes_for_testing().size(), 2u);

  // The second completion drops the record of the image its frame did not use. Its own image keeps
  // a record, with the read ended.
  surface_->CompleteOldestSwap();
  EXPECT_EQ(device_->overlay_mailboxes_for_testing(), Mailboxes{second_only});
  EXPECT_TRUE(device_->overlays_in_read_for_testing().empty());
  EXPECT_TRUE(Writable(second_only));
}

}  // namespace
}  // namespace loom
