#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bench/i420_copy_peer.h"
#include "loom/service/display/gl/gl_renderer_copier.h"
#include "loom/service/display/gl/gl_renderer_texture_deleter.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/gpu/capabilities.h"
#include "platform/gpu/command_buffer/service/gl_capabilities.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/shared_context_provider.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"

// A full-HD copy request answered with I420 planes: by the GL renderer's copier, beside the
// software renderer's path (the canvas read into a bitmap, then the result's BT.709 conversion)
// and a bare readback of the frame, the floor of any GL copy. The copier's context has the
// capabilities the GL reports; on a software rasteriser such as llvmpipe (every machine here),
// whose shaders run on the CPU, the copier reads the frame back as RGBA into a pixel-pack
// buffer (straight from the pass's framebuffer, the copy being unscaled sRGB: nothing is
// drawn) and the result converts it into the planes, with the software path's vectorised
// BT.709 conversion, straight from the mapped buffer as they are read. BM_GLCopierI420OnShader
// clears the software flag: the copier then takes the path of a real GPU, its YUV packer's one
// draw, a pixel-pack readback of the packed planes and the planes copied out. Each GL copy's
// planes are compared with the software planes of the same picture. Every benchmark here is timed
// by one pair of clocks, as its name's "/process_time/real_time" says: Time is wall time (steady
// clock) and paces the iterations; CPU is the whole process's CPU time (CLOCK_PROCESS_CPUTIME_ID),
// since the rasteriser's threads do the GL work. The GL benchmarks make their first copy or
// readback untimed: it compiles shaders and faults memory in.
namespace loom {
namespace {

using i420_copy_peer::kHeight;
using i420_copy_peer::kWidth;
using i420_copy_peer::Planes;

// Copies made before timing starts; the third is already within noise of the steady cost.
constexpr int kWarmUpCopies = 3;

std::vector<uint8_t> Gradient() {
  std::vector<uint8_t> texels(size_t{kWidth} * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* texel = &texels[(size_t{static_cast<size_t>(y)} * kWidth + x) * 4];
      texel[0] = static_cast<uint8_t>(x * 255 / kWidth);
      texel[1] = static_cast<uint8_t>(y * 255 / kHeight);
      texel[2] = static_cast<uint8_t>((x + y) & 0xFF);
      texel[3] = 255;
    }
  }
  return texels;
}

// The texels as an N32 bitmap, its first row the texels' last when `bottom_up`.
SkBitmap GradientBitmap(const std::vector<uint8_t>& texels, bool bottom_up) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(kWidth, kHeight)) return bitmap;
  for (int y = 0; y < kHeight; ++y) {
    const int row = bottom_up ? kHeight - 1 - y : y;
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* t = &texels[(size_t{static_cast<size_t>(row)} * kWidth + x) * 4];
      *bitmap.getAddr32(x, y) =
          uint32_t{t[3]} << 24 | uint32_t{t[0]} << 16 | uint32_t{t[1]} << 8 | t[2];
    }
  }
  return bitmap;
}

// What the shared context reports, as a display's context is given it; `software` overrides the
// software rasteriser flag.
gpu::Capabilities SharedContextCapabilities(std::optional<bool> software = std::nullopt) {
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  gpu::Capabilities capabilities =
      gpu::CollectGLCapabilities(*shared->context(), *shared->surface());
  if (software) capabilities.software_rasterizer = *software;
  return capabilities;
}

// The shared context with the gradient in a texture attached to a framebuffer, as a render
// pass's backing is.
class GradientSource {
 public:
  explicit GradientSource(const gpu::Capabilities& capabilities = gpu::Capabilities())
      : provider_(base::MakeRefCounted<SharedContextProvider>(
            std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
                base::scoped_refptr<gl::GLContext>(gl::SharedGLContext::Get()->context()),
                base::scoped_refptr<gl::GLSurface>(gl::SharedGLContext::Get()->surface())),
            capabilities)),
        texels_(Gradient()) {
    gpu::gles2::GLES2Interface* gl = provider_->ContextGL();
    framebuffer_ = MakeTextureFramebuffer(gl, kWidth, kHeight, &texture_);
    gl->BindTexture(GL_TEXTURE_2D, texture_);
    gl->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels_.data());
  }
  ~GradientSource() {
    gpu::gles2::GLES2Interface* gl = provider_->ContextGL();
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->DeleteFramebuffers(1, &framebuffer_);
    gl->DeleteTextures(1, &texture_);
  }

  ContextProvider* provider() { return provider_.get(); }
  gpu::gles2::GLES2Interface* gl() { return provider_->ContextGL(); }
  GLuint texture() const { return texture_; }
  GLuint framebuffer() const { return framebuffer_; }
  const std::vector<uint8_t>& texels() const { return texels_; }

 private:
  base::scoped_refptr<SharedContextProvider> provider_;
  std::vector<uint8_t> texels_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

bool MakeSharedContextCurrent(benchmark::State& state) {
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  if (shared && shared->MakeCurrent()) return true;
  state.SkipWithError("no EGL");
  return false;
}

void RunGLCopierI420(benchmark::State& state, std::optional<bool> software) {
  if (!MakeSharedContextCurrent(state)) return;
  base::test::TaskEnvironment task_environment;
  GradientSource source(SharedContextCapabilities(software));
  state.counters["software_path"] = source.provider()->ContextCapabilities().software_rasterizer;
  gpu::gles2::GLES2Interface* gl = source.gl();
  TextureDeleter deleter(nullptr);
  auto copier = std::make_unique<GLRendererCopier>(source.provider(), &deleter);
  copy_output::RenderPassGeometry geometry;
  geometry.result_bounds = geometry.result_selection = geometry.sampling_bounds =
      gfx::Rect(kWidth, kHeight);
  Planes planes;
  // One requester, as a capturer is: its textures and converter are reused.
  const base::UnguessableToken requester = base::UnguessableToken::Create();
  const auto copy = [&] {
    base::RunLoop loop;
    std::unique_ptr<CopyOutputResult> result;
    auto request = std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::I420_PLANES,
        CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce(
            [](std::unique_ptr<CopyOutputResult>* out, base::RepeatingClosure quit,
               std::unique_ptr<CopyOutputResult> in) {
              *out = std::move(in);
              quit.Run();
            },
            &result, loop.QuitClosure()));
    request->set_source(requester);
    gl->BindFramebuffer(GL_FRAMEBUFFER, source.framebuffer());
    copier->CopyFromTextureOrFramebuffer(std::move(request), geometry, GL_RGBA, source.texture(),
                                         gfx::Size(kWidth, kHeight), /*flipped_source=*/true,
                                         gfx::ColorSpace::CreateSRGB());
    copier->FreeUnusedCachedResources();
    loop.Run();
    return result && planes.ReadFrom(*result);
  };
  // The first copies compile the converter's shaders and fault in the textures, the pack
  // buffer and the planes: untimed, so that a run of any length reports the steady cost.
  for (int i = 0; i < kWarmUpCopies; ++i) {
    if (!copy()) return state.SkipWithError("no planes");
  }
  for (auto _ : state) {
    if (!copy()) {
      state.SkipWithError("no planes");
      break;
    }
  }
  copier.reset();
  if (gl->GetError() != GL_NO_ERROR) state.SkipWithError("GL error");
  // The texture holds its top row last, as a framebuffer does: the same picture in memory
  // order is its rows reversed.
  state.counters["largest_difference_from_software"] = planes.LargestDifference(
      i420_copy_peer::SoftwarePlanes(GradientBitmap(source.texels(), /*bottom_up=*/true)));
}

void BM_GLCopierI420(benchmark::State& state) { RunGLCopierI420(state, std::nullopt); }
BENCHMARK(BM_GLCopierI420)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_GLCopierI420OnShader(benchmark::State& state) { RunGLCopierI420(state, false); }
BENCHMARK(BM_GLCopierI420OnShader)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The floor of any GL copy of the frame: its RGBA pixels read into a transfer buffer, which is
// then mapped, with nothing drawn.
void BM_GLReadPixels(benchmark::State& state) {
  if (!MakeSharedContextCurrent(state)) return;
  GradientSource source;
  gpu::gles2::GLES2Interface* gl = source.gl();
  GLuint buffer = 0;
  gl->GenBuffers(1, &buffer);
  gl->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, buffer);
  gl->BufferData(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, kWidth * kHeight * 4, nullptr,
                 GL_STREAM_READ);
  gl->BindFramebuffer(GL_FRAMEBUFFER, source.framebuffer());
  const auto read = [gl] {
    gl->ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const void* pixels =
        gl->MapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, GL_READ_ONLY);
    benchmark::DoNotOptimize(pixels);
    gl->UnmapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR);
  };
  read();  // Untimed: the buffer's storage is faulted in on first use.
  for (auto _ : state) read();
  gl->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 0);
  gl->DeleteBuffers(1, &buffer);
}
BENCHMARK(BM_GLReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What the software renderer does for the same request: read the canvas into a new bitmap,
// which the result converts to BT.709 planes.
void BM_SoftwareCopyI420(benchmark::State& state) {
  i420_copy_peer::RunSoftwareCopy(state, GradientBitmap(Gradient(), /*bottom_up=*/false));
}
BENCHMARK(BM_SoftwareCopyI420)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace loom
