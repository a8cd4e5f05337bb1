#ifndef TESTING_DISPLAY_EMBEDDER_GL_RENDERER_GL_TEST_FIXTURE_H_
#define TESTING_DISPLAY_EMBEDDER_GL_RENDERER_GL_TEST_FIXTURE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_gl.h"
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/surface_origin.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display/gl_renderer_test_fixture.h"
#include "testing/display_embedder/display_gl_context.h"
#include "testing/display_embedder/display_shared_images.h"
#include "testing/display_embedder/recording_context_provider_for_testing.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {

using RGBA = std::array<uint8_t, 4>;

// The output a display without a window gets, its rows stored either way up: bottom-left is
// what this output reports, top-left what an output presenting through buffers of its own does.
class DisplayGLOutputSurface : public GLOutputSurfaceOffscreen {
 public:
  DisplayGLOutputSurface(base::scoped_refptr<LoomProcessContextProvider> context_provider,
                         gfx::SurfaceOrigin origin)
      : GLOutputSurfaceOffscreen(std::move(context_provider)) {
    capabilities_.output_surface_origin = origin;
    BindToClient(&client_);
  }

  // For tests that give the output what the driver does not, such as a stencil.
  Capabilities& mutable_capabilities() { return capabilities_; }

  void SwapBuffers(OutputSurfaceFrame frame) override {
    swapped_sizes.push_back(frame.size);
    GLOutputSurfaceOffscreen::SwapBuffers(std::move(frame));
  }

  std::vector<gfx::Size> swapped_sizes;

 private:
  RecordingClient client_;
};

// Reads back the renderer's own render-pass backings through a framebuffer of the test's.
class BackedPassGLRenderer : public TestGLRenderer {
 public:
  using TestGLRenderer::render_pass_texture_for_testing;
  using TestGLRenderer::TestGLRenderer;
  ~BackedPassGLRenderer() override {
    if (read_framebuffer_) {
      output_surface_->context_provider()->ContextGL()->DeleteFramebuffers(1, &read_framebuffer_);
    }
  }

  gfx::Size BackingSize(AggregatedRenderPassId id) const {
    const ScopedRenderPassTexture* texture = render_pass_texture_for_testing(id);
    return texture ? texture->size() : gfx::Size();
  }

  // Binds the backing of `id` for reading; false when it has none.
  bool BindPassForReading(AggregatedRenderPassId id) {
    const ScopedRenderPassTexture* texture = render_pass_texture_for_testing(id);
    if (!texture) return false;
    gpu::gles2::GLES2Interface* gl = output_surface_->context_provider()->ContextGL();
    if (!read_framebuffer_) gl->GenFramebuffers(1, &read_framebuffer_);
    gl->BindFramebuffer(GL_FRAMEBUFFER, read_framebuffer_);
    gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(),
                             0);
    return gl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

 private:
  GLuint read_framebuffer_ = 0;
};

inline std::string OriginName(const testing::TestParamInfo<gfx::SurfaceOrigin>& info) {
  return info.param == gfx::SurfaceOrigin::kTopLeft ? "TopLeft" : "BottomLeft";
}

// Runs a suite of this fixture with both output origins.
#define INSTANTIATE_GL_RENDERER_TEST_SUITE(suite) \
  INSTANTIATE_TEST_SUITE_P(                       \
      Origins, suite,                             \
      testing::Values(gfx::SurfaceOrigin::kTopLeft, gfx::SurfaceOrigin::kBottomLeft), OriginName)

// The GL renderer drawing on the context a display really gets (`DisplayGLContext`), into the
// output of `DisplayGLOutputSurface` with the origin of the test's parameter. Every test frame
// must leave no GL error.
class GLRendererGLTest : public testing::TestWithParam<gfx::SurfaceOrigin>,
                         protected DisplaySharedImages,
                         protected GLRendererParts<BackedPassGLRenderer, DisplayGLOutputSurface> {
 protected:
  static constexpr gfx::Size kFrameSize = gfx::Size(16, 16);

  void SetUp() override {
    DisplayGLContext* display = DisplayGLContext::Get();
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->MakeCurrent());
    context_ = base::scoped_refptr<LoomProcessContextProvider>(display->provider());
    OpenSharedImages(display);
    MakeRenderer();
  }

  void TearDown() override {
    if (!context_) return;
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    renderer_.reset();
    provider_.reset();
    output_.reset();
    CloseSharedImages();
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    context_ = nullptr;
    // The renderer sets what it draws with and restores nothing.
    state_check_.RestoreState();
  }

  gfx::SurfaceOrigin origin() const { return GetParam(); }
  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  // A new output, provider and renderer, for settings or features changed since.
  void MakeRenderer() {
    MakeRendererParts(context_.get(), std::make_unique<DisplayGLOutputSurface>(context_, origin()));
  }

  // A frame of one transparent root pass whose one quad carries `resources` (read, not drawn).
  void DrawFrame(const std::vector<ResourceId>& resources = {}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kFrameSize), gfx::Rect(kFrameSize));
    root->has_transparent_background = true;
    SolidColorDrawQuad* quad = AddSolidQuad(root, gfx::Rect(kFrameSize));
    for (ResourceId id : resources) quad->resources.ids[quad->resources.count++] = id;
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    drawn_size_ = kFrameSize;
    renderer_->DrawFrame(&passes, 1.0f, kFrameSize, gfx::DisplayColorSpaces(), {});
  }

  // Draws `passes` (the root last) with their quads into an output of `size`.
  void DrawPasses(AggregatedRenderPassList* passes, const gfx::Size& size,
                  const gfx::DisplayColorSpaces& color_spaces = gfx::DisplayColorSpaces()) {
    renderer_->draw_quads = true;
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    drawn_size_ = size;
    renderer_->DrawFrame(passes, 1.0f, size, color_spaces, {});
  }

  // Runs this thread's tasks until `answered` holds (a copy's result is posted back to it), or
  // for as long as a test waits for another thread.
  static void RunTasksUntil(const std::function<bool()>& answered) {
    const base::TimeTicks deadline = base::TimeTicks::Now() + base::test::kThreadTimeout;
    while (!answered() && base::TimeTicks::Now() < deadline) {
      base::RunLoop loop;
      base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, loop.QuitClosure(),
                                                              base::Milliseconds(1));
      loop.Run();
    }
  }

  // The output's pixel at (x, y) of the root pass, rows counted from the top whichever way the
  // output stores them.
  RGBA OutputPixel(int x, int y) {
    output_->BindFramebuffer();
    const int row = origin() == gfx::SurfaceOrigin::kTopLeft ? y : drawn_size_.height() - 1 - y;
    return ReadPixelAt(x, row);
  }
  // The output's pixels of `size`, top row first.
  std::vector<RGBA> OutputPixels(const gfx::Size& size) {
    output_->BindFramebuffer();
    std::vector<RGBA> rows = ReadPixels(size);
    if (origin() == gfx::SurfaceOrigin::kTopLeft) return rows;
    std::vector<RGBA> upright;
    upright.reserve(rows.size());
    for (int y = size.height() - 1; y >= 0; --y) {
      upright.insert(upright.end(), rows.begin() + static_cast<ptrdiff_t>(y) * size.width(),
                     rows.begin() + static_cast<ptrdiff_t>(y + 1) * size.width());
    }
    return upright;
  }

  // The pixel at (x, y) of the bound framebuffer, in GL's bottom-up rows.
  RGBA ReadPixelAt(int x, int y) {
    RGBA pixel{};
    gl()->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  std::vector<RGBA> ReadPixels(const gfx::Size& size) {
    std::vector<RGBA> pixels(static_cast<size_t>(size.width()) * size.height());
    gl()->ReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Imports a shared image holding `pixels` (premultiplied, top row first) as a resource of
  // the child in `color_space`, whose id in the display is returned.
  ResourceId ImportImage(const SkBitmap& pixels,
                         const gfx::ColorSpace& color_space = gfx::ColorSpace()) {
    const gfx::Size size(pixels.width(), pixels.height());
    const gpu::Mailbox mailbox = CreateImage(size);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const uint32_t pixel = *pixels.getAddr32(x, y);
        rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                 static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 24)});
      }
    }
    WriteImage(mailbox, size, rgba.data());
    return Import(mailbox, size, false, color_space);
  }
  // Writes `rgba` (RGBA bytes, top row first) into the shared image, through a GL texture of
  // the image, which goes back to the image when the access ends.
  void WriteImage(const gpu::Mailbox& mailbox, const gfx::Size& size, const void* rgba) {
    auto representation = representations_->ProduceGLTexture(mailbox);
    auto access = representation->BeginScopedAccess(
        gpu::SharedImageRepresentationGLTexture::kReadWriteAccessMode);
    EXPECT_TRUE(access);
    if (!access) return;
    glBindTexture(GL_TEXTURE_2D, access->texture_id());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // A zeroed image of `size` whose client may ask for read-lock fences.
  ResourceId ImportBlankImage(const gfx::Size& size, bool read_lock_fences) {
    return Import(CreateImage(size), size, read_lock_fences);
  }

  gpu::Mailbox CreateImage(const gfx::Size& size) {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_->CreateSharedImage(
        mailbox, RGBA_8888, size, gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
        gpu::kNullSurfaceHandle, gpu::SHARED_IMAGE_USAGE_DISPLAY));
    return mailbox;
  }

  base::test::TaskEnvironment task_environment_;
  // Before anything that owns GL objects, so that it checks after they are gone.
  gl::SharedGLStateCheck state_check_{[] { return DisplayGLContext::Get()->MakeCurrent(); },
                                      DisplayGLContext::Get() ? &DisplayGLContext::Get()->made_state()
                                                              : nullptr};
  base::scoped_refptr<LoomProcessContextProvider> context_;
  // The output's size in the last frame.
  gfx::Size drawn_size_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_GL_RENDERER_GL_TEST_FIXTURE_H_
