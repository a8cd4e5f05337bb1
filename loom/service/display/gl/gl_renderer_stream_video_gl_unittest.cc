// Stream-video quads drawn for real on the software rasteriser: their images, kept as 2-D
// textures, sampled through external views where the context can make them, as 2-D textures
// where it cannot.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gl/gl_external_texture.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display/shared_context_gl_renderer_test_fixture.h"

namespace loom {
namespace {

constexpr gfx::Size kVideoOutput(32, 32);
constexpr gfx::Size kVideoSize(8, 8);
// Where the quad's origin lands in the output.
constexpr gfx::Vector2d kOffset(4, 6);
const gfx::Rect kVideoQuadRect(0, 0, 16, 16);

// The video's texel (x, y): red and green grow by 20 a texel, so that bilinear sampling gives
// values that are linear in the sampling position; blue tells one frame from another.
RGBA Texel(int x, int y, uint8_t blue) {
  return {static_cast<uint8_t>(30 + 20 * x), static_cast<uint8_t>(30 + 20 * y), blue, 255};
}

// One stream-video quad: the part of the quad shown and the part of the video it shows.
struct StreamCase {
  const char* name;
  gfx::Rect visible_rect;
  gfx::PointF uv_top_left;
  gfx::PointF uv_bottom_right;
};

const StreamCase kStreamCases[] = {
    {"whole video", gfx::Rect(0, 0, 16, 16), gfx::PointF(0, 0), gfx::PointF(1, 1)},
    // Part of the video away from its origin, reaching its bottom edge.
    {"part of the video", gfx::Rect(0, 0, 16, 16), gfx::PointF(0.25f, 0.5f), gfx::PointF(0.75f, 1)},
    // Shown in part: drawn through the clipped geometry.
    {"part of the video shown in part", gfx::Rect(2, 3, 10, 9), gfx::PointF(0.25f, 0.5f),
     gfx::PointF(0.75f, 1)},
};

// Writes the video frame of `blue` into the image, as its producer does.
void FillVideoImage(gpu::SharedImageRepresentationFactory* representations,
                    const gpu::Mailbox& mailbox, uint8_t blue) {
  std::vector<RGBA> texels;
  for (int y = 0; y < kVideoSize.height(); ++y) {
    for (int x = 0; x < kVideoSize.width(); ++x) texels.push_back(Texel(x, y, blue));
  }
  auto representation = representations->ProduceGLTexture(mailbox);
  ASSERT_TRUE(representation);
  auto access = representation->BeginScopedAccess(
      gpu::SharedImageRepresentationGLTexture::kReadWriteAccessMode);
  ASSERT_TRUE(access);
  glBindTexture(GL_TEXTURE_2D, access->texture_id());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kVideoSize.width(), kVideoSize.height(), GL_RGBA,
                  GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// A video image holding the frame of `blue`, lent to the display by `child` as a stream's
// images are: an external texture.
ResourceId ImportVideo(gpu::SharedImageFactory* factory,
                       gpu::SharedImageRepresentationFactory* representations,
                       DisplayResourceProviderGL* provider, int child, uint32_t child_id,
                       gpu::Mailbox* mailbox, uint8_t blue) {
  *mailbox = gpu::Mailbox::GenerateForSharedImage();
  EXPECT_TRUE(factory->CreateSharedImage(*mailbox, RGBA_8888, kVideoSize, gfx::ColorSpace(),
                                         kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
                                         gpu::kNullSurfaceHandle, gpu::SHARED_IMAGE_USAGE_DISPLAY));
  FillVideoImage(representations, *mailbox, blue);
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(child_id);
  resource.size = kVideoSize;
  resource.mailbox_holder.mailbox = *mailbox;
  resource.mailbox_holder.texture_target = GL_TEXTURE_EXTERNAL_OES;
  resource.filter = GL_LINEAR;
  provider->ReceiveFromChild(child, {resource});
  return provider->GetChildToParentMap(child).at(resource.id);
}

// A transparent root showing the video quad of `c` at kOffset.
AggregatedRenderPassList StreamFrame(const StreamCase& c, ResourceId video) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kVideoOutput), gfx::Rect(kVideoOutput));
  root->has_transparent_background = true;
  gfx::Transform transform;
  transform.Translate(kOffset.x(), kOffset.y());
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(transform, kVideoQuadRect, kVideoQuadRect, gfx::MaskFilterInfo(), std::nullopt,
                false, 1.0f, SkBlendMode::kSrcOver, 0);
  root->CreateAndAppendDrawQuad<StreamVideoDrawQuad>()->SetNew(
      state, kVideoQuadRect, c.visible_rect, video, kVideoSize, c.uv_top_left, c.uv_bottom_right);
  return passes;
}

// The bilinear sample of the video at texture coordinate (u, v), edges clamped.
RGBA Sample(double u, double v, uint8_t blue) {
  const auto channel = [](double position, int size, auto value_at) {
    const double p = std::clamp(position * size - 0.5, 0.0, size - 1.0);
    const int low = static_cast<int>(std::floor(p));
    const int high = std::min(low + 1, size - 1);
    return value_at(low) + (value_at(high) - value_at(low)) * (p - low);
  };
  const double red =
      channel(u, kVideoSize.width(), [](int x) { return static_cast<double>(Texel(x, 0, 0)[0]); });
  const double green =
      channel(v, kVideoSize.height(), [](int y) { return static_cast<double>(Texel(0, y, 0)[1]); });
  return {static_cast<uint8_t>(std::lround(red)), static_cast<uint8_t>(std::lround(green)), blue,
          255};
}

// `pixels` (top row first) show the video frame of `blue` where the quad of `c` is visible,
// within one step, and nothing elsewhere.
void ExpectVideoShown(const std::vector<RGBA>& pixels, const StreamCase& c, uint8_t blue) {
  SCOPED_TRACE(c.name);
  int wrong = 0;
  for (int y = 0; y < kVideoOutput.height(); ++y) {
    for (int x = 0; x < kVideoOutput.width(); ++x) {
      const gfx::Point in_quad = gfx::Point(x, y) - kOffset;
      RGBA expected{0, 0, 0, 0};
      if (c.visible_rect.Contains(in_quad)) {
        // The pixel's centre across the quad, then across the video's part.
        const double across_x = (in_quad.x() + 0.5) / kVideoQuadRect.width();
        const double across_y = (in_quad.y() + 0.5) / kVideoQuadRect.height();
        expected = Sample(
            c.uv_top_left.x() + across_x * (c.uv_bottom_right.x() - c.uv_top_left.x()),
            c.uv_top_left.y() + across_y * (c.uv_bottom_right.y() - c.uv_top_left.y()), blue);
      }
      const RGBA& actual = pixels[static_cast<size_t>(y) * kVideoOutput.width() + x];
      bool near = true;
      for (int i = 0; i < 4; ++i) near = near && std::abs(actual[i] - expected[i]) <= 1;
      if (!near && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << testing::PrintToString(actual)
                      << " instead of " << testing::PrintToString(expected);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// On the context a display gets, which can view images as external textures.
class GLRendererStreamVideoTest : public GLRendererGLTest {};

TEST_P(GLRendererStreamVideoTest, ShowsItsPartOfTheVideoThroughAnExternalView) {
  ASSERT_EQ(context_->ContextCapabilities().egl_image_external,
            gl::ExternalTexture::MissingExtension() == nullptr);
  if (const char* missing = gl::ExternalTexture::MissingExtension()) {
    GTEST_SKIP() << "No external textures here: " << missing << " is missing";
  }
  gpu::Mailbox mailbox;
  const ResourceId video = ImportVideo(factory_.get(), representations_.get(), provider_.get(),
                                       child_, next_child_id_++, &mailbox, 200);
  for (const StreamCase& c : kStreamCases) {
    AggregatedRenderPassList passes = StreamFrame(c, video);
    DrawPasses(&passes, kVideoOutput);
    ExpectVideoShown(OutputPixels(kVideoOutput), c, 200);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // The producer's next frame in the same image shows through the same view.
  FillVideoImage(representations_.get(), mailbox, 60);
  AggregatedRenderPassList passes = StreamFrame(kStreamCases[0], video);
  DrawPasses(&passes, kVideoOutput);
  ExpectVideoShown(OutputPixels(kVideoOutput), kStreamCases[0], 60);
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererStreamVideoTest);

// A context that reports no external views (the shared context's default capabilities) reads
// the image as the 2-D texture it is.
using GLRendererStreamVideoWithoutExternalViewsTest = SharedContextGLRendererTest;

TEST_F(GLRendererStreamVideoWithoutExternalViewsTest, ShowsTheVideoAs2D) {
  ASSERT_FALSE(context_->ContextCapabilities().egl_image_external);
  gpu::Mailbox mailbox;
  const ResourceId video = ImportVideo(&factory_, &representations_, provider_.get(), child_,
                                       next_child_id_++, &mailbox, 200);
  output_->mutable_capabilities().output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
  for (const StreamCase& c : kStreamCases) {
    AggregatedRenderPassList passes = StreamFrame(c, video);
    DrawPasses(&passes, kVideoOutput);
    output_->BindFramebuffer();
    ExpectVideoShown(ReadPixels(kVideoOutput), c, 200);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace
}  // namespace loom
