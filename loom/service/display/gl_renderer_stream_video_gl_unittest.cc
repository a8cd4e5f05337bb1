// Stream-video quads drawn for real from an external texture on the software rasteriser.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"
#include "testing/display/shared_context_gl_renderer_test_fixture.h"
#include "testing/gl/external_texture.h"

namespace loom {
namespace {

constexpr gfx::Size kVideoOutput(32, 32);
constexpr gfx::Size kVideoSize(8, 8);
// Where the quad's origin lands in the output.
constexpr gfx::Vector2d kOffset(4, 6);

// The video's texel (x, y): red and green grow by 20 a texel, so that bilinear sampling gives
// values that are linear in the sampling position.
RGBA Texel(int x, int y) {
  return {static_cast<uint8_t>(30 + 20 * x), static_cast<uint8_t>(30 + 20 * y), 200, 255};
}

// Hands the textures of one mailbox out as an external texture, as a video stream's are; the
// stream keeps its texture until the interface goes.
class StreamTextureGL : public gpu::gles2::GLES2ImplementationEGL {
 public:
  using GLES2ImplementationEGL::GLES2ImplementationEGL;
  ~StreamTextureGL() override = default;

  void SetStream(const gpu::Mailbox& mailbox, std::unique_ptr<gl::ExternalTexture> texture) {
    stream_mailbox_ = mailbox;
    stream_ = std::move(texture);
  }

  GLuint CreateAndTexStorage2DSharedImageTALVENOR(const gpu::Mailbox& mailbox) override {
    if (stream_ && mailbox == stream_mailbox_) return stream_->id();
    return GLES2ImplementationEGL::CreateAndTexStorage2DSharedImageTALVENOR(mailbox);
  }
  void DeleteTextures(GLsizei n, const GLuint* textures) override {
    for (GLsizei i = 0; i < n; ++i) {
      if (stream_ && textures[i] == stream_->id()) continue;
      GLES2ImplementationEGL::DeleteTextures(1, &textures[i]);
    }
  }

 private:
  gpu::Mailbox stream_mailbox_;
  std::unique_ptr<gl::ExternalTexture> stream_;
};

// One stream-video quad: the part of the quad shown and the part of the video it shows.
struct StreamCase {
  const char* name;
  gfx::Rect visible_rect;
  gfx::PointF uv_top_left;
  gfx::PointF uv_bottom_right;
};

class GLRendererStreamVideoTest : public SharedContextGLRendererTest,
                                  public testing::WithParamInterface<StreamCase> {
 protected:
  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> MakeGL(gl::SharedGLContext* shared) override {
    auto gl = std::make_unique<StreamTextureGL>(
        base::scoped_refptr<gl::GLContext>(shared->context()),
        base::scoped_refptr<gl::GLSurface>(shared->surface()), &representations_);
    stream_gl_ = gl.get();
    return gl;
  }

  // A resource of the child whose texture is an external texture showing `Texel`; invalid
  // when the texture cannot be made.
  ResourceId ImportStream() {
    std::vector<RGBA> texels;
    for (int y = 0; y < kVideoSize.height(); ++y) {
      for (int x = 0; x < kVideoSize.width(); ++x) texels.push_back(Texel(x, y));
    }
    GLuint texture_2d = 0;
    glGenTextures(1, &texture_2d);
    glBindTexture(GL_TEXTURE_2D, texture_2d);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kVideoSize.width(), kVideoSize.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    std::unique_ptr<gl::ExternalTexture> external = gl::ExternalTexture::FromTexture2D(texture_2d);
    // The image keeps the texels.
    glDeleteTextures(1, &texture_2d);
    if (!external) return kInvalidResourceId;

    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    stream_gl_->SetStream(mailbox, std::move(external));
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(next_child_id_++);
    resource.size = kVideoSize;
    resource.mailbox_holder.mailbox = mailbox;
    resource.mailbox_holder.texture_target = GL_TEXTURE_EXTERNAL_OES;
    resource.filter = GL_LINEAR;
    provider_->ReceiveFromChild(child_, {resource});
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }

  StreamTextureGL* stream_gl_ = nullptr;
};

// The bilinear sample of the video at texture coordinate (u, v), edges clamped.
RGBA Sample(double u, double v) {
  const auto channel = [](double position, int size, auto value_at) {
    const double p = std::clamp(position * size - 0.5, 0.0, size - 1.0);
    const int low = static_cast<int>(std::floor(p));
    const int high = std::min(low + 1, size - 1);
    return value_at(low) + (value_at(high) - value_at(low)) * (p - low);
  };
  const double red =
      channel(u, kVideoSize.width(), [](int x) { return static_cast<double>(Texel(x, 0)[0]); });
  const double green =
      channel(v, kVideoSize.height(), [](int y) { return static_cast<double>(Texel(0, y)[1]); });
  return {static_cast<uint8_t>(std::lround(red)), static_cast<uint8_t>(std::lround(green)), 200,
          255};
}

TEST_P(GLRendererStreamVideoTest, ShowsItsPartOfTheVideoWhereItIsVisible) {
  if (const char* missing = gl::ExternalTexture::MissingExtension()) {
    GTEST_SKIP() << "No external textures here: " << missing << " is missing";
  }
  const StreamCase& c = GetParam();
  const ResourceId video = ImportStream();
  ASSERT_NE(video, kInvalidResourceId);

  output_->mutable_capabilities().output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kVideoOutput), gfx::Rect(kVideoOutput));
  root->has_transparent_background = true;
  const gfx::Rect rect(0, 0, 16, 16);
  gfx::Transform transform;
  transform.Translate(kOffset.x(), kOffset.y());
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  root->CreateAndAppendDrawQuad<StreamVideoDrawQuad>()->SetNew(
      state, rect, c.visible_rect, video, kVideoSize, c.uv_top_left, c.uv_bottom_right);
  DrawPasses(&passes, kVideoOutput);

  output_->BindFramebuffer();
  const std::vector<RGBA> pixels = ReadPixels(kVideoOutput);
  for (int y = 0; y < kVideoOutput.height(); ++y) {
    for (int x = 0; x < kVideoOutput.width(); ++x) {
      const gfx::Point in_quad = gfx::Point(x, y) - kOffset;
      RGBA expected{0, 0, 0, 0};
      if (c.visible_rect.Contains(in_quad)) {
        // The pixel's centre across the quad, then across the video's part.
        const double across_x = (in_quad.x() + 0.5) / rect.width();
        const double across_y = (in_quad.y() + 0.5) / rect.height();
        expected =
            Sample(c.uv_top_left.x() + across_x * (c.uv_bottom_right.x() - c.uv_top_left.x()),
                   c.uv_top_left.y() + across_y * (c.uv_bottom_right.y() - c.uv_top_left.y()));
      }
      const RGBA& actual = pixels[static_cast<size_t>(y) * kVideoOutput.width() + x];
      bool near = true;
      for (int i = 0; i < 4; ++i) near = near && std::abs(actual[i] - expected[i]) <= 1;
      EXPECT_TRUE(near) << "pixel " << x << ", " << y << ": " << testing::PrintToString(actual)
                        << " instead of " << testing::PrintToString(expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GLRendererStreamVideoTest,
    testing::Values(StreamCase{"WholeVideo", gfx::Rect(0, 0, 16, 16), gfx::PointF(0, 0),
                               gfx::PointF(1, 1)},
                    // Part of the video away from its origin, reaching its bottom edge.
                    StreamCase{"PartOfTheVideo", gfx::Rect(0, 0, 16, 16), gfx::PointF(0.25f, 0.5f),
                               gfx::PointF(0.75f, 1)},
                    // Shown in part: drawn through the clipped geometry.
                    StreamCase{"PartOfTheVideoShownInPart", gfx::Rect(2, 3, 10, 9),
                               gfx::PointF(0.25f, 0.5f), gfx::PointF(0.75f, 1)}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace loom
