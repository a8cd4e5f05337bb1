// The GL renderer's whole frame on the software rasteriser, beside its floor: a hand-written
// GLES program drawing the same quads into the same context. The frame is the 2,000 quads of
// bench/quad_grid_frame.h, textured from four shared images that a client lent through
// shared memory and does not change (the argument: their width and height, 20 as the quads or
// 256 as a tile drawn scaled down); each figure runs until the rasteriser has finished (glFinish).
// The renderer's frame is built with the timer paused, as drawing takes it.
// "max_channel_difference" compares the two outputs' pixels.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "bench/quad_grid_frame.h"
#include "platform/base/memory/writable_shared_memory_region.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display_embedder/display_gl_context.h"
#include "testing/display_embedder/display_shared_images.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/gl/gl_test_drawing.h"

namespace loom {
namespace {

using quad_grid::IsSolidRow;
using quad_grid::kColumns;
using quad_grid::kImages;
using quad_grid::kQuadSize;
using quad_grid::kRows;
using quad_grid::SolidColor;
constexpr gfx::Size kFloorViewport = quad_grid::kSize;

// A translucent premultiplied image that differs in every texel.
SkBitmap ImagePixels(int index, int size) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(size, size)) return bitmap;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t alpha = 0xC0;
      *bitmap.getAddr32(x, y) = alpha << 24 | uint32_t(x * 9 % alpha) << 16 |
                                uint32_t(y * 9 % alpha) << 8 | uint32_t(index * 40 % alpha);
    }
  }
  return bitmap;
}

constexpr char kFloorVertexShader[] = R"(#version 300 es
layout(location = 0) in vec2 a_position;
uniform vec4 u_rect;
out vec2 v_uv;
void main() {
  v_uv = vec2(a_position.x, 1.0 - a_position.y);
  gl_Position = vec4(u_rect.xy + a_position * u_rect.zw, 0.0, 1.0);
})";

constexpr char kFloorSolidShader[] = R"(#version 300 es
precision mediump float;
uniform vec4 u_color;
out vec4 color;
void main() { color = u_color; })";

// A shared image lent by a client through a shared-memory buffer holding `pixels`.
bool LendImage(gpu::SharedImageFactory* factory, const gpu::Mailbox& mailbox,
               const SkBitmap& pixels) {
  const gfx::Size size(pixels.width(), pixels.height());
  gfx::GpuMemoryBufferHandle handle = gpu::GpuMemoryBufferImplSharedMemory::CreateGpuMemoryBuffer(
      gfx::GpuMemoryBufferId(1), size, gfx::BufferFormat::BGRA_8888, gfx::BufferUsage::GPU_READ);
  {
    base::WritableSharedMemoryMapping mapping = handle.region.Map();
    if (!mapping.IsValid()) return false;
    std::memcpy(mapping.memory(), pixels.getPixels(), pixels.computeByteSize());
  }
  return factory->CreateSharedImage(mailbox, 0, std::move(handle), gfx::BufferFormat::BGRA_8888,
                                    gfx::BufferPlane::DEFAULT, gpu::kNullSurfaceHandle, size,
                                    gfx::ColorSpace(), kTopLeft_GrSurfaceOrigin,
                                    kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY);
}

// The renderer on the context a display really gets, drawing into an offscreen output stored
// bottom row first, and, beside it, what the floor draws with on the same context.
class FloorScene : DisplaySharedImages, GLRendererParts<GLRenderer, DisplayGLOutputSurface> {
 public:
  // Images of `image_size` squared, each drawn scaled into the grid's quads.
  explicit FloorScene(int image_size) : image_size_(image_size) {
    display_ = DisplayGLContext::Get();
    if (!display_ || !display_->MakeCurrent()) return;
    context_ = base::scoped_refptr<LoomProcessContextProvider>(display_->provider());
    OpenSharedImages(display_);
    MakeRendererParts(context_.get(), std::make_unique<DisplayGLOutputSurface>(
                                          context_, gfx::SurfaceOrigin::kBottomLeft));
    for (int i = 0; i < kImages; ++i) {
      pixels_.push_back(ImagePixels(i, image_size_));
      const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
      if (!LendImage(factory_.get(), mailbox, pixels_.back())) return;
      images_.push_back(Import(mailbox, gfx::Size(image_size_, image_size_)));
    }
    MakeFloor();
    ready_ = gl()->GetError() == GL_NO_ERROR;
  }

  bool ready() const { return ready_; }
  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  AggregatedRenderPassList MakeFrame() const { return quad_grid::MakeFrame(images_); }

  void DrawRendererFrame(AggregatedRenderPassList* passes) {
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, kFloorViewport, gfx::DisplayColorSpaces(), {});
    gl()->Finish();
  }

  // The same quads with two programs and one buffer, each state set once.
  void DrawFloorFrame() {
    gpu::gles2::GLES2Interface* gl = this->gl();
    gl->BindFramebuffer(GL_FRAMEBUFFER, floor_framebuffer_);
    gl->Viewport(0, 0, kFloorViewport.width(), kFloorViewport.height());
    gl->ClearColor(0, 0, 0, 0);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    gl->Enable(GL_BLEND);
    gl->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->BindBuffer(GL_ARRAY_BUFFER, quad_buffer_);
    gl->EnableVertexAttribArray(0);
    gl->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (const bool solid : {true, false}) {
      gl->UseProgram(solid ? solid_program_ : texture_program_);
      for (int row = 0; row < kRows; ++row) {
        if (IsSolidRow(row) != solid) continue;
        if (!solid) gl->BindTexture(GL_TEXTURE_2D, floor_textures_[row % kImages]);
        for (int column = 0; column < kColumns; ++column) {
          SetFloorRect(solid ? solid_rect_ : texture_rect_, row, column);
          if (solid) SetFloorColor(SolidColor(row, column));
          gl->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
      }
    }
    gl->Disable(GL_BLEND);
    gl->Finish();
  }

  std::vector<RGBA> ReadRendererOutput() {
    output_->BindFramebuffer();
    return ReadFloorPixels();
  }
  std::vector<RGBA> ReadFloorOutput() {
    gl()->BindFramebuffer(GL_FRAMEBUFFER, floor_framebuffer_);
    return ReadFloorPixels();
  }

 private:
  void MakeFloor() {
    gpu::gles2::GLES2Interface* gl = this->gl();
    floor_framebuffer_ =
        MakeTextureFramebuffer(gl, kFloorViewport.width(), kFloorViewport.height(), &floor_target_);
    solid_program_ = MakeGLProgram(gl, kFloorVertexShader, kFloorSolidShader);
    texture_program_ = MakeGLProgram(gl, kFloorVertexShader, kTextureFragmentShader);
    solid_rect_ = gl->GetUniformLocation(solid_program_, "u_rect");
    texture_rect_ = gl->GetUniformLocation(texture_program_, "u_rect");
    color_ = gl->GetUniformLocation(solid_program_, "u_color");
    // The unit square: a quad's corners in its rect.
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    gl->GenBuffers(1, &quad_buffer_);
    gl->BindBuffer(GL_ARRAY_BUFFER, quad_buffer_);
    gl->BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    gl->GenTextures(kImages, floor_textures_);
    for (int i = 0; i < kImages; ++i) {
      std::vector<uint8_t> rgba;
      for (int y = 0; y < image_size_; ++y) {
        for (int x = 0; x < image_size_; ++x) {
          const uint32_t pixel = *pixels_[i].getAddr32(x, y);
          rgba.insert(rgba.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel),
                                   uint8_t(pixel >> 24)});
        }
      }
      gl->BindTexture(GL_TEXTURE_2D, floor_textures_[i]);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image_size_, image_size_, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
    }
  }

  // The quad's rect in clip space, its first row at the top of the output, where the renderer
  // puts it (GL's last row), the image's top row with it.
  void SetFloorRect(GLint location, int row, int column) {
    const float width = 2.0f * kQuadSize / kFloorViewport.width();
    const float height = 2.0f * kQuadSize / kFloorViewport.height();
    gl()->Uniform4f(location, -1.0f + column * width, 1.0f - (row + 1) * height, width, height);
  }
  void SetFloorColor(SkColor color) {
    const float alpha = SkColorGetA(color) / 255.0f;
    gl()->Uniform4f(color_, SkColorGetR(color) / 255.0f * alpha,
                    SkColorGetG(color) / 255.0f * alpha, SkColorGetB(color) / 255.0f * alpha,
                    alpha);
  }

  std::vector<RGBA> ReadFloorPixels() {
    std::vector<RGBA> pixels(static_cast<size_t>(kFloorViewport.GetArea()));
    gl()->ReadPixels(0, 0, kFloorViewport.width(), kFloorViewport.height(), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  const int image_size_;
  DisplayGLContext* display_ = nullptr;
  base::scoped_refptr<LoomProcessContextProvider> context_;
  bool ready_ = false;
  std::vector<SkBitmap> pixels_;
  std::vector<ResourceId> images_;
  GLuint floor_framebuffer_ = 0;
  GLuint floor_target_ = 0;
  GLuint solid_program_ = 0;
  GLuint texture_program_ = 0;
  GLint solid_rect_ = -1;
  GLint texture_rect_ = -1;
  GLint color_ = -1;
  GLuint quad_buffer_ = 0;
  GLuint floor_textures_[kImages] = {};
};

// One scene per image size, made on first use and kept, as the display's context is, with the
// thread's task environment.
FloorScene* Scene(int image_size) {
  [[maybe_unused]] static base::test::TaskEnvironment* const tasks =
      new base::test::TaskEnvironment();
  static std::map<int, FloorScene*>* const scenes = new std::map<int, FloorScene*>();
  FloorScene*& scene = (*scenes)[image_size];
  if (!scene) scene = new FloorScene(image_size);
  return scene->ready() ? scene : nullptr;
}

int MaxChannelDifference(const std::vector<RGBA>& a, const std::vector<RGBA>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int(a[i][c]) - int(b[i][c])));
  }
  return a.size() == b.size() ? most : 256;
}

// The scene of the state's image size; null, with the run skipped, without GL.
FloorScene* SceneOrSkip(benchmark::State& state) {
  FloorScene* scene = Scene(static_cast<int>(state.range(0)));
  if (!scene) state.SkipWithError("no GL");
  return scene;
}

// Both image sizes, timed in real time: the rasteriser's threads do the work.
void FloorSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(kQuadSize)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_GLRendererFrame(benchmark::State& state) {
  FloorScene* scene = SceneOrSkip(state);
  if (!scene) return;
  for (auto _ : state) {
    state.PauseTiming();
    AggregatedRenderPassList passes = scene->MakeFrame();
    state.ResumeTiming();
    scene->DrawRendererFrame(&passes);
  }
  scene->DrawFloorFrame();
  state.counters["max_channel_difference"] =
      MaxChannelDifference(scene->ReadRendererOutput(), scene->ReadFloorOutput());
  state.counters["gl_errors"] = scene->gl()->GetError() != GL_NO_ERROR;
}
BENCHMARK(BM_GLRendererFrame)->Apply(FloorSizes);

void BM_HandWrittenFloorFrame(benchmark::State& state) {
  FloorScene* scene = SceneOrSkip(state);
  if (!scene) return;
  for (auto _ : state) scene->DrawFloorFrame();
  state.counters["gl_errors"] = scene->gl()->GetError() != GL_NO_ERROR;
}
BENCHMARK(BM_HandWrittenFloorFrame)->Apply(FloorSizes);

}  // namespace
}  // namespace loom
