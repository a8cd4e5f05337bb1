// The copier's scaler on the display's GL: orientation, channel order, scale and quality, and
// colour conversion, each checked against values computed here.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/gpu/gl_scaler.h"
#include "platform/gfx/color_transform.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "testing/display_embedder/display_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {
namespace {

using Quality = GLScaler::Parameters::Quality;
using ScalerPixel = std::array<uint8_t, 4>;

constexpr int kSourceSide = 64;

// A gradient linear in x and y: a box average over any footprint equals the value at its
// centre, so every scale and quality has one exact answer away from the edges.
ScalerPixel GradientAt(int x, int y) {
  return {uint8_t(10 + 3 * x), uint8_t(20 + 3 * y), uint8_t(250 - x - y), 255};
}

// Two white columns in every eight: an eightfold shrink that reads only the pixels around each
// footprint's centre sees white where every pixel should be a quarter grey.
ScalerPixel StripesAt(int x, int) {
  const uint8_t v = x % 8 == 3 || x % 8 == 4 ? 255 : 0;
  return {v, v, v, 255};
}

class GLScalerGLTest : public testing::Test {
 protected:
  void SetUp() override {
    DisplayGLContext* display = DisplayGLContext::Get();
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->MakeCurrent());
    context_ = display->provider();
  }

  void TearDown() override {
    if (!context_) return;
    GLuint textures[] = {source_, output_};
    gl()->DeleteTextures(2, textures);
    gl()->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl()->DeleteFramebuffers(1, &framebuffer_);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The scaler leaves its program and viewport bound, as the renderer it serves expects.
    state_check_.RestoreState();
  }

  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  // Uploads a kSourceSide square of `pattern`, its top row last when `flipped`.
  template <typename Pattern>
  void MakeSource(Pattern pattern, bool flipped) {
    std::vector<ScalerPixel> pixels(kSourceSide * kSourceSide);
    for (int y = 0; y < kSourceSide; ++y) {
      const int row = flipped ? kSourceSide - 1 - y : y;
      for (int x = 0; x < kSourceSide; ++x) pixels[row * kSourceSide + x] = pattern(x, y);
    }
    if (!source_) gl()->GenTextures(1, &source_);
    gl()->BindTexture(GL_TEXTURE_2D, source_);
    gl()->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSourceSide, kSourceSide, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
  }

  // Scales the whole source into an output of `side`, and reads the output back in memory
  // row order.
  std::vector<ScalerPixel> Scale(const GLScaler::Parameters& params, int side) {
    if (!output_) gl()->GenTextures(1, &output_);
    gl()->BindTexture(GL_TEXTURE_2D, output_);
    gl()->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    GLScaler scaler(context_);
    EXPECT_TRUE(scaler.Configure(params));
    EXPECT_TRUE(scaler.Scale(source_, gfx::Size(kSourceSide, kSourceSide), gfx::Vector2d(),
                             output_, gfx::Rect(side, side)));
    if (!framebuffer_) gl()->GenFramebuffers(1, &framebuffer_);
    gl()->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl()->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output_, 0);
    std::vector<ScalerPixel> pixels(side * side);
    gl()->ReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  gl::SharedGLStateCheck state_check_{[] { return DisplayGLContext::Get()->MakeCurrent(); },
                                      DisplayGLContext::Get() ? &DisplayGLContext::Get()->made_state()
                                                              : nullptr};
  ContextProvider* context_ = nullptr;
  GLuint source_ = 0;
  GLuint output_ = 0;
  GLuint framebuffer_ = 0;
};

TEST_F(GLScalerGLTest, ScalesEveryOrientationChannelOrderAndQuality) {
  struct Case {
    int output_side;
    bool flipped_source;
    bool flip_output;
    bool swap;
    Quality quality;
  };
  std::vector<Case> cases;
  for (int side : {64, 32, 8, 128}) {
    for (bool flipped : {false, true}) {
      for (bool flip_output : {false, true}) {
        for (bool swap : {false, true}) {
          for (Quality quality : {Quality::kFast, Quality::kGood, Quality::kBest})
            cases.push_back({side, flipped, flip_output, swap, quality});
        }
      }
    }
  }
  for (const Case& c : cases) {
    const std::string name = "side " + std::to_string(c.output_side) + " flipped " +
                             std::to_string(c.flipped_source) + " flip output " +
                             std::to_string(c.flip_output) + " swap " + std::to_string(c.swap) +
                             " quality " + std::to_string(int(c.quality));
    MakeSource(&GradientAt, c.flipped_source);
    GLScaler::Parameters params;
    params.scale_from = gfx::Vector2d(kSourceSide, kSourceSide);
    params.scale_to = gfx::Vector2d(c.output_side, c.output_side);
    params.quality = c.quality;
    params.is_flipped_source = c.flipped_source;
    params.flip_output = c.flip_output;
    params.swizzle[0] = c.swap ? GL_BGRA_EXT : GL_RGBA;
    const std::vector<ScalerPixel> out = Scale(params, c.output_side);
    const bool top_down = c.flipped_source == c.flip_output;
    const double scale = double(kSourceSide) / c.output_side;
    // The border is left out: there the source's edge is clamped rather than averaged.
    for (int y = 1; y + 1 < c.output_side; ++y) {
      for (int x = 1; x + 1 < c.output_side; ++x) {
        const double cx = (x + 0.5) * scale - 0.5;
        const double cy = (y + 0.5) * scale - 0.5;
        const double red = 10 + 3 * cx, green = 20 + 3 * cy, blue = 250 - cx - cy;
        const int row = top_down ? y : c.output_side - 1 - y;
        const ScalerPixel& p = out[row * c.output_side + x];
        const double first = c.swap ? blue : red;
        const double third = c.swap ? red : blue;
        ASSERT_LE(std::abs(p[0] - first), 2) << name << " at " << x << "," << y;
        ASSERT_LE(std::abs(p[1] - green), 2) << name << " at " << x << "," << y;
        ASSERT_LE(std::abs(p[2] - third), 2) << name << " at " << x << "," << y;
      }
    }
  }
}

// An eightfold shrink of thin stripes is an even grey at the multi-pass qualities; the one
// bilinear draw of kFast reads a few source pixels per output pixel and aliases.
TEST_F(GLScalerGLTest, LargeShrinksAverageEverySourcePixel) {
  MakeSource(&StripesAt, false);
  for (Quality quality : {Quality::kFast, Quality::kGood, Quality::kBest}) {
    GLScaler::Parameters params;
    params.scale_from = gfx::Vector2d(8, 8);
    params.scale_to = gfx::Vector2d(1, 1);
    params.quality = quality;
    const std::vector<ScalerPixel> out = Scale(params, kSourceSide / 8);
    int worst = 0;
    for (const ScalerPixel& p : out) worst = std::max(worst, std::abs(int(p[0]) - 64));
    if (quality == Quality::kFast) {
      EXPECT_GT(worst, 32);
    } else {
      EXPECT_LE(worst, 2) << int(quality);
    }
  }
}

// A wide-gamut source copied as sRGB carries the CPU transform's values.
TEST_F(GLScalerGLTest, ConvertsWideGamutIntoTheOutputColourSpace) {
  const ScalerPixel colors[] = {{200, 100, 50, 255}, {60, 180, 90, 255}, {40, 90, 200, 255},
                          {128, 128, 128, 255}};
  MakeSource([&](int x, int) { return colors[x * 4 / kSourceSide]; }, false);
  GLScaler::Parameters params;
  params.source_color_space = gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kSMPTEST432_1,
                                              gfx::ColorSpace::TransferID::kSRGB);
  params.output_color_space = gfx::ColorSpace::CreateSRGB();
  const std::vector<ScalerPixel> out = Scale(params, kSourceSide);
  const std::unique_ptr<gfx::ColorTransform> transform = gfx::ColorTransform::NewColorTransform(
      params.source_color_space, params.output_color_space, {});
  ASSERT_FALSE(transform->IsIdentity());
  for (size_t i = 0; i < std::size(colors); ++i) {
    gfx::ColorTransform::TriStim expected(colors[i][0] / 255.f, colors[i][1] / 255.f,
                                          colors[i][2] / 255.f);
    transform->Transform(&expected, 1);
    const ScalerPixel& p = out[kSourceSide * 3 + int(i) * kSourceSide / 4 + 8];
    const float wanted[] = {expected.x(), expected.y(), expected.z()};
    for (int c = 0; c < 3; ++c) {
      const double value = std::clamp(wanted[c], 0.f, 1.f) * 255.0;
      EXPECT_LE(std::abs(p[c] - value), 2) << "colour " << i << " channel " << c;
    }
  }
  // The colours really move: copying them unconverted would fail the comparison above.
  gfx::ColorTransform::TriStim moved(200 / 255.f, 100 / 255.f, 50 / 255.f);
  transform->Transform(&moved, 1);
  EXPECT_GT(std::abs(moved.x() * 255 - 200) + std::abs(moved.y() * 255 - 100), 8);
}

}  // namespace
}  // namespace loom
