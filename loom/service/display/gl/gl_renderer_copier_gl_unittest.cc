#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/display_color_spaces.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

namespace loom {
namespace {

using Format = CopyOutputRequest::ResultFormat;
using Destination = CopyOutputRequest::ResultDestination;

constexpr gfx::Size kOddSize(37, 23);
const gfx::Rect kChildRect(5, 3, 20, 14);
constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

// What a copy request asks for, and of which pass.
struct CopyCase {
  const char* name;
  bool of_child = false;
  Format format = Format::RGBA;
  Destination destination = Destination::kSystemMemory;
  std::optional<gfx::Rect> area;
  std::optional<gfx::Rect> selection;
  gfx::Vector2d scale_from{1, 1};
  gfx::Vector2d scale_to{1, 1};
};

struct ResultHolder {
  std::unique_ptr<CopyOutputResult> result;
  int answers = 0;
};

std::unique_ptr<CopyOutputRequest> MakeRequest(const CopyCase& copy_case, ResultHolder* holder) {
  auto request = std::make_unique<CopyOutputRequest>(
      copy_case.format, copy_case.destination,
      base::BindOnce(
          [](ResultHolder* holder, std::unique_ptr<CopyOutputResult> result) {
            holder->result = std::move(result);
            ++holder->answers;
          },
          holder));
  if (copy_case.area) request->set_area(*copy_case.area);
  if (copy_case.selection) request->set_result_selection(*copy_case.selection);
  if (copy_case.scale_from != copy_case.scale_to)
    request->SetScaleRatio(copy_case.scale_from, copy_case.scale_to);
  return request;
}

// A frame of colour blocks whose edges fall on odd and even pixels, with a child pass of its
// own blocks drawn over part of it. `request` goes on the root or on the child.
AggregatedRenderPassList MakeFrame(std::unique_ptr<CopyOutputRequest> request, bool of_child) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 2, kChildRect, kChildRect);
  AddSolidQuad(child, gfx::Rect(5, 3, 7, 5), {}, SkColorSetRGB(250, 40, 10));
  AddSolidQuad(child, gfx::Rect(12, 3, 13, 5), {}, SkColorSetRGB(20, 200, 90));
  AddSolidQuad(child, gfx::Rect(5, 8, 20, 9), {}, SkColorSetRGB(30, 60, 240));
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kOddSize), gfx::Rect(kOddSize));
  AddRenderPassQuad(root, kChildRect, 2);
  AddSolidQuad(root, gfx::Rect(0, 0, 37, 9), {}, SkColorSetRGB(255, 255, 255));
  AddSolidQuad(root, gfx::Rect(0, 9, 19, 14), {}, SkColorSetRGB(128, 128, 128));
  AddSolidQuad(root, gfx::Rect(19, 9, 18, 14), {}, SkColorSetRGB(200, 150, 0));
  // The render-pass quad was appended first, so it is drawn on top.
  (of_child ? child : root)->copy_requests.push_back(std::move(request));
  return passes;
}

// The planes of a YUV result, its chroma split into U and V whatever its format.
struct YUVPlanes {
  std::vector<uint8_t> y, u, v;
};

YUVPlanes ReadYUVPlanes(const CopyOutputResult& result) {
  const int w = result.rect().width();
  const int h = result.rect().height();
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  YUVPlanes planes{std::vector<uint8_t>(w * h), std::vector<uint8_t>(cw * ch),
                   std::vector<uint8_t>(cw * ch)};
  if (result.format() == CopyOutputResult::Format::I420_PLANES) {
    EXPECT_TRUE(
        result.ReadI420Planes(planes.y.data(), w, planes.u.data(), cw, planes.v.data(), cw));
    return planes;
  }
  std::vector<uint8_t> uv(cw * 2 * ch);
  EXPECT_TRUE(result.ReadNV12Planes(planes.y.data(), w, uv.data(), cw * 2));
  for (int i = 0; i < cw * ch; ++i) {
    planes.u[i] = uv[2 * i];
    planes.v[i] = uv[2 * i + 1];
  }
  return planes;
}

std::vector<uint8_t> RGBABytes(const CopyOutputResult& result) {
  std::vector<uint8_t> bytes(static_cast<size_t>(result.rect().width()) * result.rect().height() *
                             4);
  EXPECT_TRUE(result.ReadRGBAPlane(bytes.data(), result.rect().width() * 4));
  return bytes;
}

// BT.709 limited-range samples of premultiplied-opaque RGB.
double Luma(const uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }
double Y709(const uint8_t* p) { return 16 + 219 * Luma(p) / 255; }
double U709(const uint8_t* p) { return 128 + 224 * (p[2] - Luma(p)) / 1.8556 / 255; }
double V709(const uint8_t* p) { return 128 + 224 * (p[0] - Luma(p)) / 1.5748 / 255; }

class GLRendererCopierGLTest : public GLRendererGLTest {
 protected:
  // Draws the frame with the GL renderer and waits for the request's answer.
  void DrawWithGL(const CopyCase& copy_case, ResultHolder* holder,
                  const gfx::DisplayColorSpaces& color_spaces = gfx::DisplayColorSpaces()) {
    AggregatedRenderPassList passes = MakeFrame(MakeRequest(copy_case, holder), copy_case.of_child);
    DrawPasses(&passes, kOddSize, color_spaces);
    WaitForAnswer(holder);
  }

  template <size_t N>
  void ExpectEachAnsweredEmptyWithoutAGLError(const CopyCase (&cases)[N]) {
    for (const CopyCase& copy_case : cases) {
      SCOPED_TRACE(copy_case.name);
      ResultHolder holder;
      DrawWithGL(copy_case, &holder);
      ASSERT_EQ(holder.answers, 1);
      EXPECT_TRUE(holder.result->IsEmpty());
      EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }

  void WaitForAnswer(ResultHolder* holder) {
    const base::TimeTicks deadline = base::TimeTicks::Now() + kTimeout;
    while (!holder->answers && base::TimeTicks::Now() < deadline) {
      base::RunLoop loop;
      base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, loop.QuitClosure(),
                                                              base::Milliseconds(1));
      loop.Run();
    }
  }

  // The software renderer's answer to the same request of the same frame.
  std::unique_ptr<CopyOutputResult> CopyWithSoftware(const CopyCase& copy_case) {
    ResultHolder holder;
    AggregatedRenderPassList passes =
        MakeFrame(MakeRequest(copy_case, &holder), copy_case.of_child);
    static_cast<void>(software_.Draw(&passes, kOddSize));
    EXPECT_EQ(holder.answers, 1);
    return std::move(holder.result);
  }

  // The YUV samples the software renderer's RGBA copy gives: `whole` is its copy of all of
  // the request's area; chroma averages each 2x2 block of `rect` from its origin, a block cut
  // by its last odd column or row averaging the pixels inside.
  struct Reference {
    std::vector<uint8_t> rgba;
    gfx::Size size;
    const uint8_t* At(int x, int y) const {
      x = std::clamp(x, 0, size.width() - 1);
      y = std::clamp(y, 0, size.height() - 1);
      return rgba.data() + (static_cast<size_t>(y) * size.width() + x) * 4;
    }
    double Chroma(double (*sample)(const uint8_t*), const gfx::Rect& rect, int x, int y) const {
      const int right = std::min(x + 1, rect.right() - 1);
      const int below = std::min(y + 1, rect.bottom() - 1);
      return (sample(At(x, y)) + sample(At(right, y)) + sample(At(x, below)) +
              sample(At(right, below))) /
             4;
    }
  };
  Reference WholeArea(CopyCase copy_case) {
    copy_case.format = Format::RGBA;
    copy_case.selection.reset();
    std::unique_ptr<CopyOutputResult> whole = CopyWithSoftware(copy_case);
    return Reference{RGBABytes(*whole), whole->rect().size()};
  }

  SoftwareRendererRig software_;
};

void ExpectBytesNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                     int tolerance, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_LE(std::abs(int{actual[i]} - int{expected[i]}), tolerance) << what << " byte " << i;
  }
}

void ExpectNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                int tolerance, const std::string& what) {
  ExpectBytesNear(actual, expected, tolerance, what + " (4 bytes a pixel)");
}

TEST_P(GLRendererCopierGLTest, BitmapsMatchTheSoftwareCopy) {
  const CopyCase cases[] = {
      {"root, whole"},
      {"root, area", false, Format::RGBA, Destination::kSystemMemory, gfx::Rect(3, 2, 29, 17)},
      {"root, selection", false, Format::RGBA, Destination::kSystemMemory, std::nullopt,
       gfx::Rect(7, 5, 13, 11)},
      {"child, whole", true},
      {"child, area", true, Format::RGBA, Destination::kSystemMemory, gfx::Rect(6, 4, 15, 9)},
  };
  for (const CopyCase& copy_case : cases) {
    ResultHolder gl_result;
    DrawWithGL(copy_case, &gl_result);
    ASSERT_EQ(gl_result.answers, 1) << copy_case.name;
    std::unique_ptr<CopyOutputResult> expected = CopyWithSoftware(copy_case);
    ASSERT_EQ(gl_result.result->rect(), expected->rect()) << copy_case.name;
    ASSERT_FALSE(gl_result.result->IsEmpty()) << copy_case.name;
    ExpectNear(RGBABytes(*gl_result.result), RGBABytes(*expected), 1, copy_case.name);
    // The bitmap holds the same pixels in its own order.
    const SkBitmap bitmap = gl_result.result->AsSkBitmap();
    ASSERT_EQ(bitmap.width(), expected->rect().width()) << copy_case.name;
    EXPECT_EQ(*bitmap.getAddr32(0, 0), *expected->AsSkBitmap().getAddr32(0, 0)) << copy_case.name;
  }
}

// A half-float backing cannot be read as bytes: GLES refuses GL_UNSIGNED_BYTE reads of it (a
// GL error, and an undefined buffer had it been sent). Its copy goes through the scaler into
// an 8-bit texture instead.
TEST_P(GLRendererCopierGLTest, AnHDRPassIsCopiedThroughAnEightBitTexture) {
  const gfx::DisplayColorSpaces hdr(gfx::ColorSpace::CreateExtendedSRGB(),
                                    gfx::BufferFormat::RGBA_F16);
  const CopyCase copy_case{"HDR child", true};
  ResultHolder gl_result;
  DrawWithGL(copy_case, &gl_result, hdr);
  ASSERT_TRUE(renderer_->render_pass_texture_for_testing(AggregatedRenderPassId::FromUnsafeValue(2))
                  ->color_space()
                  .IsHDR());
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_EQ(gl_result.answers, 1);
  ASSERT_FALSE(gl_result.result->IsEmpty());
  ExpectNear(RGBABytes(*gl_result.result), RGBABytes(*CopyWithSoftware(copy_case)), 1,
             copy_case.name);
}

TEST_P(GLRendererCopierGLTest, ScaledBitmapsMatchTheSoftwareCopyAwayFromEdges) {
  const CopyCase cases[] = {
      {"root, halved",
       false,
       Format::RGBA,
       Destination::kSystemMemory,
       std::nullopt,
       std::nullopt,
       {2, 2},
       {1, 1}},
      {"child, doubled",
       true,
       Format::RGBA,
       Destination::kSystemMemory,
       std::nullopt,
       std::nullopt,
       {1, 1},
       {2, 2}},
  };
  for (const CopyCase& copy_case : cases) {
    ResultHolder gl_result;
    DrawWithGL(copy_case, &gl_result);
    ASSERT_EQ(gl_result.answers, 1) << copy_case.name;
    std::unique_ptr<CopyOutputResult> expected = CopyWithSoftware(copy_case);
    ASSERT_EQ(gl_result.result->rect(), expected->rect()) << copy_case.name;
    const std::vector<uint8_t> actual = RGBABytes(*gl_result.result);
    const std::vector<uint8_t> wanted = RGBABytes(*expected);
    // The two renderers filter differently where colours meet; inside a block both give
    // the block's colour.
    const int w = expected->rect().width();
    const int h = expected->rect().height();
    int compared = 0;
    for (int y = 1; y + 1 < h; ++y) {
      for (int x = 1; x + 1 < w; ++x) {
        bool flat = true;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            flat = flat && std::equal(&wanted[(y * w + x) * 4], &wanted[(y * w + x) * 4 + 4],
                                      &wanted[((y + dy) * w + x + dx) * 4]);
          }
        }
        if (!flat) continue;
        ++compared;
        for (int c = 0; c < 4; ++c) {
          ASSERT_LE(std::abs(actual[(y * w + x) * 4 + c] - wanted[(y * w + x) * 4 + c]), 1)
              << copy_case.name << " at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(compared, w * h / 4) << copy_case.name;
  }
}

TEST_P(GLRendererCopierGLTest, YUVPlanesMatchTheSoftwareCopy) {
  const CopyCase cases[] = {
      {"I420 root, odd size", false, Format::I420_PLANES},
      {"I420 child, area", true, Format::I420_PLANES, Destination::kSystemMemory,
       gfx::Rect(6, 4, 15, 9)},
      {"I420 child, odd area", true, Format::I420_PLANES, Destination::kSystemMemory,
       gfx::Rect(7, 3, 17, 11)},
      {"I420 root, odd selection", false, Format::I420_PLANES, Destination::kSystemMemory,
       std::nullopt, gfx::Rect(3, 5, 21, 13)},
      {"NV12 root, odd size", false, Format::NV12_PLANES},
      {"NV12 child, odd selection", true, Format::NV12_PLANES, Destination::kSystemMemory,
       std::nullopt, gfx::Rect(1, 3, 17, 9)},
      // A capture's blit into its own buffers, which this output cannot serve: it answers in
      // memory so that the capturer writes the planes itself.
      {"NV12 root, blit asked", false, Format::NV12_PLANES, Destination::kNativeTextures},
  };
  for (const CopyCase& copy_case : cases) {
    ResultHolder gl_result;
    DrawWithGL(copy_case, &gl_result);
    ASSERT_EQ(gl_result.answers, 1) << copy_case.name;
    const CopyOutputResult& result = *gl_result.result;
    EXPECT_EQ(result.destination(), Destination::kSystemMemory) << copy_case.name;
    const gfx::Rect rect = result.rect();
    ASSERT_FALSE(rect.IsEmpty()) << copy_case.name;
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR)) << copy_case.name;
    const Reference whole = WholeArea(copy_case);
    const int w = rect.width();
    const int h = rect.height();
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    const YUVPlanes planes = ReadYUVPlanes(result);
    // The software renderer's planes of the same request, up to the rounding of the GL's float
    // arithmetic.
    std::unique_ptr<CopyOutputResult> software = CopyWithSoftware(copy_case);
    ASSERT_EQ(software->rect(), rect) << copy_case.name;
    const YUVPlanes software_planes = ReadYUVPlanes(*software);
    ExpectBytesNear(planes.y, software_planes.y, 1, std::string(copy_case.name) + " Y");
    ExpectBytesNear(planes.u, software_planes.u, 1, std::string(copy_case.name) + " U");
    ExpectBytesNear(planes.v, software_planes.v, 1, std::string(copy_case.name) + " V");
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double wanted = Y709(whole.At(rect.x() + x, rect.y() + y));
        ASSERT_LE(std::abs(planes.y[y * w + x] - wanted), 2)
            << copy_case.name << " luma at " << x << "," << y;
      }
    }
    // Chroma blocks start at the result's origin, whatever its parity.
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        const int px = rect.x() + 2 * x;
        const int py = rect.y() + 2 * y;
        ASSERT_LE(std::abs(planes.u[y * cw + x] - whole.Chroma(&U709, rect, px, py)), 2)
            << copy_case.name << " U at " << x << "," << y;
        ASSERT_LE(std::abs(planes.v[y * cw + x] - whole.Chroma(&V709, rect, px, py)), 2)
            << copy_case.name << " V at " << x << "," << y;
      }
    }
  }
}

// The scale comes from outside: a result larger than any texture of the context is refused,
// and the context is left without an error.
TEST_P(GLRendererCopierGLTest, AResultLargerThanTheContextsTexturesIsAnsweredEmpty) {
  GLint largest = 0;
  gl()->GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  const CopyCase cases[] = {
      {"RGBA widened", false, Format::RGBA, Destination::kSystemMemory, std::nullopt, std::nullopt,
       {1, 1}, {largest, 1}},
      {"RGBA texture heightened", false, Format::RGBA, Destination::kNativeTextures, std::nullopt,
       std::nullopt, {1, 1}, {1, largest}},
      {"I420 of the child", true, Format::I420_PLANES, Destination::kSystemMemory, std::nullopt,
       std::nullopt, {1, 1}, {largest, largest}},
      {"NV12", false, Format::NV12_PLANES, Destination::kSystemMemory, std::nullopt,
       std::nullopt, {1, 1}, {1 << 20, 1}},
  };
  ExpectEachAnsweredEmptyWithoutAGLError(cases);
  // A selection the context can hold is still answered.
  ResultHolder holder;
  DrawWithGL({"RGBA selected", false, Format::RGBA, Destination::kSystemMemory, std::nullopt,
              gfx::Rect(7, 5, 16, 16), {1, 1}, {largest, largest}},
             &holder);
  ASSERT_EQ(holder.answers, 1);
  EXPECT_EQ(holder.result->rect().size(), gfx::Size(16, 16));
}

// A shrink whose result pixel covers far more than the whole pass would have the scaler read,
// and make intermediates for, more than any texture holds: it is answered empty, leaving the
// context without an error, and the copies after it are still made.
TEST_P(GLRendererCopierGLTest, AShrinkFarPastThePassIsAnsweredEmptyWithoutAGLError) {
  constexpr int kHuge = 1 << 30;
  const CopyCase cases[] = {
      {"RGBA", false, Format::RGBA, Destination::kSystemMemory, std::nullopt, std::nullopt,
       {kHuge, kHuge}, {1, 1}},
      {"RGBA texture, one axis", false, Format::RGBA, Destination::kNativeTextures, std::nullopt,
       std::nullopt, {kHuge, 1}, {1, 1}},
      {"I420 of the child", true, Format::I420_PLANES, Destination::kSystemMemory, std::nullopt,
       std::nullopt, {1, kHuge}, {1, 1}},
      {"NV12", false, Format::NV12_PLANES, Destination::kSystemMemory, std::nullopt, std::nullopt,
       {kHuge, kHuge}, {3, 3}},
  };
  ExpectEachAnsweredEmptyWithoutAGLError(cases);
  // A thumbnail of the whole pass is still made.
  ResultHolder holder;
  DrawWithGL({"RGBA thumbnail", false, Format::RGBA, Destination::kSystemMemory, std::nullopt,
              std::nullopt, {40, 40}, {1, 1}},
             &holder);
  ASSERT_EQ(holder.answers, 1);
  EXPECT_EQ(holder.result->rect().size(), gfx::Size(1, 1));
}

TEST_P(GLRendererCopierGLTest, ScaledPlanesMatchTheSoftwareCopyInsideBlocks) {
  const CopyCase copy_case{"I420 root, halved",
                           false,
                           Format::I420_PLANES,
                           Destination::kSystemMemory,
                           std::nullopt,
                           std::nullopt,
                           {2, 2},
                           {1, 1}};
  ResultHolder gl_result;
  DrawWithGL(copy_case, &gl_result);
  ASSERT_EQ(gl_result.answers, 1);
  const Reference whole = WholeArea(copy_case);
  const gfx::Rect rect = gl_result.result->rect();
  ASSERT_EQ(rect.size(), whole.size);
  const int w = rect.width();
  const int h = rect.height();
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  std::vector<uint8_t> y_plane(w * h), u_plane(cw * ch), v_plane(cw * ch);
  ASSERT_TRUE(
      gl_result.result->ReadI420Planes(y_plane.data(), w, u_plane.data(), cw, v_plane.data(), cw));
  // Where the scaled bitmap is flat around a 2x2 block, the two filters agree.
  const auto flat = [&](int x, int y) {
    for (int dy = -1; dy <= 2; ++dy) {
      for (int dx = -1; dx <= 2; ++dx) {
        if (!std::equal(whole.At(x, y), whole.At(x, y) + 4, whole.At(x + dx, y + dy))) {
          return false;
        }
      }
    }
    return true;
  };
  int compared = 0;
  for (int y = 0; y + 1 < h; y += 2) {
    for (int x = 0; x + 1 < w; x += 2) {
      if (!flat(x, y)) continue;
      ++compared;
      ASSERT_LE(std::abs(y_plane[y * w + x] - Y709(whole.At(x, y))), 2) << x << "," << y;
      ASSERT_LE(std::abs(u_plane[y / 2 * cw + x / 2] - U709(whole.At(x, y))), 2) << x << "," << y;
      ASSERT_LE(std::abs(v_plane[y / 2 * cw + x / 2] - V709(whole.At(x, y))), 2) << x << "," << y;
    }
  }
  EXPECT_GT(compared, cw * ch / 4);
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererCopierGLTest);

}  // namespace
}  // namespace loom
