#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/beside_floor.h"
#include "loom/service/display/gl/gl_renderer.h"
#include "loom/service/display_embedder/gl_output_surface_offscreen.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_paint.h"
#include "platform/skia/sk_surface.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/display_gl_context.h"

// A 1920 x 1080 frame whose one pass, as large as the frame, is blurred (sigma 8), drawn by the
// GL renderer on the context a GL display gets (the blur done by Skia over that context) and by
// the software renderer; and the two transfers the Skia context over GL adds per wrapped
// texture, wrapping a 1080p texture (a read) and drawing all of a surface over one and flushing
// it (a read and a write), beside one ReadPixels and one TexSubImage2D of the same size and
// format through the same GL and, for the flush, both with the same drawing between them; RGBA
// and BGRA textures, top-left and bottom-left. Every benchmark here is timed by one pair of
// clocks, as its name's "/process_time/real_time" says: Time is wall time (steady clock) and
// paces the iterations; CPU is the whole process's CPU time (CLOCK_PROCESS_CPUTIME_ID), since
// the rasteriser's threads do the GL work and the calling thread's CPU time would miss it. The
// "...BesideItsFloor" benchmarks run a transfer and its floor in turns within each round, so
// that both see the same load on a shared machine, and report each one's process CPU time a
// round and their ratio as counters. The floors' pixels are on huge pages, as the memory the
// Skia context reads into and draws in is: a floor on small pages, which miss the TLB more, would
// not be a floor.
namespace loom {
namespace {

const gfx::Size kFrame(1920, 1080);

AggregatedRenderPassList BlurredFrame() {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 2, gfx::Rect(kFrame), gfx::Rect(kFrame));
  child->filters.Append(cc::FilterOperation::CreateBlurFilter(8.0f));
  for (int y = 0; y < kFrame.height(); y += 120) {
    for (int x = 0; x < kFrame.width(); x += 120) {
      AddSolidQuad(child, gfx::Rect(x, y, 120, 120), {},
                   SkColorSetRGB(static_cast<unsigned>(x / 8), static_cast<unsigned>(y / 5), 90));
    }
  }
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kFrame), gfx::Rect(kFrame));
  AddRenderPassQuad(root, gfx::Rect(kFrame), 2)->filters_scale = gfx::Vector2dF(1, 1);
  AddSolidQuad(root, gfx::Rect(kFrame), {}, SK_ColorWHITE);
  return passes;
}

class DisplayGL : GLRendererParts<GLRenderer, GLOutputSurfaceOffscreen> {
 public:
  DisplayGL() : display_(DisplayGLContext::Get()) {
    if (!display_ || !display_->MakeCurrent()) return;
    context_ = base::scoped_refptr<LoomProcessContextProvider>(display_->provider());
  }
  bool ok() const { return context_ != nullptr && gr() != nullptr; }
  gpu::gles2::GLES2Interface* gl() const { return context_->ContextGL(); }
  GrDirectContext* gr() const { return context_ ? context_->GrContext() : nullptr; }

  void DrawBlurredFrame() {
    if (!renderer_) {
      MakeRendererParts(context_.get(), std::make_unique<GLOutputSurfaceOffscreen>(context_));
    }
    AggregatedRenderPassList passes = BlurredFrame();
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kFrame, gfx::DisplayColorSpaces(), {});
    gl()->Finish();
  }

 private:
  DisplayGLContext* display_;
  base::scoped_refptr<LoomProcessContextProvider> context_;
};

DisplayGL& Display() {
  static DisplayGL* display = new DisplayGL();
  return *display;
}

// A 1080p RGBA or BGRA texture of the display's GL, attached to a framebuffer of its own.
class FramedTexture {
 public:
  FramedTexture(gpu::gles2::GLES2Interface* gl, bool bgra)
      : gl_(gl), format_(bgra ? GL_BGRA_EXT : GL_RGBA) {
    gl_->GenTextures(1, &texture_);
    gl_->BindTexture(GL_TEXTURE_2D, texture_);
    std::vector<uint8_t> pixels(static_cast<size_t>(kFrame.GetArea()) * 4, 0x7F);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(bgra ? GL_BGRA_EXT : GL_RGBA8),
                    kFrame.width(), kFrame.height(), 0, format_, GL_UNSIGNED_BYTE, pixels.data());
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    gl_->GenFramebuffers(1, &framebuffer_);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  FramedTexture(const FramedTexture&) = delete;
  FramedTexture& operator=(const FramedTexture&) = delete;
  ~FramedTexture() {
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->BindTexture(GL_TEXTURE_2D, 0);
    gl_->DeleteFramebuffers(1, &framebuffer_);
    gl_->DeleteTextures(1, &texture_);
  }

  GLuint texture() const { return texture_; }
  GLuint framebuffer() const { return framebuffer_; }
  // The format pixels move in without conversion.
  GLenum format() const { return format_; }
  GrBackendTexture backend() const {
    GrGLTextureInfo info;
    info.fTarget = GL_TEXTURE_2D;
    info.fID = texture_;
    info.fFormat = format_ == GL_BGRA_EXT ? GL_BGRA8_EXT : GL_RGBA8;
    return GrBackendTexture(kFrame.width(), kFrame.height(), GrMipmapped::kNo, info);
  }

 private:
  gpu::gles2::GLES2Interface* const gl_;
  const GLenum format_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

// Arguments: whether the texture is BGRA, then (for wraps and flushes) whether it is bottom-left.
bool IsBGRA(const benchmark::State& state) { return state.range(0) != 0; }
GrSurfaceOrigin OriginOf(const benchmark::State& state) {
  return state.range(1) ? kBottomLeft_GrSurfaceOrigin : kTopLeft_GrSurfaceOrigin;
}

// Gives `pixels` a 1080p frame on huge pages; false when there is no memory.
bool AllocHugePagePixels(SkBitmap* pixels) {
  const SkImageInfo info = SkImageInfo::MakeN32Premul(kFrame.width(), kFrame.height());
  constexpr size_t kHugePage = size_t{2} << 20;
  const size_t bytes = (info.computeMinByteSize() + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugePage, bytes) != 0) return false;
  static_cast<void>(madvise(memory, bytes, MADV_HUGEPAGE));
  return pixels->installPixels(
      info, memory, info.minRowBytes(), [](void* block, void*) { std::free(block); }, nullptr);
}

void BM_GLRenderer_1080pFrameWithABlurredPass(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  display.DrawBlurredFrame();
  for (auto _ : state) display.DrawBlurredFrame();
}
BENCHMARK(BM_GLRenderer_1080pFrameWithABlurredPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_SoftwareRenderer_1080pFrameWithABlurredPass(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  SoftwareRendererRig rig;
  const auto draw = [&] {
    AggregatedRenderPassList passes = BlurredFrame();
    rig.DrawAndSwap(&passes, kFrame);
  };
  draw();
  for (auto _ : state) draw();
}
BENCHMARK(BM_SoftwareRenderer_1080pFrameWithABlurredPass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Skia_Wrap1080pTexture(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  for (auto _ : state) {
    sk_sp<SkImage> image =
        SkImage::MakeFromTexture(display.gr(), texture.backend(), OriginOf(state),
                                 kBGRA_8888_SkColorType, kPremul_SkAlphaType, nullptr);
    benchmark::DoNotOptimize(image.get());
  }
}
BENCHMARK(BM_Skia_Wrap1080pTexture)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bgra", "bottom_left"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_GL_ReadPixels1080p(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  SkBitmap pixels;
  if (!AllocHugePagePixels(&pixels)) return state.SkipWithError("no memory");
  display.gl()->BindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer());
  for (auto _ : state) {
    display.gl()->ReadPixels(0, 0, kFrame.width(), kFrame.height(), texture.format(),
                             GL_UNSIGNED_BYTE, pixels.getPixels());
    benchmark::DoNotOptimize(pixels.getPixels());
  }
}
BENCHMARK(BM_GL_ReadPixels1080p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bgra")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Skia_Flush1080pSurface(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  sk_sp<SkSurface> surface =
      SkSurface::MakeFromBackendTexture(display.gr(), texture.backend(), OriginOf(state), 0,
                                        IsBGRA(state) ? kBGRA_8888_SkColorType
                                                      : kRGBA_8888_SkColorType,
                                        nullptr, nullptr);
  if (!surface) return state.SkipWithError("no surface over the texture");
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  for (auto _ : state) {
    // A surface reads what it is about to draw over and writes back only that: the whole frame
    // is drawn, so that each round reads and writes all of it, as its floor
    // (BM_GL_ReadDrawWrite1080p) does.
    surface->getCanvas()->drawRect(SkRect::MakeWH(kFrame.width(), kFrame.height()), paint);
    surface->flushAndSubmit();
    display.gl()->Finish();
  }
}
BENCHMARK(BM_Skia_Flush1080pSurface)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bgra", "bottom_left"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_GL_TexSubImage2D1080p(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  SkBitmap pixels;
  if (!AllocHugePagePixels(&pixels)) return state.SkipWithError("no memory");
  pixels.eraseColor(SkColorSetARGB(0x40, 0xFF, 0xFF, 0xFF));
  display.gl()->BindTexture(GL_TEXTURE_2D, texture.texture());
  for (auto _ : state) {
    display.gl()->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrame.width(), kFrame.height(),
                                texture.format(), GL_UNSIGNED_BYTE, pixels.getPixels());
    display.gl()->Finish();
  }
}
BENCHMARK(BM_GL_TexSubImage2D1080p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bgra")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The floor of a flush: what a surface's flush cannot do with less, the whole texture read into
// memory and written back by the two GL calls in the texture's own format and row order, and
// the same drawing on a raster canvas in between. The channels are drawn in the order GL gave
// them, which costs the same.
void BM_GL_ReadDrawWrite1080p(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  SkBitmap pixels;
  if (!AllocHugePagePixels(&pixels)) return state.SkipWithError("no memory");
  SkCanvas canvas(pixels);
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  display.gl()->BindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer());
  display.gl()->BindTexture(GL_TEXTURE_2D, texture.texture());
  for (auto _ : state) {
    display.gl()->ReadPixels(0, 0, kFrame.width(), kFrame.height(), texture.format(),
                             GL_UNSIGNED_BYTE, pixels.getPixels());
    canvas.drawRect(SkRect::MakeWH(kFrame.width(), kFrame.height()), paint);
    display.gl()->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrame.width(), kFrame.height(),
                                texture.format(), GL_UNSIGNED_BYTE, pixels.getPixels());
    display.gl()->Finish();
  }
}
BENCHMARK(BM_GL_ReadDrawWrite1080p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bgra")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A wrap (BM_Skia_Wrap1080pTexture) beside its floor, one ReadPixels of the texture in its own
// format (BM_GL_ReadPixels1080p).
void BM_Skia_WrapBesideItsFloor(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  SkBitmap pixels;
  if (!AllocHugePagePixels(&pixels)) return state.SkipWithError("no memory");
  bench::RunBesideFloor(
      state, "measured", [] {},
      [&] {
        sk_sp<SkImage> image =
            SkImage::MakeFromTexture(display.gr(), texture.backend(), OriginOf(state),
                                     kBGRA_8888_SkColorType, kPremul_SkAlphaType, nullptr);
        benchmark::DoNotOptimize(image.get());
      },
      [&] {
        display.gl()->BindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer());
        display.gl()->ReadPixels(0, 0, kFrame.width(), kFrame.height(), texture.format(),
                                 GL_UNSIGNED_BYTE, pixels.getPixels());
        display.gl()->BindFramebuffer(GL_FRAMEBUFFER, 0);
        benchmark::DoNotOptimize(pixels.getPixels());
      });
}
BENCHMARK(BM_Skia_WrapBesideItsFloor)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bgra", "bottom_left"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A flush (BM_Skia_Flush1080pSurface) beside its floor (BM_GL_ReadDrawWrite1080p).
void BM_Skia_FlushBesideItsFloor(benchmark::State& state) {
  DisplayGL& display = Display();
  if (!display.ok()) return state.SkipWithError("no display context");
  const FramedTexture texture(display.gl(), IsBGRA(state));
  sk_sp<SkSurface> surface = SkSurface::MakeFromBackendTexture(
      display.gr(), texture.backend(), OriginOf(state), 0,
      IsBGRA(state) ? kBGRA_8888_SkColorType : kRGBA_8888_SkColorType, nullptr, nullptr);
  SkBitmap pixels;
  if (!surface) return state.SkipWithError("no surface over the texture");
  if (!AllocHugePagePixels(&pixels)) return state.SkipWithError("no memory");
  SkCanvas canvas(pixels);
  SkPaint paint;
  paint.setColor(SK_ColorRED);
  const SkRect frame = SkRect::MakeWH(kFrame.width(), kFrame.height());
  bench::RunBesideFloor(
      state, "measured", [] {},
      [&] {
        surface->getCanvas()->drawRect(frame, paint);
        surface->flushAndSubmit();
        display.gl()->Finish();
      },
      [&] {
        gpu::gles2::GLES2Interface* gl = display.gl();
        gl->BindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer());
        gl->BindTexture(GL_TEXTURE_2D, texture.texture());
        gl->ReadPixels(0, 0, kFrame.width(), kFrame.height(), texture.format(), GL_UNSIGNED_BYTE,
                       pixels.getPixels());
        canvas.drawRect(frame, paint);
        gl->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFrame.width(), kFrame.height(), texture.format(),
                          GL_UNSIGNED_BYTE, pixels.getPixels());
        gl->Finish();
        gl->BindTexture(GL_TEXTURE_2D, 0);
        gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
      });
}
BENCHMARK(BM_Skia_FlushBesideItsFloor)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"bgra", "bottom_left"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace loom
