// HDR video drawn by the GL renderer on the context a display gets, to an sRGB output, against
// the published curves.

#include <iterator>
#include <vector>

#include "gtest/gtest.h"
#include "testing/display/hdr_video_row.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

// The codes are exact, so only the output's rounding (half a step) and the shader's float maths
// of the curves (well under one) stand between the two: one step.
constexpr int kHDRTolerance = 1;

class GLRendererHDRVideoGLTest : public GLRendererGLTest {};

TEST_P(GLRendererHDRVideoGLTest, HDRVideoDrawsAsThePublishedCurvesOnAnSRGBDisplay) {
  const gfx::Size size(static_cast<int>(std::size(kHDRVideoCodes)), 1);
  for (const HDRVideoCase& c : kHDRVideoCases) {
    SCOPED_TRACE(c.name);
    AggregatedRenderPassList passes;
    BuildHDRVideoFrame(&passes, ImportImage(MakeHDRVideoCodeRow(), c.color_space), size);
    DrawPasses(&passes, size);
    ASSERT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<RGBA> drawn = OutputPixels(size);
    for (size_t i = 0; i < std::size(kHDRVideoCodes); ++i) {
      const SkColor expected = HDRVideoCodeOnSRGB(c, kHDRVideoCodes[i]);
      const int want[3] = {static_cast<int>(SkColorGetR(expected)),
                           static_cast<int>(SkColorGetG(expected)),
                           static_cast<int>(SkColorGetB(expected))};
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(drawn[i][channel], want[channel], kHDRTolerance)
            << "code " << i << ", channel " << channel;
      }
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererHDRVideoGLTest);

}  // namespace
}  // namespace loom
