#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/i420_copy_peer.h"
#include "loom/service/display/gl_renderer_copier.h"
#include "loom/service/display/gl_renderer_texture_deleter.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "testing/display/shared_context_provider.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"

// A full-HD copy request answered with I420 planes: by the GL renderer's copier (GL scaler and
// converter on the software rasteriser, a pixel-pack readback, the planes copied out), beside
// the software renderer's path (the canvas read into a bitmap, then the result's BT.709
// conversion).
namespace loom {
namespace {

using i420_copy_peer::kHeight;
using i420_copy_peer::kWidth;
using i420_copy_peer::Planes;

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

void BM_GLCopierI420(benchmark::State& state) {
  gl::SharedGLContext* shared = gl::SharedGLContext::Get();
  if (!shared || !shared->MakeCurrent()) {
    state.SkipWithError("no EGL");
    return;
  }
  base::test::TaskEnvironment task_environment;
  auto provider = base::MakeRefCounted<SharedContextProvider>(
      std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
          base::scoped_refptr<gl::GLContext>(shared->context()),
          base::scoped_refptr<gl::GLSurface>(shared->surface())));
  gpu::gles2::GLES2Interface* gl = provider->ContextGL();
  GLuint texture = 0;
  const GLuint framebuffer = MakeTextureFramebuffer(gl, kWidth, kHeight, &texture);
  const std::vector<uint8_t> texels = Gradient();
  gl->BindTexture(GL_TEXTURE_2D, texture);
  gl->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
  TextureDeleter deleter(nullptr);
  auto copier = std::make_unique<GLRendererCopier>(provider.get(), &deleter);
  copy_output::RenderPassGeometry geometry;
  geometry.result_bounds = geometry.result_selection = geometry.sampling_bounds =
      gfx::Rect(kWidth, kHeight);
  Planes planes;
  for (auto _ : state) {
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
    // One requester, as a capturer is: its textures and converter are reused.
    static const base::UnguessableToken kSource = base::UnguessableToken::Create();
    request->set_source(kSource);
    gl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    copier->CopyFromTextureOrFramebuffer(std::move(request), geometry, GL_RGBA, texture,
                                         gfx::Size(kWidth, kHeight), /*flipped_source=*/true,
                                         gfx::ColorSpace::CreateSRGB());
    copier->FreeUnusedCachedResources();
    loop.Run();
    if (!result || !planes.ReadFrom(*result)) {
      state.SkipWithError("no planes");
      break;
    }
    result.reset();
  }
  copier.reset();
  gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl->DeleteFramebuffers(1, &framebuffer);
  gl->DeleteTextures(1, &texture);
}
BENCHMARK(BM_GLCopierI420)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the software renderer does for the same request: read the canvas into a new bitmap,
// which the result converts to BT.709 planes.
void BM_SoftwareCopyI420(benchmark::State& state) {
  SkBitmap target;
  if (!target.tryAllocN32Pixels(kWidth, kHeight)) {
    state.SkipWithError("no memory");
    return;
  }
  const std::vector<uint8_t> texels = Gradient();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* t = &texels[(size_t{static_cast<size_t>(y)} * kWidth + x) * 4];
      *target.getAddr32(x, y) =
          uint32_t{t[3]} << 24 | uint32_t{t[0]} << 16 | uint32_t{t[1]} << 8 | t[2];
    }
  }
  i420_copy_peer::RunSoftwareCopy(state, target);
}
BENCHMARK(BM_SoftwareCopyI420)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace loom
