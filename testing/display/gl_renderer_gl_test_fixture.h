/*
 * Runs the GL renderer against a real shared GL context and reads the resulting pixels back. SetUp
 * wraps the context as the display's provider, and MakeRenderer builds an output, a resource
 * provider and a renderer on top of it. A test imports shared images as child resources, draws
 * passes with them, then binds the output or a pass backing and reads pixels. The renderer borrows
 * the objects it is built on, so teardown starts with it, and the GL state is restored last.
 */
#ifndef TESTING_DISPLAY_GL_RENDERER_GL_TEST_FIXTURE_H_
#define TESTING_DISPLAY_GL_RENDERER_GL_TEST_FIXTURE_H_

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
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_gl_texture.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/gl_renderer_test_fixture.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/shared_image_store_test.h"

namespace loom {

using RGBA = std::array<uint8_t, 4>;

// The test binary's shared context as the display's GPU context.
class SharedContextProvider : public ContextProvider {
 public:
  // Takes over the GL interface, which also serves as the context support, so both stay valid for
  // as long as this provider lives.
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
  gpu::SharedImageInterface* SharedImageInterface() override { return shared_images_; }
  void set_shared_image_interface(gpu::SharedImageInterface* images) { shared_images_ = images; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override { return feature_info_; }
  gpu::gles2::GLES2Interface* ContextGL() override { return gl_.get(); }

  // Read by renderers made afterwards.
  gpu::Capabilities& mutable_capabilities() { return capabilities_; }

 private:
  ~SharedContextProvider() override = default;

  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl_;
  gpu::SharedImageInterface* shared_images_ = nullptr;
  gpu::Capabilities capabilities_;
  gpu::GpuFeatureInfo feature_info_;
};

// An output whose back buffer is a texture framebuffer of the shared context.
class TextureOutputSurface : public FakeOutputSurface {
 public:
  explicit TextureOutputSurface(base::scoped_refptr<ContextProvider> context_provider)
      : FakeOutputSurface(std::move(context_provider)) {}
  // The context must still be current here. Framebuffer 0 is bound first so that the one being
  // deleted is not left bound. GL ignores zero names when deleting, so an output that was never
  // reshaped needs no special case.
  ~TextureOutputSurface() override {
    gpu::gles2::GLES2Interface* gl = context_provider()->ContextGL();
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->DeleteFramebuffers(1, &framebuffer_);
    gl->DeleteTextures(1, &texture_);
  }

  void Reshape(const gfx::Size& size, float device_scale_factor, const gfx::ColorSpace& color_space,
               gfx::BufferFormat format, bool use_stencil) override {
    FakeOutputSurface::Reshape(size, device_scale_factor, color_space, format, use_stencil);
    // The first reshape fixes the back buffer's size; later ones are passed to the base class but
    // keep the same texture. A different size takes a new output, as MakeRenderer makes.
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

// Reads back the renderer's own render-pass backings through a framebuffer of the test's.
class BackedPassGLRenderer : public TestGLRenderer {
 public:
  using TestGLRenderer::render_pass_texture_for_testing;
  using TestGLRenderer::TestGLRenderer;
  // Goes through the output surface, so the output must still exist: the fixture resets the
  // renderer first.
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
    // Made on first use and then reused, with each call attaching another pass's texture in place
    // of the last.
    if (!read_framebuffer_) gl->GenFramebuffers(1, &read_framebuffer_);
    // Left bound on return, so that ReadPixelAt and ReadPixels read this pass until something else
    // is bound.
    gl->BindFramebuffer(GL_FRAMEBUFFER, read_framebuffer_);
    gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id(),
                             0);
    return gl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

 private:
  GLuint read_framebuffer_ = 0;
};

// Order matters to a test: it changes settings or capabilities, calls MakeRenderer for them to
// take effect, then imports and draws. Resource ids from before that call belong to the old
// provider and cannot be used with the new one.
class GLRendererGLTest : public gpu::SharedImageStoreTest {
 protected:
  static constexpr gfx::Size kFrameSize = gfx::Size(16, 16);

  void SetUp() override {
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(shared->MakeCurrent());
    // MakeGL is virtual and called from SetUp rather than a constructor, so a derived fixture's
    // override is used.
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
    // The renderer was given raw pointers to the provider and the output, so it goes first; the
    // old output is destroyed afterwards, by the assignment below.
    renderer_.reset();
    provider_.reset();
    output_ = std::make_unique<TextureOutputSurface>(context_);
    provider_ = std::make_unique<DisplayResourceProviderGL>(context_.get(), true);
    // Resources the provider gives back are appended to returned_, which is not cleared here and
    // so spans several renderers. The callback holds its address, so returned_ must outlive the
    // provider.
    child_ = provider_->CreateChild(
        base::BindRepeating(
            [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
              for (ReturnedResource& resource : in) out->push_back(std::move(resource));
            },
            &returned_),
        {});
    renderer_ = std::make_unique<BackedPassGLRenderer>(
        &settings_, &debug_settings_, output_.get(), provider_.get(), &overlay_processor_, nullptr);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  // Also runs when SetUp stops at a failed assertion; the pointers are then null and resetting
  // them does nothing.
  void TearDown() override {
    renderer_.reset();
    provider_.reset();
    output_.reset();
    context_ = nullptr;
    // Comes after the resets, since destroying the output still changes the framebuffer binding.
    state_check_.RestoreState();
  }

  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  // A frame of one transparent root pass whose one quad carries `resources` (read, not drawn).
  void DrawFrame(const std::vector<ResourceId>& resources = {}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kFrameSize), gfx::Rect(kFrameSize));
    root->has_transparent_background = true;
    SolidColorDrawQuad* quad = AddSolidQuad(root, gfx::Rect(kFrameSize));
    // Ids are appended at the quad's running count; the caller keeps the list within the room of
    // ids.
    for (ResourceId id : resources) quad->resources.ids[quad->resources.count++] = id;
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kFrameSize, gfx::DisplayColorSpaces(), {});
  }

  // A pixel of the output.
  RGBA ReadPixel() {
    output_->BindFramebuffer();
    return ReadPixelAt(3, 3);
  }

  // Draws `passes` (the root last) with their quads into an output of `size`.
  void DrawPasses(AggregatedRenderPassList* passes, const gfx::Size& size,
                  const gfx::DisplayColorSpaces& color_spaces = gfx::DisplayColorSpaces()) {
    // Stays set on this renderer: DrawFrame does not turn it back off.
    renderer_->draw_quads = true;
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, size, color_spaces, {});
  }

  // The pixel at (x, y) of the bound framebuffer, in GL's bottom-up rows.
  RGBA ReadPixelAt(int x, int y) {
    RGBA pixel{};
    gl()->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  std::vector<RGBA> ReadPixels(const gfx::Size& size) {
    // Row 0 is the bottom one, and pixel (x, y) is at y * width + x: in a 16-pixel-wide read, (3,
    // 2) is element 35. Four-byte pixels make each row a multiple of 4 bytes, so GL's default pack
    // alignment adds no padding.
    std::vector<RGBA> pixels(static_cast<size_t>(size.width()) * size.height());
    gl()->ReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Imports a shared image holding `pixels` (premultiplied, top row first) as a resource of
  // the child, whose id in the display is returned.
  ResourceId ImportImage(const SkBitmap& pixels) {
    const gfx::Size size(pixels.width(), pixels.height());
    const gpu::Mailbox mailbox = CreateImage(size);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const uint32_t pixel = *pixels.getAddr32(x, y);
        // Unpacks a 32-bit word with alpha on top into RGBA bytes: 0x80402010 becomes 0x40, 0x20,
        // 0x10, 0x80. The bitmap must therefore hold 32-bit pixels in that layout.
        rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                 static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 24)});
      }
    }
    // Written through a GL texture of the image, which goes back to the image when the access
    // ends.
    auto representation = representations_.ProduceGLTexture(mailbox);
    auto access = representation->BeginScopedAccess(
        gpu::SharedImageRepresentationGLTexture::kReadWriteAccessMode);
    // EXPECT rather than ASSERT, because a fatal assertion returns void and this function returns
    // an id; the check below then skips the upload.
    EXPECT_TRUE(access);
    if (access) {
      glBindTexture(GL_TEXTURE_2D, access->texture_id());
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA,
                      GL_UNSIGNED_BYTE, rgba.data());
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Ended before the import, so that the pixels are in the image by the time the display can use
    // it.
    access.reset();
    return Import(mailbox, size, false);
  }
  // A zeroed image of `size` whose client may ask for read-lock fences.
  ResourceId ImportBlankImage(const gfx::Size& size, bool read_lock_fences) {
    return Import(CreateImage(size), size, read_lock_fences);
  }

  gpu::Mailbox CreateImage(const gfx::Size& size) {
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    EXPECT_TRUE(factory_.CreateSharedImage(
        mailbox, RGBA_8888, size, gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
        gpu::kNullSurfaceHandle, gpu::SHARED_IMAGE_USAGE_DISPLAY));
    return mailbox;
  }
  ResourceId Import(const gpu::Mailbox& mailbox, const gfx::Size& size, bool read_lock_fences) {
    TransferableResource resource;
    // Counts up from 1 and is not restarted by MakeRenderer, so an id in returned_ names one
    // import of the test.
    resource.id = ResourceId::FromUnsafeValue(next_child_id_++);
    resource.size = size;
    resource.mailbox_holder.mailbox = mailbox;
    resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
    resource.filter = GL_LINEAR;
    resource.read_lock_fences_enabled = read_lock_fences;
    provider_->ReceiveFromChild(child_, {resource});
    // The provider keeps its own id for the resource; quads need that one, not the child's. The
    // at() call throws if the map has no entry for the import.
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }

  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  // From here on, reverse destruction keeps borrowed objects alive: the renderer goes before the
  // provider, the provider before the returned_ list it reports into, and the context after them.
  base::scoped_refptr<SharedContextProvider> context_;
  std::unique_ptr<TextureOutputSurface> output_;
  std::vector<ReturnedResource> returned_;
  std::unique_ptr<DisplayResourceProviderGL> provider_;
  int child_ = 0;
  uint32_t next_child_id_ = 1;
  std::unique_ptr<BackedPassGLRenderer> renderer_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_GL_RENDERER_GL_TEST_FIXTURE_H_
