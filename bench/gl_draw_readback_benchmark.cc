/*
 * Times one draw and two ways of reading the result. The three GL benchmarks share a lazily built
 * Scene, whose constructor leaves the framebuffer, program, texture and quad bound; Draw and both
 * readbacks rely on that state and set up none of it themselves. The buffer readback must
 * therefore undo its own binding on each pass. The memory copy needs no GL, so it still runs when
 * the others skip.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"

// A full-HD textured quad drawn into a framebuffer object on the software rasteriser, and the
// frame read back, beside a plain copy of the same bytes.
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

constexpr char kFragmentShader[] = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform float u_alpha;
out vec4 color;
void main() { color = texture(u_texture, v_uv) * u_alpha; })";

// The target framebuffer, a source texture with a gradient, and the program, made once.
class Scene {
 public:
  // Construction is tried once per process: a null gl_ marks failure, so after one failed attempt
  // later callers also get null and skip. The scene is never deleted.
  static Scene* Get() {
    static Scene* const scene = new Scene();
    return scene->gl_ ? scene : nullptr;
  }

  gpu::gles2::GLES2ImplementationEGL* gl() { return gl_.get(); }
  GLuint transfer_buffer() const { return transfer_buffer_; }

  void Draw() {
    gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Waits until GL has completed the draw, so the timing covers the rasterising and not just the
    // issuing of commands.
    gl_->Finish();
  }

 private:
  Scene() {
    gl::SharedGLContext* shared = gl::SharedGLContext::Get();
    if (!shared || !shared->MakeCurrent()) return;
    gl_ = std::make_unique<gpu::gles2::GLES2ImplementationEGL>(
        base::scoped_refptr<gl::GLContext>(shared->context()),
        base::scoped_refptr<gl::GLSurface>(shared->surface()));
    std::vector<uint8_t> texels(kPixels * 4);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* texel = &texels[(int64_t{y} * kWidth + x) * 4];
        texel[0] = static_cast<uint8_t>(x * 255 / kWidth);
        texel[1] = static_cast<uint8_t>(y * 255 / kHeight);
        // Wraps every 256 steps, so x = 200, y = 100 gives 300 & 0xFF = 44.
        texel[2] = static_cast<uint8_t>((x + y) & 0xFF);
        texel[3] = 255;
      }
    }
    GLuint textures[2] = {};
    gl_->GenTextures(2, textures);
    gl_->BindTexture(GL_TEXTURE_2D, textures[0]);
    gl_->TexStorage2DEXT(GL_TEXTURE_2D, 1, GL_RGBA8, kWidth, kHeight);
    GLuint framebuffer = 0;
    gl_->GenFramebuffers(1, &framebuffer);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    gl_->Viewport(0, 0, kWidth, kHeight);
    // Replaces the render target as the bound texture; left bound, the target would be sampled
    // while being drawn into.
    gl_->BindTexture(GL_TEXTURE_2D, textures[1]);
    gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    const GLuint program = loom::MakeGLProgram(
        gl_.get(), loom::kFullTargetQuadVertexShader, kFragmentShader, [&](GLuint program) {
          // Fixes the locations that the Uniform1i and Uniform1f calls below write to without a
          // lookup by name.
          gl_->BindUniformLocationTALVENOR(program, 1, "u_texture");
          gl_->BindUniformLocationTALVENOR(program, 2, "u_alpha");
        });
    gl_->UseProgram(program);
    gl_->Uniform1i(1, 0);
    gl_->Uniform1f(2, 0.75f);

    loom::BindFullTargetQuad(gl_.get());

    gl_->GenBuffers(1, &transfer_buffer_);
    gl_->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, transfer_buffer_);
    // Exactly one RGBA frame, 1920 * 1080 * 4 = 8,294,400 bytes; a larger read area needs a larger
    // buffer.
    gl_->BufferData(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, kPixels * 4, nullptr, GL_STREAM_READ);
    gl_->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 0);
    // Gives the readbacks a drawn frame even when the draw benchmark is filtered out, and keeps
    // the first draw outside the timed loops.
    Draw();
  }

  std::unique_ptr<gpu::gles2::GLES2ImplementationEGL> gl_;
  GLuint transfer_buffer_ = 0;
};

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels * 4);
  // The rate counter divides by elapsed time: at 2.0736 million pixels an iteration, 2 ms each
  // reports about 1037.
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_DrawTexturedQuad(benchmark::State& state) {
  Scene* scene = Scene::Get();
  if (!scene) return state.SkipWithError("no EGL context");
  for (auto _ : state) scene->Draw();
  SetPixels(state);
}
BENCHMARK(BM_DrawTexturedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Into client memory: the call returns with the pixels.
void BM_ReadPixels(benchmark::State& state) {
  Scene* scene = Scene::Get();
  if (!scene) return state.SkipWithError("no EGL context");
  std::vector<uint8_t> pixels(kPixels * 4);
  for (auto _ : state) {
    scene->gl()->ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  SetPixels(state);
}
BENCHMARK(BM_ReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through the transfer buffer, as the renderer's copy requests read: read into it, then map.
void BM_ReadPixelsThroughTransferBuffer(benchmark::State& state) {
  Scene* scene = Scene::Get();
  if (!scene) return state.SkipWithError("no EGL context");
  gpu::gles2::GLES2ImplementationEGL* gl = scene->gl();
  uint64_t sum = 0;
  for (auto _ : state) {
    gl->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, scene->transfer_buffer());
    // With a pack buffer bound, the null pointer is an offset of 0 into that buffer.
    gl->ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const auto* pixels = static_cast<const uint8_t*>(
        gl->MapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, GL_READ_ONLY));
    // Touches a single mapped byte, at 4,147,200, the start of row 540, so no full copy to client
    // memory is timed here.
    sum += pixels[kPixels * 2];
    gl->UnmapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR);
    // Otherwise a later ReadPixels would take its client pointer for an offset into this buffer.
    gl->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 0);
  }
  benchmark::DoNotOptimize(sum);
  SetPixels(state);
}
BENCHMARK(BM_ReadPixelsThroughTransferBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy(benchmark::State& state) {
  // Both vectors are allocated and filled before the loop, so only the copy of one frame's bytes
  // is timed.
  std::vector<uint8_t> from(kPixels * 4, 1);
  std::vector<uint8_t> to(kPixels * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
