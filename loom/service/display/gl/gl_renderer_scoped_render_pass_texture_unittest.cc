/*
 * Checks the exact GL calls the two texture wrappers make, using a context that records them. A
 * typical test sets capabilities, clears the log, runs one operation and compares what was
 * recorded. Together the tests cover the storage path and level count, the usage hint, mipmap
 * regeneration, texture ownership across moves, and scanout allocation.
 */
#include "loom/service/display/gl/gl_renderer_scoped_render_pass_texture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer_scoped_gpu_memory_buffer_texture.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

class ScopedRenderPassTextureTest : public testing::Test {
 protected:
  TestGLES2Interface& gl() { return context_->test_gl(); }
  size_t Count(const char* name) { return gl().CallsNamed(name).size(); }

  // The fixture outlives the locals of a test body, so the context still exists when their
  // destructors delete textures through it.
  base::scoped_refptr<TestContextProvider> context_ = base::MakeRefCounted<TestContextProvider>();
};

TEST_F(ScopedRenderPassTextureTest, ImmutableStorageLevels) {
  struct Case {
    bool full_mipmap_support;
    bool mipmap;
    double levels;
  };
  // The longer side, 256, gives 8 levels above the base and so 9; the 100 plays no part. Each of
  // the other rows drops one of the two conditions and falls back to a single level.
  const Case cases[] = {{true, true, 9}, {false, true, 1}, {true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.full_mipmap_support << c.mipmap);
    context_->test_capabilities().texture_storage = true;
    context_->test_capabilities().texture_npot = c.full_mipmap_support;
    gl().ClearCalls();
    ScopedRenderPassTexture texture(context_.get(), gfx::Size(256, 100), RGBA_8888,
                                    gfx::ColorSpace::CreateSRGB(), c.mipmap);
    const std::vector<Call> storage = gl().CallsNamed("TexStorage2DEXT");
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0], (Call{"TexStorage2DEXT", {GL_TEXTURE_2D, c.levels, GL_RGBA8, 256, 100}}));
    EXPECT_EQ(Count("TexImage2D"), 0u);
  }
}

// Depends on texture_storage being off in a new context. Every test gets its own fixture, so the
// capability switched on in the test above does not carry over.
TEST_F(ScopedRenderPassTextureTest, WithoutImmutableStorageTheFormatPicksTheUpload) {
  struct Case {
    ResourceFormat format;
    GLenum format_and_internal;
    GLenum type;
  };
  const Case cases[] = {{RGBA_8888, GL_RGBA, GL_UNSIGNED_BYTE},
                        {BGRA_8888, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
                        {RGBA_F16, GL_RGBA, GL_HALF_FLOAT_OES}};
  for (const Case& c : cases) {
    gl().ClearCalls();
    ScopedRenderPassTexture texture(context_.get(), gfx::Size(8, 4), c.format, gfx::ColorSpace(),
                                    true);
    const std::vector<Call> uploads = gl().CallsNamed("TexImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    // Index 1 is the level and index 5 the border; neither is compared. Internal and data format
    // are checked against one value because unsized formats have to match.
    EXPECT_EQ(uploads[0].args[0], GL_TEXTURE_2D);
    EXPECT_EQ(uploads[0].args[2], c.format_and_internal);
    EXPECT_EQ(uploads[0].args[3], 8);
    EXPECT_EQ(uploads[0].args[4], 4);
    EXPECT_EQ(uploads[0].args[6], c.format_and_internal);
    EXPECT_EQ(uploads[0].args[7], c.type);
  }
}

TEST_F(ScopedRenderPassTextureTest, UsageHintOnlyWhereTheContextTakesIt) {
  for (bool hints : {false, true}) {
    context_->test_capabilities().texture_usage = hints;
    gl().ClearCalls();
    ScopedRenderPassTexture texture(context_.get(), gfx::Size(4, 4), RGBA_8888, gfx::ColorSpace(),
                                    false);
    const Call hint{"TexParameteri",
                    {GL_TEXTURE_2D, GL_TEXTURE_USAGE_ANGLE, GL_FRAMEBUFFER_ATTACHMENT_ANGLE}};
    const std::vector<Call> params = gl().CallsNamed("TexParameteri");
    // Counts this one call instead of comparing the whole list, since creating the texture also
    // sends four TexParameteri calls for filters and wraps.
    EXPECT_EQ(std::count(params.begin(), params.end(), hint), hints ? 1 : 0);
  }
}

TEST_F(ScopedRenderPassTextureTest, StaleMipmapsAreRegeneratedOnceOnSampling) {
  ScopedRenderPassTexture texture(context_.get(), gfx::Size(4, 4), RGBA_8888, gfx::ColorSpace(),
                                  true);
  const Call trilinear{"TexParameteri",
                       {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}};
  const Call bind{"BindTexture", {GL_TEXTURE_2D, static_cast<double>(texture.id())}};
  // Drops the calls made by construction, so that the comparisons below see only those from
  // sampling.
  gl().ClearCalls();
  texture.BindForSampling();
  // Asking for mipmaps at construction does not make them stale. The state is still kNoMipmaps, so
  // neither generation nor a filter change is expected.
  EXPECT_EQ(gl().calls(), (std::vector<Call>{bind}));

  texture.set_mipmap_state(ScopedRenderPassTexture::kMipmapsStale);
  gl().ClearCalls();
  texture.BindForSampling();
  EXPECT_EQ(gl().calls(), (std::vector<Call>{bind, {"GenerateMipmap", {GL_TEXTURE_2D}},
                                             trilinear}));
  EXPECT_EQ(texture.mipmap_state(), ScopedRenderPassTexture::kMipmapsValid);

  // With the state now valid, a further sampling must skip GenerateMipmap yet still set the
  // filter.
  gl().ClearCalls();
  texture.BindForSampling();
  EXPECT_EQ(gl().calls(),
            (std::vector<Call>{bind, trilinear}));
}

TEST_F(ScopedRenderPassTextureTest, MovesDeleteExactlyTheTexturesLeftBehind) {
  ScopedRenderPassTexture a(context_.get(), gfx::Size(4, 4), RGBA_8888, gfx::ColorSpace(), false);
  ScopedRenderPassTexture b(context_.get(), gfx::Size(2, 2), RGBA_8888, gfx::ColorSpace(), false);
  const uint32_t a_id = a.id();
  gl().ClearCalls();

  // The assignment deletes the 2x2 texture that b held, then takes over a's, which accounts for
  // the single deletion.
  b = std::move(a);
  EXPECT_EQ(Count("DeleteTextures"), 1u);
  EXPECT_EQ(b.id(), a_id);
  EXPECT_EQ(b.size(), gfx::Size(4, 4));
  EXPECT_EQ(a.id(), 0u);

  // Self-move through an alias. It ends in ScopedGLTexture's identity check; without that, Free
  // would delete the texture and leave b with id 0.
  auto& self = b;
  b = std::move(self);
  EXPECT_EQ(b.id(), a_id);

  {
    // c takes the 4x4 texture from b and deletes it at the end of the block. That is the second
    // deletion, and b adds none.
    ScopedRenderPassTexture c(std::move(b));
    EXPECT_EQ(c.id(), a_id);
  }
  EXPECT_EQ(Count("DeleteTextures"), 2u);
  {
    // a was emptied earlier, so moved_out receives id 0, and the default-built object has id 0
    // too. Free returns early for both, before it would use the null context provider of the
    // default-built one.
    ScopedRenderPassTexture moved_out = std::move(a);
    ScopedRenderPassTexture empty;
  }
  EXPECT_EQ(Count("DeleteTextures"), 2u);
}

TEST_F(ScopedRenderPassTextureTest, GpuMemoryBufferTextureIsScanoutStorage) {
  const gfx::ColorSpace srgb = gfx::ColorSpace::CreateSRGB();
  // The default colour space is the invalid case, which must send no metadata; sRGB must send it
  // once.
  for (const gfx::ColorSpace& color_space : {gfx::ColorSpace(), srgb}) {
    gl().ClearCalls();
    {
      ScopedGpuMemoryBufferTexture texture(context_.get(), gfx::Size(6, 3), color_space);
      EXPECT_EQ(texture.target(), static_cast<uint32_t>(GL_TEXTURE_2D));
      EXPECT_EQ(gl().CallsNamed("TexStorage2DImageTALVENOR"),
                (std::vector<Call>{
                    {"TexStorage2DImageTALVENOR", {GL_TEXTURE_2D, GL_RGBA8, 0x6000, 6, 3}}}));
      EXPECT_EQ(Count("SetColorSpaceMetadataTALVENOR"), color_space.IsValid() ? 1u : 0u);
      // The unbind has to be the last call, because the storage call needs the texture bound.
      EXPECT_EQ(gl().calls().back(), (Call{"BindTexture", {GL_TEXTURE_2D, 0}}));
      ScopedGpuMemoryBufferTexture other;
      // Assigning to an empty owner frees nothing, so the count stays 0 here. When the block ends,
      // other deletes the texture and the emptied source deletes nothing, which gives exactly 1.
      other = std::move(texture);
      EXPECT_EQ(Count("DeleteTextures"), 0u);
    }
    EXPECT_EQ(Count("DeleteTextures"), 1u);
  }
}

}  // namespace
}  // namespace loom
