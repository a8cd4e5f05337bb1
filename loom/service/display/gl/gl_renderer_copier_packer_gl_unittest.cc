// The copier's YUV packer on the display's GL: the program that draws the blocks inside the
// content of an 8-bit source gives exactly the bytes of the general program, which clamps every
// sample into the content, around content edges, at odd sizes and in both row orders; a float
// source, which may leave the unit range, packs as its clamped values.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/gpu/gl_yuv_packer.h"
#include "platform/gfx/color_space.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "testing/display_embedder/display_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {
namespace {

constexpr gfx::Size kPackerSourceSize(53, 41);

// Every byte value appears in each channel, in no order the blocks line up with.
std::array<uint8_t, 4> PackerSourceAt(int x, int y) {
  return {uint8_t(7 * x + 13 * y), uint8_t(11 * x + 5 * y + 85), uint8_t(3 * x + 17 * y + 170),
          255};
}

class GLYUVPackerGLTest : public testing::Test {
 protected:
  void SetUp() override {
    DisplayGLContext* display = DisplayGLContext::Get();
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->MakeCurrent());
    context_ = display->provider();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kPackerSourceSize.height(); ++y) {
      for (int x = 0; x < kPackerSourceSize.width(); ++x) {
        const std::array<uint8_t, 4> pixel = PackerSourceAt(x, y);
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
      }
    }
    gl()->GenTextures(1, &source_);
    gl()->BindTexture(GL_TEXTURE_2D, source_);
    gl()->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPackerSourceSize.width(),
                     kPackerSourceSize.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  void TearDown() override {
    if (!context_) return;
    gl()->DeleteTextures(1, &source_);
    if (targets_[0]) gl()->DeleteTextures(GLYUVPacker::kTargets, targets_.data());
    gl()->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl()->DeleteFramebuffers(1, &framebuffer_);
    gl()->DeleteBuffers(1, &buffer_);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The packer leaves its program and viewport bound, as the renderer it serves expects.
    state_check_.RestoreState();
  }

  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  // Converts `rect` of the source (its top-left at `offset`) and reads the planes back as the
  // copier does. `interior` receives what the interior program drew.
  std::vector<uint8_t> Convert(GLYUVPacker* packer, const GLScaler::Parameters& params,
                               const gfx::Vector2d& offset, const gfx::Rect& rect,
                               bool unorm8_source, gfx::Rect* interior) {
    const gfx::Rect aligned = GLYUVPacker::ToAlignedRect(rect);
    const gfx::Size size = GLYUVPacker::TargetSize(aligned);
    if (targets_[0]) gl()->DeleteTextures(GLYUVPacker::kTargets, targets_.data());
    gl()->GenTextures(GLYUVPacker::kTargets, targets_.data());
    for (GLuint target : targets_) {
      gl()->BindTexture(GL_TEXTURE_2D, target);
      gl()->TexImage2D(GL_TEXTURE_2D, 0, GLYUVPacker::kTargetFormat, size.width(), size.height(), 0,
                       GL_RGBA_INTEGER, GL_UNSIGNED_INT, nullptr);
    }
    EXPECT_TRUE(packer->Configure(params));
    EXPECT_TRUE(packer->Convert(source_, kPackerSourceSize, offset, rect, targets_, unorm8_source));
    *interior = packer->last_interior_for_testing();

    if (!framebuffer_) gl()->GenFramebuffers(1, &framebuffer_);
    gl()->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    for (int i = 0; i < GLYUVPacker::kTargets; ++i) {
      gl()->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                 targets_[i], 0);
    }
    const int64_t bytes = GLYUVPacker::PlanesBytes(aligned);
    if (!buffer_) gl()->GenBuffers(1, &buffer_);
    gl()->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, buffer_);
    gl()->BufferData(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, bytes, nullptr, GL_STREAM_READ);
    GLYUVPacker::ReadTargets(gl(), aligned);
    std::vector<uint8_t> planes(static_cast<size_t>(bytes));
    const void* mapped =
        gl()->MapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, GL_READ_ONLY);
    EXPECT_TRUE(mapped);
    if (mapped) std::memcpy(planes.data(), mapped, planes.size());
    gl()->UnmapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR);
    gl()->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 0);
    return planes;
  }

  gl::SharedGLStateCheck state_check_{
      [] { return DisplayGLContext::Get()->MakeCurrent(); },
      DisplayGLContext::Get() ? &DisplayGLContext::Get()->made_state() : nullptr};
  ContextProvider* context_ = nullptr;
  GLuint source_ = 0;
  std::array<uint32_t, GLYUVPacker::kTargets> targets_ = {};
  GLuint framebuffer_ = 0;
  GLuint buffer_ = 0;
};

TEST_F(GLYUVPackerGLTest, TheInteriorProgramGivesTheGeneralProgramsBytes) {
  // The interior, in target texels, depends only on whether output rows run the way the
  // source's do: when they run the other way, the aligned rect's extra row comes first.
  struct Case {
    const char* name;
    gfx::Vector2d offset;
    gfx::Rect rect;
    gfx::Rect interior_top_down;
    gfx::Rect interior_bottom_up;
  };
  const Case cases[] = {
      // A cut last block column and an odd last row, at the texture's edges.
      {"whole odd source", {0, 0}, gfx::Rect(53, 41), gfx::Rect(0, 0, 3, 20),
       gfx::Rect(0, 1, 3, 20)},
      // The content's own edges inside the texture.
      {"inner content", {5, 3}, gfx::Rect(37, 23), gfx::Rect(0, 0, 2, 11), gfx::Rect(0, 1, 2, 11)},
      // Content reaching past the texture, where the texture's last texels repeat.
      {"content past the texture", {20, 25}, gfx::Rect(40, 20), gfx::Rect(0, 0, 2, 8),
       gfx::Rect(0, 2, 2, 8)},
      // Whole blocks from an origin of the rect's own: the interior is all of the targets.
      {"aligned rect", {3, 1}, gfx::Rect(16, 2, 32, 20), gfx::Rect(0, 0, 2, 10),
       gfx::Rect(0, 0, 2, 10)},
      // Narrower than a block: no interior.
      {"narrow content", {0, 0}, gfx::Rect(10, 5), gfx::Rect(), gfx::Rect()},
  };
  for (const Case& c : cases) {
    for (bool flipped_source : {false, true}) {
      for (bool flip_output : {false, true}) {
        for (GLYUVPacker::Chroma chroma :
             {GLYUVPacker::Chroma::kPlanar, GLYUVPacker::Chroma::kInterleaved}) {
          SCOPED_TRACE(std::string(c.name) + (flipped_source ? ", flipped source" : "") +
                       (flip_output ? ", flipped output" : "") +
                       (chroma == GLYUVPacker::Chroma::kPlanar ? ", planar" : ", interleaved"));
          GLScaler::Parameters params;
          params.source_color_space = gfx::ColorSpace::CreateSRGB();
          params.output_color_space = gfx::ColorSpace::CreateREC709();
          params.is_flipped_source = flipped_source;
          params.flip_output = flip_output;
          GLYUVPacker packer(context_, chroma);
          GLYUVPacker general(context_, chroma);
          general.DisableInteriorProgramForTesting();
          gfx::Rect interior;
          gfx::Rect none;
          const std::vector<uint8_t> bytes =
              Convert(&packer, params, c.offset, c.rect, /*unorm8_source=*/true, &interior);
          const std::vector<uint8_t> expected =
              Convert(&general, params, c.offset, c.rect, /*unorm8_source=*/true, &none);
          EXPECT_EQ(interior.ToString(),
                    (flipped_source == flip_output ? c.interior_top_down : c.interior_bottom_up)
                        .ToString());
          EXPECT_TRUE(none.IsEmpty());
          ASSERT_EQ(bytes.size(), expected.size());
          for (size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], expected[i]) << "byte " << i;
          }
        }
      }
    }
  }
}

// A float source may hold any value: its samples pack as their clamped values, inside the
// content as at its edges, never as the wrapped bytes of a value past the unit range. Pairs of
// rows alternate between two colours far outside it, whose luma and chroma lie beyond both ends.
TEST_F(GLYUVPackerGLTest, AFloatSourceBeyondTheUnitRangePacksAsItsClampedValues) {
  const auto is_first_colour = [](int row) {
    return std::min(row, kPackerSourceSize.height() - 1) / 2 % 2 == 0;
  };
  std::vector<float> pixels;
  for (int y = 0; y < kPackerSourceSize.height(); ++y) {
    const float sign = is_first_colour(y) ? 1.0f : -1.0f;
    for (int x = 0; x < kPackerSourceSize.width(); ++x)
      pixels.insert(pixels.end(), {3.0f * sign, -3.0f * sign, 3.0f * sign, 1.0f});
  }
  gl()->BindTexture(GL_TEXTURE_2D, source_);
  gl()->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPackerSourceSize.width(),
                   kPackerSourceSize.height(), 0, GL_RGBA, GL_FLOAT, pixels.data());
  ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The first colour's luma lies below the range and its chroma above; the second's the other
  // way round.
  const gfx::Rect aligned = GLYUVPacker::ToAlignedRect(gfx::Rect(kPackerSourceSize));
  const size_t luma_bytes = static_cast<size_t>(aligned.width()) * aligned.height();
  for (GLYUVPacker::Chroma chroma :
       {GLYUVPacker::Chroma::kPlanar, GLYUVPacker::Chroma::kInterleaved}) {
    SCOPED_TRACE(chroma == GLYUVPacker::Chroma::kPlanar ? "planar" : "interleaved");
    GLScaler::Parameters params;
    params.source_color_space = gfx::ColorSpace::CreateSRGB();
    params.output_color_space = gfx::ColorSpace::CreateREC709();
    GLYUVPacker packer(context_, chroma);
    gfx::Rect interior;
    const std::vector<uint8_t> bytes =
        Convert(&packer, params, gfx::Vector2d(), gfx::Rect(kPackerSourceSize),
                /*unorm8_source=*/false, &interior);
    ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(bytes.size(), luma_bytes * 3 / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const bool luma = i < luma_bytes;
      // A chroma row covers two source rows of one colour.
      const int row =
          luma ? static_cast<int>(i / static_cast<size_t>(aligned.width()))
               : 2 * static_cast<int>((i - luma_bytes) / static_cast<size_t>(aligned.width()));
      const uint8_t expected = is_first_colour(row) == luma ? 0 : 255;
      ASSERT_EQ(bytes[i], expected) << (luma ? "luma" : "chroma") << " byte " << i;
    }
  }
}

}  // namespace
}  // namespace loom
