// The Skia context of the GL context a display really gets (llvmpipe, with the capabilities and
// workarounds the driver gives): images wrap the GL's textures, surfaces write their drawing
// back into textures and framebuffers, in both origins, and the GL state is left as it was.

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gpu/skia_bindings/gl_bindings_skia_cmd_buffer.h"
#include "gtest/gtest.h"
#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/skia/gr_backend_render_target.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_gl_interface.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_color.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_surface.h"
#include "testing/display_embedder/display_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"

namespace loom {
namespace {

constexpr GLenum kBGRA = 0x80E1;  // GL_BGRA_EXT
constexpr GLenum kSizedBGRA = 0x93A1;
using Rows = std::vector<std::array<uint8_t, 4>>;  // the first pixel of each GL row, RGBA

constexpr std::array<uint8_t, 4> kRedRGBA = {255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kBlueRGBA = {0, 0, 255, 255};
constexpr std::array<uint8_t, 4> kGreenRGBA = {0, 255, 0, 255};
constexpr std::array<uint8_t, 4> kClearRGBA = {0, 0, 0, 0};

// What a surface wraps: a texture of the format, or a framebuffer over it.
struct WrapTarget {
  GLenum format;
  GLenum sized;
  bool framebuffer;
};

class SkiaOverDisplayGLTest : public testing::Test {
 protected:
  void SetUp() override {
    DisplayGLContext* display = DisplayGLContext::Get();
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->MakeCurrent());
    provider_ = display->provider();
    gl_ = static_cast<gpu::gles2::GLES2ImplementationEGL*>(provider_->ContextGL());
    ASSERT_TRUE(gr());
    gl_->GenFramebuffers(1, &read_framebuffer_);
  }

  void TearDown() override {
    if (!gl_) return;
    gl_->DeleteFramebuffers(1, &read_framebuffer_);
    for (GLuint texture : textures_) gl_->DeleteTextures(1, &texture);
    EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  GrDirectContext* gr() { return provider_->GrContext(); }

  // A 2 x 2 texture whose first GL row is red and second blue.
  GLuint MakeTexture(GLenum format) {
    GLuint texture = 0;
    gl_->GenTextures(1, &texture);
    textures_.push_back(texture);
    gl_->BindTexture(GL_TEXTURE_2D, texture);
    const uint8_t rgba[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const uint8_t bgra[16] = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const GLenum internal = format == kBGRA ? kBGRA : GL_RGBA8;
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), 2, 2, 0, format,
                    GL_UNSIGNED_BYTE, format == kBGRA ? bgra : rgba);
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    return texture;
  }

  // Runs `use` with `texture` attached to the test's own framebuffer, bound. Skia's work
  // before it, and the use, leave no GL error.
  template <typename Use>
  void OnTexture(GLuint texture, Use use) {
    EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl_->BindFramebuffer(GL_FRAMEBUFFER, read_framebuffer_);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    use();
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The first pixel of each GL row of the texture, read by the test's own framebuffer.
  Rows ReadRows(GLuint texture, int height) {
    Rows rows;
    OnTexture(texture, [&] { rows = ReadBound(height); });
    return rows;
  }

  Rows ReadBound(int height) {
    Rows rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      gl_->ReadPixels(0, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rows[static_cast<size_t>(y)].data());
    }
    return rows;
  }

  static GrBackendTexture Backend(GLuint texture, GLenum format, int size = 2) {
    GrGLTextureInfo info;
    info.fTarget = GL_TEXTURE_2D;
    info.fID = texture;
    info.fFormat = format;
    return GrBackendTexture(size, size, GrMipmapped::kNo, info);
  }

  // Paints the top row of the surface, the rest stays as it was.
  static void PaintTopRow(SkSurface* surface, SkColor color) {
    SkPaint paint;
    paint.setColor(color);
    surface->getCanvas()->drawRect(SkRect::MakeWH(static_cast<float>(surface->width()), 1), paint);
  }

  // A texture of `width` x `height` texels, every one `rgba`.
  GLuint MakeFilledTexture(GLenum format, int width, int height, std::array<uint8_t, 4> rgba) {
    if (format == kBGRA) std::swap(rgba[0], rgba[2]);
    std::vector<std::array<uint8_t, 4>> texels(static_cast<size_t>(width * height), rgba);
    GLuint texture = 0;
    gl_->GenTextures(1, &texture);
    textures_.push_back(texture);
    gl_->BindTexture(GL_TEXTURE_2D, texture);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format == kBGRA ? kBGRA : GL_RGBA8), width,
                    height, 0, format, GL_UNSIGNED_BYTE, texels.data());
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    return texture;
  }

  // A surface (4 x 2 by default) over the texture, or over a framebuffer of it (made once, in
  // `framebuffer`).
  sk_sp<SkSurface> WrapInSurface(GLuint texture, const WrapTarget& target, GrSurfaceOrigin origin,
                                 GLuint* framebuffer, int width = 4, int height = 2) {
    if (!target.framebuffer) {
      GrGLTextureInfo info;
      info.fTarget = GL_TEXTURE_2D;
      info.fID = texture;
      info.fFormat = target.sized;
      return SkSurface::MakeFromBackendTexture(
          gr(), GrBackendTexture(width, height, GrMipmapped::kNo, info), origin, 1,
          kBGRA_8888_SkColorType, nullptr, nullptr);
    }
    if (!*framebuffer) {
      gl_->GenFramebuffers(1, framebuffer);
      gl_->BindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
      gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    GrGLFramebufferInfo info;
    info.fFBOID = *framebuffer;
    info.fFormat = target.sized;
    return SkSurface::MakeFromBackendRenderTarget(gr(),
                                                  GrBackendRenderTarget(width, height, 1, 0, info),
                                                  origin, kBGRA_8888_SkColorType, nullptr, nullptr);
  }

  // Clears the texture with GL to opaque grey `level`, in columns [first_column, end_column) of
  // every row (all of it by default).
  void ClearTexture(GLuint texture, float level, GLint first_column = 0, GLint end_column = 4) {
    OnTexture(texture, [&] {
      GLint box[4] = {};
      gl_->GetIntegerv(GL_SCISSOR_BOX, box);
      gl_->Enable(GL_SCISSOR_TEST);
      gl_->Scissor(first_column, 0, end_column - first_column, 2);
      gl_->ClearColor(level, level, level, 1);
      gl_->Clear(GL_COLOR_BUFFER_BIT);
      gl_->Disable(GL_SCISSOR_TEST);
      gl_->Scissor(box[0], box[1], box[2], box[3]);
      gl_->ClearColor(0, 0, 0, 0);
    });
  }

  // The RGBA texel at column `x` of GL row `y`.
  std::array<uint8_t, 4> ReadTexel(GLuint texture, int x, int y) {
    std::array<uint8_t, 4> texel{};
    OnTexture(texture,
              [&] { gl_->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel.data()); });
    return texel;
  }

  // How many texels of the texture differ from `expected`, of the texture's size, whose rows GL
  // holds in the origin's order.
  int TexelsUnlike(GLuint texture, const SkBitmap& expected, GrSurfaceOrigin origin) {
    const int width = expected.width();
    const int height = expected.height();
    std::vector<uint8_t> held(static_cast<size_t>(width) * height * 4);
    OnTexture(texture, [&] {
      gl_->ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, held.data());
    });
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      const int gl_row = origin == kTopLeft_GrSurfaceOrigin ? y : height - 1 - y;
      for (int x = 0; x < width; ++x) {
        const SkColor color = expected.getColor(x, y);
        const uint8_t* rgba = held.data() + (static_cast<size_t>(gl_row) * width + x) * 4;
        wrong += rgba[0] != SkColorGetR(color) || rgba[1] != SkColorGetG(color) ||
                 rgba[2] != SkColorGetB(color) || rgba[3] != SkColorGetA(color);
      }
    }
    return wrong;
  }

  static void Fill(SkSurface* surface, const SkRect& rect, SkColor color) {
    Fill(surface->getCanvas(), rect, color);
  }
  static void Fill(SkCanvas* canvas, const SkRect& rect, SkColor color) {
    SkPaint paint;
    paint.setColor(color);
    canvas->drawRect(rect, paint);
  }

  // What an asynchronous read answers.
  struct AsyncAnswer {
    static void Record(void* context, std::unique_ptr<const SkImage::AsyncReadResult> result) {
      static_cast<AsyncAnswer*>(context)->result = std::move(result);
    }
    std::unique_ptr<const SkImage::AsyncReadResult> result;
  };

  // Before anything that owns GL objects, so that it checks after they are gone: every test
  // leaves the display's context in the state it was made with.
  gl::SharedGLStateCheck state_check_{
      [] { return DisplayGLContext::Get()->MakeCurrent(); },
      DisplayGLContext::Get() ? &DisplayGLContext::Get()->made_state() : nullptr};
  LoomProcessContextProvider* provider_ = nullptr;
  gpu::gles2::GLES2ImplementationEGL* gl_ = nullptr;
  GLuint read_framebuffer_ = 0;
  std::vector<GLuint> textures_;
};

TEST_F(SkiaOverDisplayGLTest, WrappedTextureIsReadOnceAsItsOriginSays) {
  struct Case {
    GLenum format;
    GLenum sized;
    GrSurfaceOrigin origin;
    SkColor top;
  } cases[] = {
      {GL_RGBA, GL_RGBA8, kTopLeft_GrSurfaceOrigin, SK_ColorRED},
      {GL_RGBA, GL_RGBA8, kBottomLeft_GrSurfaceOrigin, SK_ColorBLUE},
      {kBGRA, kSizedBGRA, kTopLeft_GrSurfaceOrigin, SK_ColorRED},
      {kBGRA, kSizedBGRA, kBottomLeft_GrSurfaceOrigin, SK_ColorBLUE},
  };
  for (const Case& c : cases) {
    const GLuint texture = MakeTexture(c.format);
    sk_sp<SkImage> image =
        SkImage::MakeFromTexture(gr(), Backend(texture, c.sized), c.origin, kBGRA_8888_SkColorType,
                                 kPremul_SkAlphaType, nullptr);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isTextureBacked());
    SkBitmap pixels;
    ASSERT_TRUE(pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(2, 2)));
    ASSERT_TRUE(image->readPixels(pixels.pixmap(), 0, 0));
    EXPECT_EQ(pixels.getColor(1, 0), c.top);
    EXPECT_EQ(pixels.getColor(1, 1), c.top == SK_ColorRED ? SK_ColorBLUE : SK_ColorRED);
    // The image is what the texture held when it was wrapped.
    gl_->BindTexture(GL_TEXTURE_2D, texture);
    const uint8_t black[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    gl_->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, c.format, GL_UNSIGNED_BYTE, black);
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(image->readPixels(pixels.pixmap(), 0, 0));
    EXPECT_EQ(pixels.getColor(0, 0), c.top);
    // The backend texture is the wrapped one.
    GrGLTextureInfo info;
    ASSERT_TRUE(image->getBackendTexture(true).getGLTextureInfo(&info));
    EXPECT_EQ(info.fID, texture);
  }
}

// A half-float texture, sized or unsized (as a context without texture storage makes it), is
// read narrowed to 8 bits (brighter than white clamps, to its alpha) and a surface over it, or
// over a framebuffer of it, writes its drawing back as floats, which 8-bit colour survives
// exactly. Colour stored otherwise than the format says, or as integers, cannot be read: the
// wrap is refused, without a GL error.
TEST_F(SkiaOverDisplayGLTest, HalfFloatTexturesAreReadAndWrittenBackOthersRefused) {
  struct Case {
    const char* name;
    GLenum internal;
    GLenum data_format;
    GLenum type;
    GLenum declared;
    bool wrapped;
    bool framebuffer = false;
  } cases[] = {
      {"half float", GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA16F, true},
      {"unsized half float", GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, GL_RGBA16F, true},
      {"half-float framebuffer", GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA16F, true, true},
      {"unsized half-float framebuffer", GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, GL_RGBA16F, true,
       true},
      {"half float said to be 8-bit", GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA8, false},
      {"8-bit said to be half float", GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA16F, false},
      {"integer", GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, GL_RGBA8, false},
  };
  // GL row 0: red twice as bright as white; row 1: half-transparent blue; as floats and halves.
  const float floats[16] = {2, 0, 0, 1, 2, 0, 0, 1, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f};
  const uint16_t halves[16] = {0x4000, 0, 0,      0x3C00, 0x4000, 0, 0,      0x3C00,
                               0,      0, 0x3800, 0x3800, 0,      0, 0x3800, 0x3800};
  const uint8_t bytes[16] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLuint texture = 0;
    gl_->GenTextures(1, &texture);
    textures_.push_back(texture);
    gl_->BindTexture(GL_TEXTURE_2D, texture);
    const void* data = c.type == GL_FLOAT            ? static_cast<const void*>(floats)
                       : c.type == GL_HALF_FLOAT_OES ? static_cast<const void*>(halves)
                                                     : bytes;
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internal), 2, 2, 0, c.data_format,
                    c.type, data);
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    GLuint framebuffer = 0;
    sk_sp<SkSurface> surface;
    if (c.framebuffer) {
      gl_->GenFramebuffers(1, &framebuffer);
      gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
      GrGLFramebufferInfo info;
      info.fFBOID = framebuffer;
      info.fFormat = c.declared;
      surface = SkSurface::MakeFromBackendRenderTarget(
          gr(), GrBackendRenderTarget(2, 2, 1, 0, info), kTopLeft_GrSurfaceOrigin,
          kRGBA_F16_SkColorType, nullptr, nullptr);
    } else {
      sk_sp<SkImage> image =
          SkImage::MakeFromTexture(gr(), Backend(texture, c.declared), kTopLeft_GrSurfaceOrigin,
                                   kRGBA_F16_SkColorType, kPremul_SkAlphaType, nullptr);
      EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      ASSERT_EQ(!!image, c.wrapped);
      if (!image) continue;
      SkBitmap pixels;
      ASSERT_TRUE(pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(2, 2)));
      ASSERT_TRUE(image->readPixels(pixels.pixmap(), 0, 0));
      EXPECT_EQ(*pixels.getAddr32(1, 0), SkColorSetARGB(255, 255, 0, 0));
      EXPECT_EQ(*pixels.getAddr32(1, 1), SkColorSetARGB(128, 0, 0, 128));
      surface = SkSurface::MakeFromBackendTexture(gr(), Backend(texture, c.declared),
                                                  kTopLeft_GrSurfaceOrigin, 1,
                                                  kRGBA_F16_SkColorType, nullptr, nullptr);
    }
    ASSERT_TRUE(surface);
    PaintTopRow(surface.get(), SkColorSetARGB(255, 0, 51, 0));
    surface->flushAndSubmit();
    EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::array<float, 8> held{};
    OnTexture(texture, [&] { gl_->ReadPixels(0, 0, 1, 2, GL_RGBA, GL_FLOAT, held.data()); });
    std::array<int, 8> held_bytes{};
    std::transform(held.begin(), held.end(), held_bytes.begin(),
                   [](float f) { return static_cast<int>(f * 255.0f + 0.5f); });
    EXPECT_EQ(held_bytes, (std::array<int, 8>{0, 51, 0, 255, 0, 0, 128, 128}));
    surface.reset();
    if (framebuffer) gl_->DeleteFramebuffers(1, &framebuffer);
  }
}

TEST_F(SkiaOverDisplayGLTest, SurfaceOverTextureWritesItsDrawingBackOnFlush) {
  struct Case {
    GLenum format;
    GLenum sized;
    GrSurfaceOrigin origin;
    // The first pixel of GL rows 0 and 1 after the top row is painted green.
    Rows after;
  } cases[] = {
      {GL_RGBA, GL_RGBA8, kTopLeft_GrSurfaceOrigin, {kGreenRGBA, kBlueRGBA}},
      {GL_RGBA, GL_RGBA8, kBottomLeft_GrSurfaceOrigin, {kRedRGBA, kGreenRGBA}},
      {kBGRA, kSizedBGRA, kTopLeft_GrSurfaceOrigin, {kGreenRGBA, kBlueRGBA}},
      {kBGRA, kSizedBGRA, kBottomLeft_GrSurfaceOrigin, {kRedRGBA, kGreenRGBA}},
  };
  for (const Case& c : cases) {
    const GLuint texture = MakeTexture(c.format);
    sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
        gr(), Backend(texture, c.sized), c.origin, 1, kBGRA_8888_SkColorType, nullptr, nullptr);
    ASSERT_TRUE(surface);
    PaintTopRow(surface.get(), SK_ColorGREEN);
    // Drawing stays in memory until the flush.
    EXPECT_EQ(ReadRows(texture, 2), (Rows{kRedRGBA, kBlueRGBA}));
    surface->flushAndSubmit();
    EXPECT_EQ(ReadRows(texture, 2), c.after);
  }
}

TEST_F(SkiaOverDisplayGLTest, SnapshotBackendTextureHoldsTheImageInItsOrigin) {
  for (GrSurfaceOrigin origin : {kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin}) {
    sk_sp<SkSurface> surface = SkSurface::MakeRenderTarget(
        gr(), SkBudgeted::kYes, SkImageInfo::MakeN32Premul(2, 2), 0, origin, nullptr);
    ASSERT_TRUE(surface);
    PaintTopRow(surface.get(), SK_ColorRED);
    sk_sp<SkImage> snapshot = surface->makeImageSnapshot();
    ASSERT_TRUE(snapshot && snapshot->isTextureBacked());
    GrSurfaceOrigin reported = kTopLeft_GrSurfaceOrigin;
    GrGLTextureInfo info;
    ASSERT_TRUE(snapshot->getBackendTexture(true, &reported).getGLTextureInfo(&info));
    EXPECT_EQ(reported, origin);
    const Rows expected = origin == kTopLeft_GrSurfaceOrigin ? Rows{kRedRGBA, kClearRGBA}
                                                             : Rows{kClearRGBA, kRedRGBA};
    EXPECT_EQ(ReadRows(info.fID, 2), expected);
    // Later drawing leaves the snapshot's texture alone.
    surface->getCanvas()->clear(SK_ColorBLUE);
    surface->flushAndSubmit();
    EXPECT_EQ(ReadRows(info.fID, 2), expected);
  }
}

TEST_F(SkiaOverDisplayGLTest, SurfaceOverFramebufferWritesItsDrawingBackOnFlush) {
  for (GrSurfaceOrigin origin : {kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin}) {
    const GLuint texture = MakeTexture(GL_RGBA);
    GLuint framebuffer = 0;
    gl_->GenFramebuffers(1, &framebuffer);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    GrGLFramebufferInfo info;
    info.fFBOID = framebuffer;
    info.fFormat = GL_RGBA8;
    sk_sp<SkSurface> surface =
        SkSurface::MakeFromBackendRenderTarget(gr(), GrBackendRenderTarget(2, 2, 1, 0, info),
                                               origin, kBGRA_8888_SkColorType, nullptr, nullptr);
    ASSERT_TRUE(surface);
    PaintTopRow(surface.get(), SK_ColorGREEN);
    surface->flushAndSubmit();
    EXPECT_EQ(ReadRows(texture, 2), origin == kTopLeft_GrSurfaceOrigin
                                        ? (Rows{kGreenRGBA, kBlueRGBA})
                                        : (Rows{kRedRGBA, kGreenRGBA}));
    surface.reset();
    gl_->DeleteFramebuffers(1, &framebuffer);
  }
}

// Another surface over the same texture, and GL itself, write it while a surface lives: the
// surface reads the texture where it draws once it may have changed, and writes back only
// where it drew, so what the others wrote stays.
TEST_F(SkiaOverDisplayGLTest, SurfacesKeepWhatOthersWriteToTheirTexture) {
  using Texel = std::array<uint8_t, 4>;  // RGBA
  constexpr Texel kGreen = kGreenRGBA, kRed = kRedRGBA, kBlue = kBlueRGBA;
  constexpr Texel kWhite = {255, 255, 255, 255}, kBlack = {0, 0, 0, 255};
  constexpr Texel kHalfBlueOnBlack = {0, 0, 128, 255};
  enum Step {
    kRedTopLeftA,
    kBlueBottomRightB,
    kHalfBlueBottomRightA,
    kReadA,
    kReadB,
    kFlush,
    kClearWhite,
    kClearBlack,
    kRedTopLeftCornerA,
    kBlueBottomRightCornerA,
    kClearWhiteMiddle
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // The 4 x 2 texture's texels, the surfaces' top row first; it starts green.
    std::array<Texel, 8> texels;
  } cases[] = {
      {"each surface flushed after its draw",
       {kRedTopLeftA, kFlush, kBlueBottomRightB, kFlush},
       {kRed, kRed, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue}},
      {"both surfaces drawn before either writes back",
       {kRedTopLeftA, kReadA, kBlueBottomRightB, kReadB, kFlush},
       {kRed, kRed, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue}},
      {"GL clears before the first draw",
       {kClearWhite, kRedTopLeftA, kFlush},
       {kRed, kRed, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite}},
      {"GL clears after a write-back",
       {kRedTopLeftA, kFlush, kClearBlack, kHalfBlueBottomRightA, kFlush},
       {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kHalfBlueOnBlack, kHalfBlueOnBlack}},
      // Only the two corners are written back, not the box around them.
      {"GL clears between two drawn corners after they were read",
       {kRedTopLeftCornerA, kBlueBottomRightCornerA, kReadA, kClearWhiteMiddle, kFlush},
       {kRed, kWhite, kWhite, kGreen, kGreen, kWhite, kWhite, kBlue}},
  };
  const WrapTarget targets[] = {
      {GL_RGBA, GL_RGBA8, false}, {kBGRA, kSizedBGRA, false}, {GL_RGBA, GL_RGBA8, true}};
  for (const Case& c : cases) {
    for (const WrapTarget& t : targets) {
      for (GrSurfaceOrigin origin : {kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", format 0x" << std::hex << t.sized
                     << (t.framebuffer ? " framebuffer" : "") << " origin " << origin);
        const GLuint texture = MakeFilledTexture(t.format, 4, 2, kGreen);
        GLuint framebuffer = 0;
        sk_sp<SkSurface> a = WrapInSurface(texture, t, origin, &framebuffer);
        sk_sp<SkSurface> b = WrapInSurface(texture, t, origin, &framebuffer);
        ASSERT_TRUE(a && b);
        // Pixel transfers set these for themselves and put them back.
        gl_->PixelStorei(GL_PACK_ROW_LENGTH, 5);
        gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 7);
        for (Step step : c.steps) {
          switch (step) {
            case kRedTopLeftA:
              Fill(a.get(), SkRect::MakeLTRB(0, 0, 2, 1), SK_ColorRED);
              break;
            case kBlueBottomRightB:
              Fill(b.get(), SkRect::MakeLTRB(2, 1, 4, 2), SK_ColorBLUE);
              break;
            case kHalfBlueBottomRightA:
              Fill(a.get(), SkRect::MakeLTRB(2, 1, 4, 2), SkColorSetARGB(128, 0, 0, 255));
              break;
            case kRedTopLeftCornerA:
              Fill(a.get(), SkRect::MakeLTRB(0, 0, 1, 1), SK_ColorRED);
              break;
            case kBlueBottomRightCornerA:
              Fill(a.get(), SkRect::MakeLTRB(3, 1, 4, 2), SK_ColorBLUE);
              break;
            case kReadA:
            case kReadB: {
              SkBitmap pixels;
              ASSERT_TRUE(pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(4, 2)));
              ASSERT_TRUE((step == kReadA ? a : b)->readPixels(pixels.pixmap(), 0, 0));
              break;
            }
            case kFlush:
              gr()->flushAndSubmit();
              break;
            case kClearWhite:
            case kClearBlack:
              ClearTexture(texture, step == kClearWhite ? 1.0f : 0.0f);
              break;
            case kClearWhiteMiddle:
              ClearTexture(texture, 1.0f, 1, 3);
              break;
          }
        }
        GLint pack_row_length = 0, unpack_row_length = 0;
        gl_->GetIntegerv(GL_PACK_ROW_LENGTH, &pack_row_length);
        gl_->GetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack_row_length);
        EXPECT_EQ(pack_row_length, 5);
        EXPECT_EQ(unpack_row_length, 7);
        gl_->PixelStorei(GL_PACK_ROW_LENGTH, 0);
        gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (int y = 0; y < 2; ++y) {
          const int gl_row = origin == kTopLeft_GrSurfaceOrigin ? y : 1 - y;
          for (int x = 0; x < 4; ++x) {
            const Texel held = ReadTexel(texture, x, gl_row);
            const Texel& expected = c.texels[static_cast<size_t>(y * 4 + x)];
            for (size_t i = 0; i < 4; ++i) {
              EXPECT_NEAR(held[i], expected[i], 2) << "at " << x << ", " << y << " channel " << i;
            }
          }
        }
        a.reset();
        b.reset();
        if (framebuffer) gl_->DeleteFramebuffers(1, &framebuffer);
        EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      }
    }
  }
}

TEST_F(SkiaOverDisplayGLTest, NewBackendTextureIsAGLTextureOfItsColour) {
  GrBackendTexture texture =
      gr()->createBackendTexture(2, 2, GrBackendFormat::MakeGL(GL_RGBA8, GL_TEXTURE_2D),
                                 SkColor4f{0, 0, 1, 1}, GrMipmapped::kNo, GrRenderable::kYes);
  GrGLTextureInfo info;
  ASSERT_TRUE(texture.getGLTextureInfo(&info));
  EXPECT_EQ(ReadRows(info.fID, 2), (Rows{kBlueRGBA, kBlueRGBA}));
  gr()->deleteBackendTexture(texture);
  EXPECT_FALSE(gl_->IsTexture(info.fID));
}

// What the renderer had bound and set before letting Skia work is what it finds afterwards.
TEST_F(SkiaOverDisplayGLTest, LeavesTheGLStateAsItFoundIt) {
  const GLuint texture = MakeTexture(GL_RGBA);
  const GLuint bound_texture = MakeTexture(GL_RGBA);
  GLuint framebuffers[2] = {0, 0};
  gl_->GenFramebuffers(2, framebuffers);
  GLuint pack_buffer = 0;
  gl_->GenBuffers(1, &pack_buffer);
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
  gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
  gl_->BindTexture(GL_TEXTURE_2D, bound_texture);
  gl_->BindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
  gl_->PixelStorei(GL_PACK_ALIGNMENT, 8);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 2);
  gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  gl_->Enable(GL_SCISSOR_TEST);
  const GLenum names[] = {GL_READ_FRAMEBUFFER_BINDING, GL_DRAW_FRAMEBUFFER_BINDING,
                          GL_TEXTURE_BINDING_2D,       GL_PIXEL_PACK_BUFFER_BINDING,
                          GL_PACK_ALIGNMENT,           GL_UNPACK_ALIGNMENT,
                          GL_UNPACK_ROW_LENGTH,        GL_SCISSOR_TEST};
  auto state = [&] {
    std::vector<GLint> values;
    for (GLenum name : names) {
      GLint value = 0;
      gl_->GetIntegerv(name, &value);
      values.push_back(value);
    }
    return values;
  };
  const std::vector<GLint> before = state();

  sk_sp<SkImage> image =
      SkImage::MakeFromTexture(gr(), Backend(texture, GL_RGBA8), kBottomLeft_GrSurfaceOrigin,
                               kBGRA_8888_SkColorType, kPremul_SkAlphaType, nullptr);
  sk_sp<SkSurface> surface =
      SkSurface::MakeFromBackendTexture(gr(), Backend(texture, GL_RGBA8), kTopLeft_GrSurfaceOrigin,
                                        1, kBGRA_8888_SkColorType, nullptr, nullptr);
  ASSERT_TRUE(image && surface);
  surface->getCanvas()->drawImage(image.get(), 0, 0);
  surface->flushAndSubmit();
  EXPECT_TRUE(surface->makeImageSnapshot()->getBackendTexture(true).isValid());
  EXPECT_EQ(state(), before);

  gl_->Disable(GL_SCISSOR_TEST);
  gl_->PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_->PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl_->BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  gl_->BindTexture(GL_TEXTURE_2D, 0);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_->DeleteBuffers(1, &pack_buffer);
  gl_->DeleteFramebuffers(2, framebuffers);
}

// The display's GL interface, but with extensions that offer faster paths hidden, so that the
// paths for a GL without them run on the same real GL.
sk_sp<const GrGLInterface> WithoutExtensions(gpu::gles2::GLES2ImplementationEGL* gl,
                                             const std::vector<std::string>& hidden,
                                             std::string* kept) {
  sk_sp<GrGLInterface> full = skia_bindings::MakeGrGLInterfaceForCommandBuffer(gl, gl);
  auto bare = sk_make_sp<GrGLInterface>();
  bare->fStandard = full->fStandard;
  bare->fFunctions = full->fFunctions;
  std::ostringstream names;
  for (const std::string& name : full->fExtensions.names()) {
    if (std::find(hidden.begin(), hidden.end(), name) == hidden.end()) names << name << ' ';
  }
  *kept = names.str();
  // An OpenGL ES 2 version has the names read from one string.
  GrGLExtensions::GetStringFn get_string = [kept](GLenum name) {
    return reinterpret_cast<const GLubyte*>(name == GL_VERSION ? "OpenGL ES 2.0" : kept->c_str());
  };
  EXPECT_TRUE(bare->fExtensions.init(kGLES_GrGLStandard, get_string, nullptr, nullptr));
  return bare;
}

// The contexts every pixel transfer path runs on, over the same real GL: the display's, one whose
// GL reads BGRA but cannot turn rows over, and one whose GL can do neither.
class TransferContexts {
 public:
  struct Named {
    GrDirectContext* context;
    const char* name;
  };

  TransferContexts(gpu::gles2::GLES2ImplementationEGL* gl, GrDirectContext* full)
      : full_(full),
        unturned_(GrDirectContext::MakeGL(WithoutExtensions(gl, {kTurn}, &kept_names_[0]))),
        bare_(GrDirectContext::MakeGL(
            WithoutExtensions(gl, {"GL_EXT_read_format_bgra", kTurn}, &kept_names_[1]))) {}
  TransferContexts(const TransferContexts&) = delete;
  TransferContexts& operator=(const TransferContexts&) = delete;

  bool ok() const { return unturned_ && bare_; }
  std::array<Named, 3> all() const {
    return {{{full_, ""},
             {unturned_.get(), " without turning rows"},
             {bare_.get(), " without extensions"}}};
  }

 private:
  static constexpr char kTurn[] = "GL_ANGLE_pack_reverse_row_order";
  GrDirectContext* const full_;
  // What the narrowed interfaces read their extensions from, for as long as they live.
  std::string kept_names_[2];
  const sk_sp<GrDirectContext> unturned_;
  const sk_sp<GrDirectContext> bare_;
};

// Wide textures move through the band that converts rows on their way to and from GL, more than
// one band of rows and a partial one: every pixel lands in its place and channel, in both
// channel orders, both origins, and on GLs that cannot turn rows over or read BGRA either.
TEST_F(SkiaOverDisplayGLTest, WideTexturesRoundTripEveryPixelExactly) {
  // Odd, so that rows end in pixels the wide steps leave over.
  constexpr int kWidth = 2045;
  constexpr int kHeight = 75;
  // Opaque, so that an RGB texture keeps it too; red, green and blue differ in every pixel.
  SkBitmap pattern;
  ASSERT_TRUE(pattern.tryAllocPixels(SkImageInfo::MakeN32Premul(kWidth, kHeight)));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      *pattern.getAddr32(x, y) = SkColorSetARGB(255, static_cast<unsigned>(x & 0xFF),
                                                static_cast<unsigned>(y * 3 + (x >> 8)),
                                                static_cast<unsigned>(255 - (x * 7 & 0xFF)));
    }
  }
  const TransferContexts contexts(gl_, gr());
  ASSERT_TRUE(contexts.ok());
  struct Format {
    GLenum internal;
    GLenum data;
    GLenum sized;
    SkColorType color_type;
  } formats[] = {{GL_RGBA8, GL_RGBA, GL_RGBA8, kBGRA_8888_SkColorType},
                 {kBGRA, kBGRA, kSizedBGRA, kBGRA_8888_SkColorType},
                 {GL_RGB8, GL_RGB, GL_RGB8, kRGB_888x_SkColorType}};
  for (const auto& [context, context_name] : contexts.all()) {
    for (const Format& format : formats) {
      for (GrSurfaceOrigin origin : {kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin}) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << format.sized << " origin "
                                        << origin << context_name);
        GLuint texture = 0;
        gl_->GenTextures(1, &texture);
        textures_.push_back(texture);
        gl_->BindTexture(GL_TEXTURE_2D, texture);
        gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internal), kWidth, kHeight, 0,
                        format.data, GL_UNSIGNED_BYTE, nullptr);
        gl_->BindTexture(GL_TEXTURE_2D, 0);
        GrGLTextureInfo info;
        info.fTarget = GL_TEXTURE_2D;
        info.fID = texture;
        info.fFormat = format.sized;
        const GrBackendTexture backend(kWidth, kHeight, GrMipmapped::kNo, info);

        sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
            context, backend, origin, 1, format.color_type, nullptr, nullptr);
        ASSERT_TRUE(surface);
        surface->getCanvas()->drawImage(pattern.asImage().get(), 0, 0);
        surface->flushAndSubmit();

        EXPECT_EQ(TexelsUnlike(texture, pattern, origin), 0);

        sk_sp<SkImage> image = SkImage::MakeFromTexture(
            context, backend, origin, kBGRA_8888_SkColorType, kPremul_SkAlphaType, nullptr);
        ASSERT_TRUE(image);
        SkBitmap read;
        ASSERT_TRUE(read.tryAllocPixels(pattern.info()));
        ASSERT_TRUE(image->readPixels(read.pixmap(), 0, 0));
        int wrong_in_image = 0;
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            wrong_in_image += *read.getAddr32(x, y) != *pattern.getAddr32(x, y);
          }
        }
        EXPECT_EQ(wrong_in_image, 0);
        EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      }
    }
  }
}

// A surface blends over part of GL's texture that reaches its right and bottom edges, is an odd
// number of pixels wide and spans several bands of rows and a partial one: it reads exactly
// that part, in both channel orders and origins, also on GLs that cannot turn rows over or read
// BGRA either, and writes back only there.
TEST_F(SkiaOverDisplayGLTest, PartAtTheTexturesEdgeIsReadAndWrittenExactly) {
  // A band holds 129 rows as wide as the part, which spans two and a partial one.
  constexpr int kWidth = 1023;
  constexpr int kHeight = 300;
  const SkIRect area = SkIRect::MakeLTRB(517, 37, kWidth, kHeight);
  SkBitmap pattern;
  ASSERT_TRUE(pattern.tryAllocPixels(SkImageInfo::MakeN32Premul(kWidth, kHeight)));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      *pattern.getAddr32(x, y) =
          SkColorSetARGB(255, static_cast<unsigned>(x & 0xFF), static_cast<unsigned>(y + (x >> 8)),
                         static_cast<unsigned>(255 - (x * 7 & 0xFF)));
    }
  }
  // What the raster canvas makes of the same blend.
  SkBitmap expected;
  ASSERT_TRUE(expected.tryAllocPixels(pattern.info()));
  ASSERT_TRUE(pattern.readPixels(expected.info(), expected.getPixels(), expected.rowBytes(), 0, 0));
  {
    SkCanvas canvas(expected);
    SkPaint paint;
    paint.setColor(SkColorSetARGB(128, 0, 0, 0));
    canvas.drawRect(SkRect::Make(area), paint);
  }
  const TransferContexts contexts(gl_, gr());
  ASSERT_TRUE(contexts.ok());
  for (const auto& [context, context_name] : contexts.all()) {
    for (const GLenum format : {static_cast<GLenum>(GL_RGBA), kBGRA}) {
      for (GrSurfaceOrigin origin : {kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin}) {
        SCOPED_TRACE(testing::Message()
                     << "format 0x" << std::hex << format << " origin " << origin << context_name);
        const auto gl_row = [&](int y) {
          return origin == kTopLeft_GrSurfaceOrigin ? y : kHeight - 1 - y;
        };
        // The pattern in GL's row order and the texture's channel order.
        std::vector<uint8_t> texels(static_cast<size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            const SkColor color = pattern.getColor(x, y);
            uint8_t* texel = texels.data() + (static_cast<size_t>(gl_row(y)) * kWidth + x) * 4;
            texel[0] =
                static_cast<uint8_t>(format == kBGRA ? SkColorGetB(color) : SkColorGetR(color));
            texel[1] = static_cast<uint8_t>(SkColorGetG(color));
            texel[2] =
                static_cast<uint8_t>(format == kBGRA ? SkColorGetR(color) : SkColorGetB(color));
            texel[3] = 255;
          }
        }
        GLuint texture = 0;
        gl_->GenTextures(1, &texture);
        textures_.push_back(texture);
        gl_->BindTexture(GL_TEXTURE_2D, texture);
        gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format == kBGRA ? kBGRA : GL_RGBA8),
                        kWidth, kHeight, 0, format, GL_UNSIGNED_BYTE, texels.data());
        gl_->BindTexture(GL_TEXTURE_2D, 0);
        GrGLTextureInfo info;
        info.fTarget = GL_TEXTURE_2D;
        info.fID = texture;
        info.fFormat = format == kBGRA ? kSizedBGRA : GL_RGBA8;
        sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
            context, GrBackendTexture(kWidth, kHeight, GrMipmapped::kNo, info), origin, 1,
            kBGRA_8888_SkColorType, nullptr, nullptr);
        ASSERT_TRUE(surface);
        Fill(surface.get(), SkRect::Make(area), SkColorSetARGB(128, 0, 0, 0));
        surface->flushAndSubmit();

        EXPECT_EQ(TexelsUnlike(texture, expected, origin), 0);
        EXPECT_EQ(gl_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      }
    }
  }
}

// Memory over a bottom-left texture or framebuffer holds GL's row order, and the raster draws it
// upside down: what a surface drew is read back, snapshot and read asynchronously the right way
// up, backdrop filters see it so, and GL gets it in the origin's row order; every pixel as the
// same drawing on a raster canvas.
TEST_F(SkiaOverDisplayGLTest, SurfacesGiveTheirDrawingBackTheRightWayUpInBothOrigins) {
  constexpr int kWidth = 37;
  constexpr int kHeight = 23;
  const auto draw = [](SkCanvas* canvas) {
    canvas->clear(SkColorSetRGB(30, 90, 160));
    Fill(canvas, SkRect::MakeWH(kWidth, 3), SK_ColorRED);
    // Anti-aliased paths are walked down the image, everything else up bottom-up memory.
    SkPaint translucent;
    translucent.setColor(SkColorSetARGB(150, 240, 200, 10));
    translucent.setAntiAlias(true);
    SkPath path;
    path.moveTo(2.5f, 4.2f).lineTo(33.7f, 9).lineTo(9, 21.4f).close();
    canvas->drawPath(path, translucent);
    translucent.setAntiAlias(false);
    canvas->drawRect(SkRect::MakeXYWH(20, 12, 15, 9), translucent);
    // A backdrop filter reads the memory as an image.
    const float red_from_green[20] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const SkRect bounds = SkRect::MakeXYWH(4, 2, 20, 14);
    canvas->saveLayer(SkCanvas::SaveLayerRec(
        &bounds, nullptr,
        SkImageFilters::ColorFilter(SkColorFilters::Matrix(red_from_green), nullptr).get(), 0));
    canvas->restore();
  };
  SkBitmap expected;
  ASSERT_TRUE(expected.tryAllocN32Pixels(kWidth, kHeight));
  {
    SkCanvas canvas(expected);
    draw(&canvas);
  }
  const auto count_wrong = [&](const SkPixmap& pixels) {
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) wrong += pixels.getColor(x, y) != expected.getColor(x, y);
    }
    return wrong;
  };
  const WrapTarget targets[] = {{GL_RGBA, GL_RGBA8, false},
                                {kBGRA, kSizedBGRA, false},
                                {GL_RGBA, GL_RGBA8, true},
                                {kBGRA, kSizedBGRA, true}};
  for (const WrapTarget& target : targets) {
    for (GrSurfaceOrigin origin : {kTopLeft_GrSurfaceOrigin, kBottomLeft_GrSurfaceOrigin}) {
      SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << target.format << " origin "
                                      << origin << (target.framebuffer ? ", framebuffer" : ""));
      const GLuint texture = MakeFilledTexture(target.format, kWidth, kHeight, kClearRGBA);
      GLuint framebuffer = 0;
      sk_sp<SkSurface> surface =
          WrapInSurface(texture, target, origin, &framebuffer, kWidth, kHeight);
      ASSERT_TRUE(surface);
      draw(surface->getCanvas());
      SkBitmap read;
      ASSERT_TRUE(read.tryAllocN32Pixels(kWidth, kHeight));
      ASSERT_TRUE(surface->readPixels(read.pixmap(), 0, 0));
      EXPECT_EQ(count_wrong(read.pixmap()), 0) << "read back";
      sk_sp<SkImage> snapshot = surface->makeImageSnapshot();
      ASSERT_TRUE(snapshot);
      SkBitmap snapped;
      ASSERT_TRUE(snapped.tryAllocN32Pixels(kWidth, kHeight));
      ASSERT_TRUE(snapshot->readPixels(snapped.pixmap(), 0, 0));
      EXPECT_EQ(count_wrong(snapped.pixmap()), 0) << "snapshot";
      // A snapshot of an area past the edge holds the part within.
      sk_sp<SkImage> corner = surface->makeImageSnapshot(SkIRect::MakeXYWH(30, 19, 10, 10));
      ASSERT_TRUE(corner);
      ASSERT_EQ(corner->dimensions(), SkISize::Make(kWidth - 30, kHeight - 19));
      SkBitmap corner_pixels;
      ASSERT_TRUE(corner_pixels.tryAllocN32Pixels(kWidth - 30, kHeight - 19));
      ASSERT_TRUE(corner->readPixels(corner_pixels.pixmap(), 0, 0));
      for (int y = 0; y < corner_pixels.height(); ++y) {
        for (int x = 0; x < corner_pixels.width(); ++x) {
          ASSERT_EQ(corner_pixels.getColor(x, y), expected.getColor(30 + x, 19 + y))
              << x << "," << y;
        }
      }
      AsyncAnswer answer;
      surface->asyncRescaleAndReadPixels(
          SkImageInfo::MakeN32Premul(kWidth, kHeight), SkIRect::MakeWH(kWidth, kHeight),
          SkImage::RescaleGamma::kSrc, SkImage::RescaleMode::kNearest, AsyncAnswer::Record,
          &answer);
      surface->flushAndSubmit(/*sync_cpu=*/true);
      ASSERT_TRUE(answer.result);
      EXPECT_EQ(count_wrong(SkPixmap(SkImageInfo::MakeN32Premul(kWidth, kHeight),
                                     answer.result->data(0), answer.result->rowBytes(0))),
                0)
          << "read asynchronously";
      EXPECT_EQ(TexelsUnlike(texture, expected, origin), 0) << "in GL";
      surface.reset();
      if (framebuffer) gl_->DeleteFramebuffers(1, &framebuffer);
    }
  }
}

}  // namespace
}  // namespace loom
