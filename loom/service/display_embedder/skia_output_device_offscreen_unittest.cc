/*
 * Drives an offscreen device on a GL-type shared context and checks three things: how long its
 * backbuffer lives, what an undrawn frame holds, and how swaps complete. Backbuffer lifetime is
 * watched from two sides, the texture ids in the context's store and the bytes charged to the
 * memory tracker, so a leak in either one shows. A device needs a successful Reshape before there
 * is a texture to look at. Swap results reach the fixture through the completion callback and
 * gather in one shared list.
 */
#include "loom/service/display_embedder/skia_output_device_offscreen.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/skia/gpu/texture_store.h"
#include "platform/skia/sk_bitmap.h"

namespace loom {
namespace {

// Twelve pixels, which at four bytes each make the 48 bytes that the first test expects as the
// estimate.
constexpr gfx::Size kOffscreenSize(4, 3);

class SkiaOutputDeviceOffscreenTest : public testing::Test {
 protected:
  SkiaOutputDeviceOffscreenTest() {
    EXPECT_TRUE(
        context_state_->InitializeGrContext(gpu::GpuPreferences(), gpu::GpuDriverBugWorkarounds()));
  }

  // The device gets raw pointers to the tracker and the completion list, so it must not outlive
  // the fixture. The tests keep it in a local variable, which is destroyed before the fixture's
  // members.
  std::unique_ptr<SkiaOutputDeviceOffscreen> MakeDevice(bool has_alpha) {
    return std::make_unique<SkiaOutputDeviceOffscreen>(
        context_state_, gfx::SurfaceOrigin::kTopLeft, has_alpha, &memory_tracker_,
        base::BindRepeating([](std::vector<gpu::SwapBuffersCompleteParams>* completions,
                               gpu::SwapBuffersCompleteParams params, const gfx::Size&,
                               gfx::GpuFenceHandle) { completions->push_back(params); },
                            &completions_));
  }

  static bool Reshape(SkiaOutputDevice* device, const gfx::Size& size) {
    return device->Reshape(size, 1.0, gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888,
                           gfx::OverlayTransform());
  }

  // Looks the id up in the context's store rather than asking the device, so it also works for a
  // texture the device has already let go.
  bool TextureExists(GrGLuint id) {
    return context_state_->gr_context()->threadSafeProxy()->textures()->Find(id) != nullptr;
  }

  // Gives 0 for a texture without GL info. GL reserves that name, so a caller can take a nonzero
  // result as a real texture.
  static GrGLuint TextureId(const GrBackendTexture& texture) {
    GrGLTextureInfo info;
    return texture.getGLTextureInfo(&info) ? info.fID : 0;
  }

  // The top-left pixel of what the device's surface holds after its work is drawn.
  static SkColor FirstPixel(SkiaOutputDevice* device) {
    std::unique_ptr<SkiaOutputDevice::ScopedPaint> paint = device->BeginScopedPaint(false);
    EXPECT_TRUE(paint);
    // EXPECT_TRUE only records the failure and carries on, so this return keeps a null paint from
    // being dereferenced below.
    if (!paint) return 0;
    SkBitmap pixels;
    EXPECT_TRUE(pixels.tryAllocPixels(
        SkImageInfo::MakeN32Premul(kOffscreenSize.width(), kOffscreenSize.height())));
    EXPECT_TRUE(paint->sk_surface()->readPixels(pixels.pixmap(), 0, 0));
    return pixels.pixmap().getColor(0, 0);
  }

  base::scoped_refptr<gpu::SharedContextState> context_state_ =
      base::MakeRefCounted<gpu::SharedContextState>(nullptr, nullptr, nullptr, false,
                                                    gpu::SharedContextState::ContextLostCallback(),
                                                    gpu::GrContextType::kGL, nullptr, false);
  gpu::MemoryTracker memory_tracker_{gpu::CommandBufferId::FromUnsafeValue(1), 0, nullptr};
  std::vector<gpu::SwapBuffersCompleteParams> completions_;
};

TEST_F(SkiaOutputDeviceOffscreenTest, EnsureBackbufferKeepsTheOneInPlace) {
  auto device = MakeDevice(/*has_alpha=*/true);
  ASSERT_TRUE(Reshape(device.get(), kOffscreenSize));
  const GrGLuint first = TextureId(device->backbuffer_for_testing());
  ASSERT_NE(first, 0u);
  const uint64_t estimate = memory_tracker_.GetSize();
  EXPECT_EQ(estimate, uint64_t{kOffscreenSize.width() * kOffscreenSize.height() * 4});

  device->EnsureBackbuffer();
  EXPECT_EQ(TextureId(device->backbuffer_for_testing()), first);
  EXPECT_EQ(memory_tracker_.GetSize(), estimate);
  // Texture ids are handed out in order: no second texture was made.
  EXPECT_FALSE(TextureExists(first + 1));

  device->DiscardBackbuffer();
  // Discarding has to release both the texture and its charge; checking one alone would miss a
  // leak in the other.
  EXPECT_FALSE(TextureExists(first));
  EXPECT_EQ(memory_tracker_.GetSize(), 0u);
  // A discarded backbuffer comes back on request.
  device->EnsureBackbuffer();
  EXPECT_TRUE(device->backbuffer_for_testing().isValid());
  EXPECT_EQ(memory_tracker_.GetSize(), estimate);
}

TEST_F(SkiaOutputDeviceOffscreenTest, ReshapeReplacesTheBackbufferAndAnEmptySizeHasNone) {
  auto device = MakeDevice(/*has_alpha=*/true);
  ASSERT_TRUE(Reshape(device.get(), kOffscreenSize));
  const GrGLuint first = TextureId(device->backbuffer_for_testing());
  ASSERT_TRUE(Reshape(device.get(), gfx::Size(8, 8)));
  EXPECT_FALSE(TextureExists(first));
  // 256 bytes is the new texture alone. Had the old charge stayed, the total would be 48 + 256 =
  // 304.
  EXPECT_EQ(memory_tracker_.GetSize(), 8u * 8u * 4u);

  // An empty size is a successful reshape that leaves no texture, no charge and nothing to paint
  // on.
  ASSERT_TRUE(Reshape(device.get(), gfx::Size(0, 0)));
  EXPECT_FALSE(device->backbuffer_for_testing().isValid());
  EXPECT_EQ(memory_tracker_.GetSize(), 0u);
  EXPECT_EQ(device->BeginScopedPaint(false), nullptr);
}

TEST_F(SkiaOutputDeviceOffscreenTest, WithoutAlphaTheFirstFrameIsOpaqueBlack) {
  // Nothing is drawn between Reshape and the read, so the pixel shows what the device itself put
  // into a new backbuffer.
  const struct {
    bool has_alpha;
    bool emulated_opaque;
    SkColor first_pixel;
  } kCases[] = {{false, true, SK_ColorBLACK}, {true, false, SK_ColorTRANSPARENT}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.has_alpha);
    auto device = MakeDevice(c.has_alpha);
    ASSERT_TRUE(Reshape(device.get(), kOffscreenSize));
    EXPECT_EQ(device->is_emulated_rgbx(), c.emulated_opaque);
    EXPECT_EQ(FirstPixel(device.get()), c.first_pixel);
  }
}

TEST_F(SkiaOutputDeviceOffscreenTest, SwapsCompleteAtOnceInOrder) {
  auto device = MakeDevice(/*has_alpha=*/true);
  ASSERT_TRUE(Reshape(device.get(), kOffscreenSize));
  EXPECT_FALSE(device->capabilities().uses_default_gl_framebuffer);
  EXPECT_TRUE(device->capabilities().supports_post_sub_buffer);
  EXPECT_EQ(device->capabilities().output_surface_origin, gfx::SurfaceOrigin::kTopLeft);
  std::vector<uint32_t> feedback_flags;
  // Each call builds a fresh callback, since a once-callback can be run a single time and two
  // swaps need one each.
  auto feedback = [&feedback_flags] {
    return base::BindOnce(
        [](std::vector<uint32_t>* flags, const gfx::PresentationFeedback& feedback) {
          flags->push_back(feedback.flags);
        },
        &feedback_flags);
  };
  device->SwapBuffers(feedback(), OutputSurfaceFrame());
  // Checked straight after the call, with no task loop run in between, so a completion that was
  // merely posted would fail here.
  ASSERT_EQ(completions_.size(), 1u);
  device->PostSubBuffer(gfx::Rect(1, 1), feedback(), OutputSurfaceFrame());
  ASSERT_EQ(completions_.size(), 2u);
  for (size_t i = 0; i < completions_.size(); ++i) {
    // Swap ids start at 1, so entry 0 carries id 1 and entry 1 carries id 2, whichever of the two
    // calls made the swap.
    EXPECT_EQ(completions_[i].swap_response.swap_id, i + 1);
    EXPECT_EQ(completions_[i].swap_response.result, gfx::SwapResult::ACK);
  }
  EXPECT_EQ(feedback_flags, (std::vector<uint32_t>{0u, 0u}));
}

}  // namespace
}  // namespace loom
