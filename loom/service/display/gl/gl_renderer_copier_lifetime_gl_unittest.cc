/*
 * Exercises the GL copier by itself: who owns its textures, cached per-source objects and transfer
 * buffers, when each is let go, and on which thread a result is delivered and readable. The
 * fixture uploads a small gradient texture and builds a copier over a context whose shared images
 * go through a recording interface. A test makes a request whose callback fills a holder on its
 * stack, starts the copy, and then pumps the message loop until the holder is answered. After that
 * it releases results, ages the caches or destroys the copier, and checks what remains.
 */
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer_copier.h"
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "testing/display/forwarding_context_provider.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/gl/gl_test_drawing.h"

namespace loom {
namespace {

using Format = CopyOutputRequest::ResultFormat;
using Destination = CopyOutputRequest::ResultDestination;

// Odd in both directions, so chroma rounds up: (13 + 1) / 2 = 7 by (9 + 1) / 2 = 5 samples, the
// plane sizes used throughout. It is also small enough for the gradient to fit in a byte: x * 16
// reaches 192 and y * 16 reaches 128.
constexpr gfx::Size kSourceSize(13, 9);
constexpr base::TimeDelta kLifetimeTimeout = base::test::kThreadTimeout;

// Filled in by the callback that Request() binds. Answers are counted rather than flagged, so that
// a second delivery shows up as 2.
struct LifetimeResultHolder {
  std::unique_ptr<CopyOutputResult> result;
  int answers = 0;
  std::thread::id answered_on;
};

// Images of the test's shared-image store, as the context's users make them.
class StoreSharedImageInterface : public gpu::SharedImageInterface {
 public:
  explicit StoreSharedImageInterface(gpu::SharedImageFactory* factory) : factory_(factory) {}

  // Makes the name first and registers the image under it second. The factory takes surface_handle
  // before usage, the reverse of this signature. A failed creation is reported as a test failure,
  // yet the mailbox is still returned.
  gpu::Mailbox CreateSharedImage(ResourceFormat format, const gfx::Size& size,
                                 const gfx::ColorSpace& color_space, GrSurfaceOrigin surface_origin,
                                 SkAlphaType alpha_type, uint32_t usage,
                                 gpu::SurfaceHandle surface_handle) override {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_->CreateSharedImage(mailbox, format, size, color_space, surface_origin,
                                            alpha_type, surface_handle, usage));
    return mailbox;
  }
  // Creates nothing and records nothing; the caller gets a default mailbox.
  gpu::Mailbox CreateSharedImage(gfx::GpuMemoryBuffer*, gfx::BufferPlane, const gfx::ColorSpace&,
                                 GrSurfaceOrigin, SkAlphaType, uint32_t) override {
    return gpu::Mailbox();
  }
  gpu::SyncToken GenerateUnverifiedSyncToken() override { return gpu::SyncToken(); }
  void DestroySharedImage(const gpu::SyncToken&, const gpu::Mailbox& mailbox) override {
    // Recorded before the factory is asked, so a destruction that the factory refuses is still
    // listed.
    destroyed.push_back(mailbox);
    EXPECT_TRUE(factory_->DestroySharedImage(mailbox));
  }

  // In order of destruction with duplicates kept, so releasing one image twice would leave two
  // entries.
  std::vector<gpu::Mailbox> destroyed;

 private:
  gpu::SharedImageFactory* const factory_;
};

// The copier on its own, reading a texture whose pixel (x, y) (top row first) is
// (x * 16, y * 16, 200, 255).
class GLRendererCopierLifetimeTest : public GLRendererGLTest {
 protected:
  // The base fixture goes first because the context and the image factory used here come from it.
  // The copier is made last, over the finished provider.
  void SetUp() override {
    GLRendererGLTest::SetUp();
    images_ = std::make_unique<StoreSharedImageInterface>(factory_.get());
    // Images made through the test's interface, so that the test sees which the copier destroys.
    copier_context_ =
        base::MakeRefCounted<ForwardingContextProvider>(context_.get(), images_.get());
    framebuffer_ =
        MakeTextureFramebuffer(gl(), kSourceSize.width(), kSourceSize.height(), &source_texture_);
    std::vector<uint8_t> pixels;
    // Rows go in bottom-up, as GL stores them; the source is then flipped.
    for (int y = kSourceSize.height() - 1; y >= 0; --y) {
      for (int x = 0; x < kSourceSize.width(); ++x) {
        pixels.insert(pixels.end(), {uint8_t(x * 16), uint8_t(y * 16), 200, 255});
      }
    }
    gl()->BindTexture(GL_TEXTURE_2D, source_texture_);
    gl()->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSourceSize.width(), kSourceSize.height(), GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels.data());
    copier_ = std::make_unique<GLRendererCopier>(copier_context_.get(), &deleter_);
  }
  // The copier and the GL objects go while the base fixture's context still exists. Resetting the
  // copier does nothing in a test that has already destroyed it.
  void TearDown() override {
    copier_.reset();
    gl()->DeleteFramebuffers(1, &framebuffer_);
    gl()->DeleteTextures(1, &source_texture_);
    GLRendererGLTest::TearDown();
  }

  // The callback keeps a bare pointer to the holder, so the holder has to outlive the request,
  // including a request that is answered only when it is dropped.
  std::unique_ptr<CopyOutputRequest> Request(Format format, Destination destination,
                                             LifetimeResultHolder* holder) {
    return std::make_unique<CopyOutputRequest>(
        format, destination,
        base::BindOnce(
            [](LifetimeResultHolder* holder, std::unique_ptr<CopyOutputResult> result) {
              holder->result = std::move(result);
              ++holder->answers;
              holder->answered_on = std::this_thread::get_id();
            },
            holder));
  }

  // Copies all of the source texture, with its framebuffer bound as the renderer does.
  void Copy(std::unique_ptr<CopyOutputRequest> request) {
    gl()->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    copy_output::RenderPassGeometry geometry;
    // All three rectangles are the whole source, which makes this an unscaled copy with nothing
    // cropped.
    geometry.result_bounds = gfx::Rect(kSourceSize);
    geometry.result_selection = gfx::Rect(kSourceSize);
    geometry.sampling_bounds = gfx::Rect(kSourceSize);
    copier_->CopyFromTextureOrFramebuffer(std::move(request), geometry, GL_RGBA, source_texture_,
                                          kSourceSize, /*flipped_source=*/true,
                                          gfx::ColorSpace::CreateSRGB());
  }

  // Keeps running this sequence's tasks for the length of the delay, which is what lets posted
  // readback work finish; a plain sleep would block it.
  void RunFor(base::TimeDelta delay) {
    base::RunLoop loop;
    base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, loop.QuitClosure(), delay);
    loop.Run();
  }
  // Polls in steps of a millisecond. It returns quietly on timeout too, so callers have to check
  // the answer count themselves.
  void WaitForAnswer(const LifetimeResultHolder& holder) {
    const base::TimeTicks deadline = base::TimeTicks::Now() + kLifetimeTimeout;
    while (!holder.answers && base::TimeTicks::Now() < deadline) RunFor(base::Milliseconds(1));
  }

  // Declared before the provider and the copier that are given pointers to it, so it is destroyed
  // after them.
  std::unique_ptr<StoreSharedImageInterface> images_;
  base::scoped_refptr<ForwardingContextProvider> copier_context_;
  TextureDeleter deleter_{nullptr};
  GLuint framebuffer_ = 0;
  GLuint source_texture_ = 0;
  std::unique_ptr<GLRendererCopier> copier_;
};

// No loop is run between the copy and the first check: a texture result has to arrive before
// Copy() returns.
TEST_P(GLRendererCopierLifetimeTest, ATextureResultHoldsTheCopyAndIsReleasedOnce) {
  LifetimeResultHolder holder;
  Copy(Request(Format::RGBA, Destination::kNativeTextures, &holder));
  ASSERT_EQ(holder.answers, 1);
  const CopyOutputResult::TextureResult* texture = holder.result->GetTextureResult();
  ASSERT_TRUE(texture);
  EXPECT_EQ(holder.result->rect(), gfx::Rect(kSourceSize));

  {
    // The inner scope ends the read access and drops the representation before the release
    // callback destroys the image.
    auto representation = representations_->ProduceGLTexture(texture->mailbox);
    ASSERT_TRUE(representation);
    auto access =
        representation->BeginScopedAccess(gpu::SharedImageRepresentationGLTexture::kReadAccessMode);
    ASSERT_TRUE(access);
    GLuint read_framebuffer = 0;
    gl()->GenFramebuffers(1, &read_framebuffer);
    gl()->BindFramebuffer(GL_FRAMEBUFFER, read_framebuffer);
    gl()->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               access->texture_id(), 0);
    // The texture keeps GL's order, bottom row first, as the source did.
    const std::vector<RGBA> pixels = ReadPixels(kSourceSize);
    for (int row = 0; row < kSourceSize.height(); ++row) {
      // Turns a stored row into a top-down one: row 0 is y = 9 - 1 - 0 = 8, so its first pixel
      // must be (0, 128, 200, 255).
      const int y = kSourceSize.height() - 1 - row;
      for (int x = 0; x < kSourceSize.width(); ++x) {
        ASSERT_EQ(pixels[row * kSourceSize.width() + x],
                  (RGBA{uint8_t(x * 16), uint8_t(y * 16), 200, 255}))
            << x << "," << y;
      }
    }
    gl()->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl()->DeleteFramebuffers(1, &read_framebuffer);
  }

  CopyOutputResult::ReleaseCallbacks release = holder.result->TakeTextureOwnership();
  ASSERT_EQ(release.size(), 1u);
  std::move(release[0]).Run(gpu::SyncToken(), false);
  // Comparing the whole list proves both that the result's image was destroyed exactly once and
  // that no other image was destroyed through this interface.
  EXPECT_EQ(images_->destroyed, std::vector<gpu::Mailbox>{texture->mailbox});
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLRendererCopierLifetimeTest, ASourcesObjectsAreFreedOnTheSixtiethUnusedFrame) {
  // The packer's objects: the CPU's planes of this unscaled sRGB source are read from its
  // framebuffer as it is, with no objects to keep.
  copier_context_->capabilities().software_rasterizer = false;
  // A request with no source token leaves nothing in the cache, as there is no identity under
  // which a later copy could find the objects.
  LifetimeResultHolder anonymous;
  Copy(Request(Format::I420_PLANES, Destination::kSystemMemory, &anonymous));
  EXPECT_EQ(copier_->cached_sources_for_testing(), 0u);

  LifetimeResultHolder named;
  auto request = Request(Format::I420_PLANES, Destination::kSystemMemory, &named);
  request->set_source(base::UnguessableToken::Create());
  Copy(std::move(request));
  EXPECT_EQ(copier_->cached_sources_for_testing(), 1u);
  // Starting from 1 makes one call fewer than kKeepalivePeriod, so the entry must survive the loop
  // and go on the single call after it.
  for (int frame = 1; frame < GLRendererCopier::kKeepalivePeriod; ++frame) {
    copier_->FreeUnusedCachedResources();
  }
  EXPECT_EQ(copier_->cached_sources_for_testing(), 1u);
  copier_->FreeUnusedCachedResources();
  EXPECT_EQ(copier_->cached_sources_for_testing(), 0u);

  // Both readbacks still complete, the buffers being their own.
  WaitForAnswer(anonymous);
  WaitForAnswer(named);
  ASSERT_EQ(named.answers, 1);
  // Tightly packed planes: 117 bytes of luma with stride 13, and 35 bytes for each chroma plane
  // with stride 7.
  std::vector<uint8_t> y(13 * 9), u(7 * 5), v(7 * 5);
  EXPECT_TRUE(named.result->ReadI420Planes(y.data(), 13, u.data(), 7, v.data(), 7));
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A planes result gives its transfer buffer back: the next copy of that size reads into it
// and must show its own pixels, and a buffer no copy takes is freed with the unused sources.
TEST_P(GLRendererCopierLifetimeTest, APlanesBufferServesTheNextCopyAndIsFreedWhenUnused) {
  LifetimeResultHolder first;
  Copy(Request(Format::I420_PLANES, Destination::kSystemMemory, &first));
  WaitForAnswer(first);
  ASSERT_EQ(first.answers, 1);
  // While the result is alive the buffer belongs to it. Only dropping the result makes the buffer
  // spare.
  EXPECT_FALSE(copier_->holds_spare_transfer_buffer_for_testing());
  first.result.reset();
  EXPECT_TRUE(copier_->holds_spare_transfer_buffer_for_testing());

  // The source turns black: luma 16 and neutral chroma everywhere.
  const std::vector<uint8_t> black(kSourceSize.GetArea() * 4, 0);
  gl()->BindTexture(GL_TEXTURE_2D, source_texture_);
  gl()->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSourceSize.width(), kSourceSize.height(), GL_RGBA,
                      GL_UNSIGNED_BYTE, black.data());
  LifetimeResultHolder second;
  Copy(Request(Format::I420_PLANES, Destination::kSystemMemory, &second));
  // The spare is taken as soon as the copy starts, not when its answer arrives.
  EXPECT_FALSE(copier_->holds_spare_transfer_buffer_for_testing());
  WaitForAnswer(second);
  ASSERT_EQ(second.answers, 1);
  std::vector<uint8_t> y(13 * 9), u(7 * 5), v(7 * 5);
  ASSERT_TRUE(second.result->ReadI420Planes(y.data(), 13, u.data(), 7, v.data(), 7));
  EXPECT_EQ(y, std::vector<uint8_t>(y.size(), 16));
  EXPECT_EQ(u, std::vector<uint8_t>(u.size(), 128));
  EXPECT_EQ(v, std::vector<uint8_t>(v.size(), 128));
  second.result.reset();

  ASSERT_TRUE(copier_->holds_spare_transfer_buffer_for_testing());
  // The same count as for cached sources: the spare outlasts kKeepalivePeriod - 1 calls and is
  // freed by the next one.
  for (int frame = 1; frame < GLRendererCopier::kKeepalivePeriod; ++frame) {
    copier_->FreeUnusedCachedResources();
  }
  EXPECT_TRUE(copier_->holds_spare_transfer_buffer_for_testing());
  copier_->FreeUnusedCachedResources();
  EXPECT_FALSE(copier_->holds_spare_transfer_buffer_for_testing());
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLRendererCopierLifetimeTest, ReadbacksInFlightEndWithTheCopierAndSentResultsGoDark) {
  // These two are delivered but deliberately not read yet, so their pixels are first asked for
  // after the copier has gone.
  LifetimeResultHolder sent;
  Copy(Request(Format::RGBA, Destination::kSystemMemory, &sent));
  WaitForAnswer(sent);
  ASSERT_EQ(sent.answers, 1);
  LifetimeResultHolder sent_planes;
  Copy(Request(Format::NV12_PLANES, Destination::kSystemMemory, &sent_planes));
  WaitForAnswer(sent_planes);
  ASSERT_EQ(sent_planes.answers, 1);

  LifetimeResultHolder in_flight[3];
  Copy(Request(Format::RGBA, Destination::kSystemMemory, &in_flight[0]));
  Copy(Request(Format::I420_PLANES, Destination::kSystemMemory, &in_flight[1]));
  Copy(Request(Format::NV12_PLANES, Destination::kSystemMemory, &in_flight[2]));
  // Guards the premise: no loop has run since the three copies began, so all of them must still be
  // pending when the copier is destroyed.
  ASSERT_EQ(copier_->pending_workflows_for_testing(), 3u);
  copier_.reset();
  for (const LifetimeResultHolder& holder : in_flight) WaitForAnswer(holder);
  // Whatever else was posted runs too: an answer sent twice would show.
  base::RunLoop().RunUntilIdle();

  // The copier answers none of them; each request, dropped unanswered, tells its requester
  // with an empty result.
  for (const LifetimeResultHolder& holder : in_flight) {
    ASSERT_EQ(holder.answers, 1);
    EXPECT_TRUE(holder.result->IsEmpty());
  }
  // The buffers have the full size and the strides are valid (13 * 4 = 52 for RGBA, 7 * 2 = 14 for
  // interleaved chroma), so a refused read can only come from the lost copier.
  std::vector<uint8_t> rgba(kSourceSize.GetArea() * 4);
  EXPECT_FALSE(sent.result->ReadRGBAPlane(rgba.data(), kSourceSize.width() * 4));
  EXPECT_TRUE(sent.result->AsSkBitmap().drawsNothing());
  std::vector<uint8_t> y(13 * 9), uv(14 * 5);
  EXPECT_FALSE(sent_planes.result->ReadNV12Planes(y.data(), 13, uv.data(), 14));
  // Dropping results after their copier must work as well; the GL error check below covers it.
  sent.result.reset();
  sent_planes.result.reset();
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The shader's planes stay in a buffer of the context, so they are answered on its sequence.
TEST_P(GLRendererCopierLifetimeTest, PlanesAskedForElsewhereAreAnsweredOnTheCopiersSequence) {
  // The copier was already built in SetUp(), so this takes effect only because the flag is
  // consulted at the copy. It must be set before Copy().
  copier_context_->capabilities().software_rasterizer = false;
  base::Thread other("other");
  ASSERT_TRUE(other.Start());
  LifetimeResultHolder holder;
  auto request = Request(Format::I420_PLANES, Destination::kSystemMemory, &holder);
  request->set_result_task_runner(other.task_runner());
  Copy(std::move(request));
  WaitForAnswer(holder);
  ASSERT_EQ(holder.answers, 1);
  // The answer arrives on the test's own thread although the request named the other one. That is
  // also why the plain counter in the holder is enough here.
  EXPECT_EQ(holder.answered_on, std::this_thread::get_id());
  std::vector<uint8_t> y(13 * 9), u(7 * 5), v(7 * 5);
  ASSERT_TRUE(holder.result->ReadI420Planes(y.data(), 13, u.data(), 7, v.data(), 7));
  // Top-left pixel (0, 0, 200): luma 16 + 219 * 0.0722 * 200 / 255.
  EXPECT_NEAR(y[0], 28, 1);
  holder.result.reset();
  other.Stop();
}

// On a software rasteriser the planes are converted from an RGBA readback, which moves into
// memory before it leaves: the result goes where it was asked for and is read there, the
// context untouched.
TEST_P(GLRendererCopierLifetimeTest, CPUPlanesAskedForElsewhereAreReadThereWithoutTheContext) {
  // The test relies on the fixture's context reporting a software rasteriser; otherwise the copy
  // would take the shader's path.
  ASSERT_TRUE(copier_context_->ContextCapabilities().software_rasterizer);
  base::Thread other("other");
  ASSERT_TRUE(other.Start());
  // Written on the other thread and read here only once `answered` is seen to be set. The planes
  // are sized beforehand: 117 luma bytes, and 5 rows of 7 U, V pairs.
  struct Answer {
    std::thread::id answered_on;
    bool read = false;
    std::vector<uint8_t> y = std::vector<uint8_t>(13 * 9);
    std::vector<uint8_t> uv = std::vector<uint8_t>(14 * 5);
  } answer;
  std::atomic<bool> answered{false};
  auto request = std::make_unique<CopyOutputRequest>(
      Format::NV12_PLANES, Destination::kSystemMemory,
      base::BindOnce(
          [](Answer* answer, std::atomic<bool>* answered,
             std::unique_ptr<CopyOutputResult> result) {
            answer->answered_on = std::this_thread::get_id();
            answer->read = result->ReadNV12Planes(answer->y.data(), 13, answer->uv.data(), 14);
            // The result is destroyed on the other thread, before the flag is set, so none of it
            // is left once the test goes on.
            result.reset();
            // The release store pairs with the acquire loads below, making the thread id, the read
            // flag and the plane bytes visible to the test thread.
            answered->store(true, std::memory_order_release);
          },
          &answer, &answered));
  request->set_result_task_runner(other.task_runner());
  Copy(std::move(request));
  const base::TimeTicks deadline = base::TimeTicks::Now() + kLifetimeTimeout;
  // This sequence has to keep running while it waits, since the readback is finished here before
  // the result can leave for the other thread.
  while (!answered.load(std::memory_order_acquire) && base::TimeTicks::Now() < deadline) {
    RunFor(base::Milliseconds(1));
  }
  ASSERT_TRUE(answered.load(std::memory_order_acquire));
  EXPECT_NE(answer.answered_on, std::this_thread::get_id());
  EXPECT_TRUE(answer.read);
  // Top-left pixel (0, 0, 200): luma 16 + 219 * 0.0722 * 200 / 255; the last, lone chroma
  // block of the odd width and height is pixel (12, 8): (192, 128, 200).
  EXPECT_NEAR(answer.y[0], 28, 1);
  // Row 4 at stride 14, pair 6: byte 4 * 14 + 6 * 2 = 68 is U and byte 69, the last of 70, is V.
  // The pixel gives U = 128 + 28.67 * 224 / 255 = 153.2 and V = 128 + 28.70 * 224 / 255 = 153.2.
  // Any texel from beyond the edge mixed into the block would shift them.
  EXPECT_NEAR(answer.uv[4 * 14 + 6 * 2],
              128 + (-0.1146 * 192 - 0.3854 * 128 + 0.5 * 200) * 224 / 255, 1);
  EXPECT_NEAR(answer.uv[4 * 14 + 6 * 2 + 1],
              128 + (0.5 * 192 - 0.4542 * 128 - 0.0458 * 200) * 224 / 255, 1);
  // Joins the thread while the locals its callback points to are still in scope.
  other.Stop();
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererCopierLifetimeTest);

}  // namespace
}  // namespace loom
