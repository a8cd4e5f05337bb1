// The copier's two ways to I420 and NV12 planes on the display's GL: on a software rasteriser
// an RGBA readback converted on the CPU as the planes are read, elsewhere the YUV packer's
// shader. The same copies of the same source, made once each way (the shader's way through a
// provider whose capabilities differ only in the software flag), give planes within 1 of each
// other: odd sizes, odd selections, both row orders of the source, content converted into
// BT.709 first, scaled copies and NV12's interleave.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer_copier.h"
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "testing/display/forwarding_context_provider.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/gl/gl_test_drawing.h"

namespace loom {
namespace {

using Format = CopyOutputRequest::ResultFormat;

constexpr gfx::Size kPathsSourceSize(75, 41);

// Every byte value in each channel, in no pattern that blocks or vectors line up with.
std::array<uint8_t, 4> PathsSourceAt(int x, int y) {
  return {uint8_t(7 * x + 13 * y + (x * y) % 7), uint8_t(11 * x + 5 * y + 85),
          uint8_t(255 - 3 * x - 17 * y), 255};
}

struct PathsCase {
  const char* name;
  Format format;
  // What is copied, in the source's top-down coordinates.
  gfx::Rect copied;
  // The part of the (scaled) result asked for, relative to it; empty for all of it.
  gfx::Rect selection;
  gfx::ColorSpace color_space = gfx::ColorSpace::CreateSRGB();
  gfx::Vector2d scale_from{1, 1};
  gfx::Vector2d scale_to{1, 1};
};

struct Planes {
  gfx::Rect rect;
  std::vector<uint8_t> y, u, v;
};

class GLRendererCopierPathsTest : public GLRendererGLTest {
 protected:
  void SetUp() override {
    GLRendererGLTest::SetUp();
    if (!context_) return;
    ASSERT_TRUE(context_->ContextCapabilities().software_rasterizer);
    framebuffer_ = MakeTextureFramebuffer(gl(), kPathsSourceSize.width(), kPathsSourceSize.height(),
                                          &source_texture_);
  }
  void TearDown() override {
    if (context_) {
      gl()->BindFramebuffer(GL_FRAMEBUFFER, 0);
      gl()->DeleteFramebuffers(1, &framebuffer_);
      gl()->DeleteTextures(1, &source_texture_);
    }
    GLRendererGLTest::TearDown();
  }

  // Fills the source, its top row stored first unless `flipped`, as GL stores framebuffers.
  void FillSource(bool flipped) {
    std::vector<uint8_t> pixels;
    for (int row = 0; row < kPathsSourceSize.height(); ++row) {
      const int y = flipped ? kPathsSourceSize.height() - 1 - row : row;
      for (int x = 0; x < kPathsSourceSize.width(); ++x) {
        const std::array<uint8_t, 4> p = PathsSourceAt(x, y);
        pixels.insert(pixels.end(), p.begin(), p.end());
      }
    }
    gl()->BindTexture(GL_TEXTURE_2D, source_texture_);
    gl()->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPathsSourceSize.width(), kPathsSourceSize.height(),
                        GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  // The copy of `c` made by a copier over the display's context with the software flag
  // `software`, its planes read at padded strides.
  Planes Copy(const PathsCase& c, bool flipped, bool software) {
    auto provider = base::MakeRefCounted<ForwardingContextProvider>(context_.get());
    provider->capabilities().software_rasterizer = software;
    TextureDeleter deleter(nullptr);
    auto copier = std::make_unique<GLRendererCopier>(provider.get(), &deleter);
    std::unique_ptr<CopyOutputResult> result;
    int answers = 0;
    auto request = std::make_unique<CopyOutputRequest>(
        c.format, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce(
            [](std::unique_ptr<CopyOutputResult>* out, int* answers,
               std::unique_ptr<CopyOutputResult> in) {
              *out = std::move(in);
              ++*answers;
            },
            &result, &answers));
    if (c.scale_from != c.scale_to) request->SetScaleRatio(c.scale_from, c.scale_to);
    gfx::Rect result_rect(c.copied.size());
    if (request->is_scaled()) {
      result_rect = copy_output::ComputeResultRect(result_rect, c.scale_from, c.scale_to);
    }
    gfx::Rect selection = result_rect;
    if (!c.selection.IsEmpty()) selection.Intersect(c.selection);
    // Window space: rows counted from the stored first row.
    const auto window = [&](const gfx::Rect& r) {
      return flipped
                 ? gfx::Rect(r.x(), kPathsSourceSize.height() - r.bottom(), r.width(), r.height())
                 : r;
    };
    copy_output::RenderPassGeometry geometry;
    geometry.result_bounds = result_rect;
    geometry.result_selection = selection;
    geometry.sampling_bounds = window(c.copied);
    geometry.readback_offset = window(selection + c.copied.OffsetFromOrigin()).OffsetFromOrigin();
    gl()->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    copier->CopyFromTextureOrFramebuffer(std::move(request), geometry, GL_RGBA, source_texture_,
                                         kPathsSourceSize, flipped, c.color_space);
    const base::TimeTicks deadline = base::TimeTicks::Now() + base::test::kThreadTimeout;
    while (!answers && base::TimeTicks::Now() < deadline) {
      base::RunLoop loop;
      base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, loop.QuitClosure(),
                                                              base::Milliseconds(1));
      loop.Run();
    }
    Planes planes;
    EXPECT_EQ(answers, 1);
    if (!result || result->IsEmpty()) {
      ADD_FAILURE() << "no planes";
      return planes;
    }
    planes.rect = result->rect();
    const int w = planes.rect.width();
    const int h = planes.rect.height();
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    planes.y.resize(size_t(w) * h);
    planes.u.resize(size_t(cw) * ch);
    planes.v.resize(size_t(cw) * ch);
    if (c.format == Format::I420_PLANES) {
      // Padded strides, the padding left alone.
      std::vector<uint8_t> y(size_t(w + 3) * h, 0xEE), u(size_t(cw + 1) * ch, 0xEE),
          v(size_t(cw + 2) * ch, 0xEE);
      EXPECT_TRUE(result->ReadI420Planes(y.data(), w + 3, u.data(), cw + 1, v.data(), cw + 2));
      for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) planes.y[row * w + x] = y[row * (w + 3) + x];
        for (int x = w; x < w + 3; ++x) EXPECT_EQ(y[row * (w + 3) + x], 0xEE);
      }
      for (int row = 0; row < ch; ++row) {
        for (int x = 0; x < cw; ++x) {
          planes.u[row * cw + x] = u[row * (cw + 1) + x];
          planes.v[row * cw + x] = v[row * (cw + 2) + x];
        }
        EXPECT_EQ(u[row * (cw + 1) + cw], 0xEE);
        EXPECT_EQ(v[row * (cw + 2) + cw + 1], 0xEE);
      }
      // The CPU's result refuses strides too short, and the other format, as the software
      // renderer's does.
      if (software) {
        EXPECT_FALSE(result->ReadI420Planes(y.data(), w - 1, u.data(), cw, v.data(), cw));
        EXPECT_FALSE(result->ReadI420Planes(y.data(), w, u.data(), cw - 1, v.data(), cw));
        EXPECT_FALSE(result->ReadI420Planes(y.data(), w, u.data(), cw, v.data(), cw - 1));
      }
      EXPECT_FALSE(result->ReadNV12Planes(y.data(), w, u.data(), cw * 2));
    } else {
      std::vector<uint8_t> y(size_t(w) * h), uv(size_t(cw * 2 + 4) * ch, 0xEE);
      EXPECT_TRUE(result->ReadNV12Planes(y.data(), w, uv.data(), cw * 2 + 4));
      planes.y = y;
      for (int row = 0; row < ch; ++row) {
        for (int x = 0; x < cw; ++x) {
          planes.u[row * cw + x] = uv[row * (cw * 2 + 4) + 2 * x];
          planes.v[row * cw + x] = uv[row * (cw * 2 + 4) + 2 * x + 1];
        }
        EXPECT_EQ(uv[row * (cw * 2 + 4) + cw * 2], 0xEE);
      }
      if (software) {
        EXPECT_FALSE(result->ReadNV12Planes(y.data(), w, uv.data(), cw * 2 - 1));
        EXPECT_FALSE(result->ReadNV12Planes(y.data(), w - 1, uv.data(), cw * 2));
      }
      EXPECT_FALSE(result->ReadI420Planes(y.data(), w, uv.data(), cw, uv.data(), cw));
    }
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    result.reset();
    copier.reset();
    return planes;
  }

  GLuint framebuffer_ = 0;
  GLuint source_texture_ = 0;
};

void ExpectWithinOne(const std::vector<uint8_t>& cpu, const std::vector<uint8_t>& shader,
                     const char* plane, int* largest) {
  ASSERT_EQ(cpu.size(), shader.size()) << plane;
  for (size_t i = 0; i < cpu.size(); ++i) {
    const int difference = std::abs(int{cpu[i]} - int{shader[i]});
    *largest = std::max(*largest, difference);
    ASSERT_LE(difference, 1) << plane << " sample " << i;
  }
}

TEST_P(GLRendererCopierPathsTest, TheCPUPlanesAreTheShadersWithinOne) {
  const gfx::ColorSpace linear = gfx::ColorSpace::CreateSRGBLinear();
  const PathsCase cases[] = {
      {"I420 whole odd source", Format::I420_PLANES, gfx::Rect(kPathsSourceSize)},
      {"NV12 whole odd source", Format::NV12_PLANES, gfx::Rect(kPathsSourceSize)},
      {"I420 odd area", Format::I420_PLANES, gfx::Rect(3, 5, 67, 33)},
      {"NV12 odd area, odd selection", Format::NV12_PLANES, gfx::Rect(2, 1, 70, 37),
       gfx::Rect(5, 3, 41, 23)},
      {"I420 odd selection", Format::I420_PLANES, gfx::Rect(kPathsSourceSize),
       gfx::Rect(7, 4, 35, 17)},
      {"I420 converted into BT.709", Format::I420_PLANES, gfx::Rect(1, 2, 65, 31), gfx::Rect(),
       linear},
      {"NV12 converted into BT.709", Format::NV12_PLANES, gfx::Rect(kPathsSourceSize), gfx::Rect(),
       linear},
      {"I420 halved",
       Format::I420_PLANES,
       gfx::Rect(kPathsSourceSize),
       gfx::Rect(),
       gfx::ColorSpace::CreateSRGB(),
       {2, 2},
       {1, 1}},
      {"NV12 two thirds, selected",
       Format::NV12_PLANES,
       gfx::Rect(4, 2, 66, 36),
       gfx::Rect(1, 3, 33, 19),
       gfx::ColorSpace::CreateSRGB(),
       {3, 3},
       {2, 2}},
  };
  for (const PathsCase& c : cases) {
    for (bool flipped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (flipped ? ", flipped source" : ""));
      FillSource(flipped);
      const Planes cpu = Copy(c, flipped, /*software=*/true);
      const Planes shader = Copy(c, flipped, /*software=*/false);
      ASSERT_FALSE(cpu.rect.IsEmpty());
      ASSERT_EQ(cpu.rect, shader.rect);
      int largest = 0;
      ExpectWithinOne(cpu.y, shader.y, "Y", &largest);
      ExpectWithinOne(cpu.u, shader.u, "U", &largest);
      ExpectWithinOne(cpu.v, shader.v, "V", &largest);
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererCopierPathsTest);

}  // namespace
}  // namespace loom
