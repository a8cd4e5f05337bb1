// The GL renderer's whole frame on the software rasteriser, beside its floor: the least GL work
// that gives the same pixels in the same context (one clear, one draw of every solid quad and one
// draw per image, no blending, which the non-overlapping quads on a transparent target do not
// need, and nearest sampling where it reads what linear does), drawn into a target of the
// renderer's output format (BGRA where the context takes it: the rasteriser writes that order on
// a cheaper path than RGBA). It is a floor in GL calls; in the rasteriser's instructions, images
// scaled down still cost its trivial shader a little more than the renderer's programs. The
// frame is the 2,000 quads of bench/quad_grid_frame.h, textured from four shared images that a
// client lent through shared memory and does not change (the first argument: their width and
// height, 20 as the quads or 256 as a tile drawn scaled down; the second: whether the images and
// solid colours are all opaque, so that the renderer blends nothing); each figure runs until the
// rasteriser has finished (glFinish). The renderer's frame is built outside the time taken, as
// drawing takes it. `BM_GLRendererFullScreenPassBesideItsFloor` does the same for a viewport-sized
// pass holding one opaque quad, and `BM_GLRendererChainedPassesBesideItsFloor` for a chain of small
// passes each showing the one before, where every pass waits for the rasteriser to finish the one
// it reads. The "...BesideItsFloor" benchmarks draw the renderer's frame and the floor's in turns
// within each round, so that both see the same load on a shared machine, and report each one's
// process CPU time a round and "ratio", theirs: the figure to quote, as the minimum, median and
// maximum of its repetitions. "wall_ratio" is the same in wall time, for the rows judged by it, and
// "max_channel_difference" compares the two outputs' pixels. No floor is timed on its own, so
// no ratio can be taken between runs that saw different loads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "bench/beside_floor.h"
#include "bench/quad_grid_frame.h"
#include "platform/base/memory/writable_shared_memory_region.h"
#include "platform/gpu/ipc/common/gpu_memory_buffer_impl.h"
#include "testing/display/gl_renderer_parts.h"
#include "testing/display/render_pass_test_util.h"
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
constexpr int kChainSide = 100;

// A translucent or opaque premultiplied image that differs in every texel.
SkBitmap ImagePixels(int index, int size, bool opaque) {
  SkBitmap bitmap;
  if (!bitmap.tryAllocN32Pixels(size, size)) return bitmap;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t alpha = opaque ? 0xFF : 0xC0;
      *bitmap.getAddr32(x, y) = alpha << 24 | uint32_t(x * 9 % alpha) << 16 |
                                uint32_t(y * 9 % alpha) << 8 | uint32_t(index * 40 % alpha);
    }
  }
  return bitmap;
}

// A vertex of the floor: its position in clip space, and its quad's colour or its texture
// coordinates.
struct FloorVertex {
  std::array<float, 2> position;
  std::array<float, 4> data;
};

constexpr char kFloorVertexShader[] = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_data;
flat out vec4 v_color;
out vec2 v_uv;
void main() {
  v_color = a_data;
  v_uv = a_data.xy;
  gl_Position = vec4(a_position, 0.0, 1.0);
})";

constexpr char kFloorSolidShader[] = R"(#version 300 es
precision mediump float;
flat in vec4 v_color;
out vec4 color;
void main() { color = v_color; })";

constexpr char kFloorTextureShader[] = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 color;
void main() { color = texture(u_texture, v_uv); })";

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
  // Images of `image_size` squared, each drawn scaled into the grid's quads; with `opaque`, they
  // and every solid quad are opaque, and the frame says so.
  FloorScene(int image_size, bool opaque) : image_size_(image_size), opaque_(opaque) {
    display_ = DisplayGLContext::Get();
    if (!display_ || !display_->MakeCurrent()) return;
    context_ = base::scoped_refptr<LoomProcessContextProvider>(display_->provider());
    OpenSharedImages(display_);
    MakeRendererParts(context_.get(), std::make_unique<DisplayGLOutputSurface>(
                                          context_, gfx::SurfaceOrigin::kBottomLeft));
    for (int i = 0; i < kImages; ++i) {
      pixels_.push_back(ImagePixels(i, image_size_, opaque_));
      const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
      if (!LendImage(factory_.get(), mailbox, pixels_.back())) return;
      images_.push_back(Import(mailbox, gfx::Size(image_size_, image_size_)));
    }
    MakeFloor();
    ready_ = gl()->GetError() == GL_NO_ERROR;
  }

  bool ready() const { return ready_; }
  gpu::gles2::GLES2Interface* gl() { return context_->ContextGL(); }

  AggregatedRenderPassList MakeFrame() const { return quad_grid::MakeFrame(images_, opaque_); }

  void DrawRendererFrame(AggregatedRenderPassList* passes) {
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, kFloorViewport, gfx::DisplayColorSpaces(), {});
    gl()->Finish();
  }

  // Every solid quad in one draw and every textured quad in one draw per image, without
  // blending: the quads do not overlap and lie on a cleared transparent target, where blending
  // gives each quad's own colour. Images drawn at their size are sampled at texel centres, where
  // nearest sampling reads what linear does.
  void DrawFloorFrame() {
    gpu::gles2::GLES2Interface* gl = this->gl();
    gl->BindFramebuffer(GL_FRAMEBUFFER, floor_framebuffer_);
    gl->Viewport(0, 0, kFloorViewport.width(), kFloorViewport.height());
    gl->Disable(GL_BLEND);
    gl->ClearColor(0, 0, 0, 0);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    UseVertices(solid_vertices_);
    gl->UseProgram(solid_program_);
    gl->DrawArrays(GL_TRIANGLES, 0, solid_vertex_count_);
    UseVertices(texture_vertices_);
    gl->UseProgram(texture_program_);
    for (int i = 0; i < kImages; ++i) {
      gl->BindTexture(GL_TEXTURE_2D, floor_textures_[i]);
      gl->DrawArrays(GL_TRIANGLES, image_first_vertex_[i], image_vertex_count_[i]);
    }
    gl->DisableVertexAttribArray(1);
    gl->Finish();
  }

  // The full-screen pass's floor: its pixels filled by one clear, then drawn over the whole
  // target by the trivial texture program, one texel a pixel, without blending, which over
  // pixels that nothing else draws gives what blending over a clear target gives.
  void DrawPassFloorFrame() {
    gpu::gles2::GLES2Interface* gl = this->gl();
    gl->BindFramebuffer(GL_FRAMEBUFFER, pass_framebuffer_);
    gl->Viewport(0, 0, kFloorViewport.width(), kFloorViewport.height());
    gl->ClearColor(1, 0, 0, 1);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    gl->BindFramebuffer(GL_FRAMEBUFFER, floor_framebuffer_);
    gl->Disable(GL_BLEND);
    UseVertices(pass_vertices_);
    gl->UseProgram(texture_program_);
    gl->BindTexture(GL_TEXTURE_2D, pass_target_);
    gl->DrawArrays(GL_TRIANGLES, 0, 6);
    gl->DisableVertexAttribArray(1);
    gl->Finish();
  }

  // A chain of `count` passes of kChainSide squared, each a solid red quad under a blended draw
  // of the pass before, the last shown at the root's top left. Every pass is opaque red, so the
  // least work that still reads each pass from the one before is: the first pass cleared red,
  // each later one the pass before copied in without blending (the copy covers it, so neither
  // its red quad nor a clear would change a pixel), and the root cleared with the last copied
  // into its corner.
  void DrawChainFloorFrame(int count) {
    gpu::gles2::GLES2Interface* gl = this->gl();
    MakeChainTargets(count);
    UseVertices(pass_vertices_);
    gl->Disable(GL_BLEND);
    gl->UseProgram(texture_program_);
    gl->Viewport(0, 0, kChainSide, kChainSide);
    gl->BindFramebuffer(GL_FRAMEBUFFER, chain_framebuffers_[0]);
    gl->ClearColor(1, 0, 0, 1);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    for (int i = 1; i < count; ++i) {
      gl->BindFramebuffer(GL_FRAMEBUFFER, chain_framebuffers_[i]);
      gl->BindTexture(GL_TEXTURE_2D, chain_targets_[i - 1]);
      gl->DrawArrays(GL_TRIANGLES, 0, 6);
    }
    gl->BindFramebuffer(GL_FRAMEBUFFER, floor_framebuffer_);
    gl->Viewport(0, 0, kFloorViewport.width(), kFloorViewport.height());
    gl->ClearColor(0, 0, 0, 0);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    gl->Viewport(0, kFloorViewport.height() - kChainSide, kChainSide, kChainSide);
    gl->BindTexture(GL_TEXTURE_2D, chain_targets_[count - 1]);
    gl->DrawArrays(GL_TRIANGLES, 0, 6);
    gl->DisableVertexAttribArray(1);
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
    // The textures the renderer samples, and the one its output is, hold BGRA bytes where the
    // context takes that order, as the floor's do: the rasteriser has faster paths for it.
    const bool bgra = context_->ContextCapabilities().texture_format_bgra8888;
    const GLenum format = bgra ? GL_BGRA_EXT : GL_RGBA;
    floor_framebuffer_ = MakeFloorTarget(format, kFloorViewport, &floor_target_);
    pass_framebuffer_ = MakeFloorTarget(format, kFloorViewport, &pass_target_);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    solid_program_ = MakeGLProgram(gl, kFloorVertexShader, kFloorSolidShader);
    texture_program_ = MakeGLProgram(gl, kFloorVertexShader, kFloorTextureShader);
    std::vector<FloorVertex> solid;
    std::vector<FloorVertex> textured;
    for (int i = 0; i < kImages; ++i) {
      image_first_vertex_[i] = static_cast<GLint>(textured.size());
      for (int row = i; row < kRows; row += kImages) {
        if (IsSolidRow(row)) continue;
        for (int column = 0; column < kColumns; ++column) AddFloorQuad(row, column, {}, &textured);
      }
      image_vertex_count_[i] = static_cast<GLsizei>(textured.size()) - image_first_vertex_[i];
    }
    for (int row = 0; row < kRows; row += 2) {
      for (int column = 0; column < kColumns; ++column) {
        AddFloorQuad(row, column, PremultipliedFloorColor(SolidColor(row, column, opaque_)),
                     &solid);
      }
    }
    solid_vertex_count_ = static_cast<GLsizei>(solid.size());
    std::vector<FloorVertex> pass;
    for (const auto& [x, y] : {std::pair(0, 0), std::pair(1, 0), std::pair(0, 1), std::pair(0, 1),
                               std::pair(1, 0), std::pair(1, 1)}) {
      pass.push_back({{x * 2.0f - 1.0f, y * 2.0f - 1.0f}, {float(x), float(y), 0, 0}});
    }
    pass_vertices_ = MakeVertexBuffer(pass);
    solid_vertices_ = MakeVertexBuffer(solid);
    texture_vertices_ = MakeVertexBuffer(textured);
    // Drawn at their size, the images' texels meet the pixels' centres.
    const GLint filter = image_size_ == kQuadSize ? GL_NEAREST : GL_LINEAR;
    gl->GenTextures(kImages, floor_textures_);
    for (int i = 0; i < kImages; ++i) {
      std::vector<uint8_t> rgba;
      for (int y = 0; !bgra && y < image_size_; ++y) {
        for (int x = 0; x < image_size_; ++x) {
          const uint32_t pixel = *pixels_[i].getAddr32(x, y);
          rgba.insert(rgba.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel),
                                   uint8_t(pixel >> 24)});
        }
      }
      gl->BindTexture(GL_TEXTURE_2D, floor_textures_[i]);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      gl->TexImage2D(GL_TEXTURE_2D, 0, format, image_size_, image_size_, 0, format,
                     GL_UNSIGNED_BYTE, bgra ? pixels_[i].getPixels() : rgba.data());
    }
  }

  void MakeChainTargets(int count) {
    gpu::gles2::GLES2Interface* gl = this->gl();
    const GLenum format =
        context_->ContextCapabilities().texture_format_bgra8888 ? GL_BGRA_EXT : GL_RGBA;
    while (static_cast<int>(chain_targets_.size()) < count) {
      GLuint texture = 0;
      chain_framebuffers_.push_back(
          MakeFloorTarget(format, gfx::Size(kChainSide, kChainSide), &texture));
      chain_targets_.push_back(texture);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
  }

  // The floor's vertices from `buffer`: positions, and colours or texture coordinates.
  void UseVertices(GLuint buffer) {
    gpu::gles2::GLES2Interface* gl = this->gl();
    gl->BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->EnableVertexAttribArray(0);
    gl->EnableVertexAttribArray(1);
    gl->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), nullptr);
    gl->VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FloorVertex),
                            reinterpret_cast<void*>(offsetof(FloorVertex, data)));
  }

  // A framebuffer drawing into a texture of `format`, as the output surface's is.
  GLuint MakeFloorTarget(GLenum format, const gfx::Size& size, GLuint* texture) {
    gpu::gles2::GLES2Interface* gl = this->gl();
    gl->GenTextures(1, texture);
    gl->BindTexture(GL_TEXTURE_2D, *texture);
    gl->TexImage2D(GL_TEXTURE_2D, 0, format == GL_RGBA ? GL_RGBA8 : format, size.width(),
                   size.height(), 0, format, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    gl->GenFramebuffers(1, &framebuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    return framebuffer;
  }

  GLuint MakeVertexBuffer(const std::vector<FloorVertex>& vertices) {
    GLuint buffer = 0;
    gl()->GenBuffers(1, &buffer);
    gl()->BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl()->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(FloorVertex)),
                     vertices.data(), GL_STATIC_DRAW);
    return buffer;
  }

  // The quad's two triangles in clip space, its first row at the top of the output, where the
  // renderer puts it (GL's last row), the image's top row with it. A solid quad's vertices carry
  // its colour; a textured one's, its texture coordinates.
  static void AddFloorQuad(int row, int column, const std::array<float, 4>& colour,
                           std::vector<FloorVertex>* vertices) {
    const float width = 2.0f * kQuadSize / kFloorViewport.width();
    const float height = 2.0f * kQuadSize / kFloorViewport.height();
    const float left = -1.0f + column * width;
    const float bottom = 1.0f - (row + 1) * height;
    const bool solid = IsSolidRow(row);
    for (const auto& [x, y] : {std::pair(0, 0), std::pair(1, 0), std::pair(0, 1), std::pair(0, 1),
                               std::pair(1, 0), std::pair(1, 1)}) {
      FloorVertex vertex{{left + x * width, bottom + y * height}, colour};
      if (!solid) vertex.data = {float(x), float(1 - y), 0, 0};
      vertices->push_back(vertex);
    }
  }

  // The colour as the renderer clears with it.
  static std::array<float, 4> PremultipliedFloorColor(SkColor color) {
    const unsigned alpha = SkColorGetA(color);
    const float scale = 1.0f / 255.0f;
    return {static_cast<float>((SkColorGetR(color) * (alpha + 1)) >> 8) * scale,
            static_cast<float>((SkColorGetG(color) * (alpha + 1)) >> 8) * scale,
            static_cast<float>((SkColorGetB(color) * (alpha + 1)) >> 8) * scale,
            static_cast<float>(alpha) * scale};
  }

  std::vector<RGBA> ReadFloorPixels() {
    std::vector<RGBA> pixels(static_cast<size_t>(kFloorViewport.GetArea()));
    gl()->ReadPixels(0, 0, kFloorViewport.width(), kFloorViewport.height(), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  const int image_size_;
  const bool opaque_;
  DisplayGLContext* display_ = nullptr;
  base::scoped_refptr<LoomProcessContextProvider> context_;
  bool ready_ = false;
  std::vector<SkBitmap> pixels_;
  std::vector<ResourceId> images_;
  GLuint floor_framebuffer_ = 0;
  GLuint floor_target_ = 0;
  GLuint pass_framebuffer_ = 0;
  GLuint pass_target_ = 0;
  GLuint pass_vertices_ = 0;
  GLuint solid_program_ = 0;
  GLuint texture_program_ = 0;
  GLuint solid_vertices_ = 0;
  GLsizei solid_vertex_count_ = 0;
  GLuint texture_vertices_ = 0;
  GLint image_first_vertex_[kImages] = {};
  GLsizei image_vertex_count_[kImages] = {};
  GLuint floor_textures_[kImages] = {};
  std::vector<GLuint> chain_framebuffers_;
  std::vector<GLuint> chain_targets_;
};

// One scene per image size and opacity, made on first use and kept, as the display's context
// is, with the thread's task environment.
FloorScene* Scene(int image_size, bool opaque = false) {
  [[maybe_unused]] static base::test::TaskEnvironment* const tasks =
      new base::test::TaskEnvironment();
  static std::map<std::pair<int, bool>, FloorScene*>* const scenes =
      new std::map<std::pair<int, bool>, FloorScene*>();
  FloorScene*& scene = (*scenes)[{image_size, opaque}];
  if (!scene) scene = new FloorScene(image_size, opaque);
  return scene->ready() ? scene : nullptr;
}

int MaxChannelDifference(const std::vector<RGBA>& a, const std::vector<RGBA>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int(a[i][c]) - int(b[i][c])));
  }
  return a.size() == b.size() ? most : 256;
}

// The scene of the state's image size (and opacity, where it has a second argument); null, with
// the run skipped, without GL.
FloorScene* SceneOrSkip(benchmark::State& state) {
  FloorScene* scene = Scene(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!scene) state.SkipWithError("no GL");
  return scene;
}

// A full-screen pass holding one opaque quad, shown by the root (argument 1), beside its peer,
// the same quad drawn straight into the root (argument 0): the difference is what the pass
// costs, its quad's draw onto the root most of it. Process CPU beside real time: the
// rasteriser's threads do much of the work.
AggregatedRenderPassList PassFrame(bool in_pass) {
  AggregatedRenderPassList passes;
  const gfx::Rect screen(kFloorViewport);
  if (in_pass) {
    AggregatedRenderPass* pass = AddRenderPass(&passes, 2, screen, screen);
    pass->has_transparent_background = true;
    AddSolidQuad(pass, screen, {}, SK_ColorRED);
  }
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, screen, screen);
  if (in_pass) {
    AddRenderPassQuad(root, screen, 2);
  } else {
    AddSolidQuad(root, screen, {}, SK_ColorRED);
  }
  return passes;
}

void BM_GLRendererFullScreenPass(benchmark::State& state) {
  FloorScene* scene = Scene(kQuadSize);
  if (!scene) return state.SkipWithError("no GL");
  const bool in_pass = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    AggregatedRenderPassList passes = PassFrame(in_pass);
    state.ResumeTiming();
    scene->DrawRendererFrame(&passes);
  }
  state.counters["gl_errors"] = scene->gl()->GetError() != GL_NO_ERROR;
}
BENCHMARK(BM_GLRendererFullScreenPass)
    ->ArgName("in_pass")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The renderer's frame (made by `make_frame` outside the time taken) and the floor's, drawn in
// turns, and then their pixels compared. Each is drawn once untimed first, which compiles its
// programs and makes its targets.
template <typename MakeFrame, typename DrawFloor>
void RunBesideFloor(benchmark::State& state, FloorScene* scene, MakeFrame make_frame,
                    DrawFloor draw_floor) {
  AggregatedRenderPassList passes = make_frame();
  scene->DrawRendererFrame(&passes);
  draw_floor();
  bench::RunBesideFloor(
      state, "renderer", [&] { passes = make_frame(); }, [&] { scene->DrawRendererFrame(&passes); },
      draw_floor);
  state.counters["max_channel_difference"] =
      MaxChannelDifference(scene->ReadRendererOutput(), scene->ReadFloorOutput());
  state.counters["gl_errors"] = scene->gl()->GetError() != GL_NO_ERROR;
}

void BesideFloorRuns(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
  bench::RepeatedRatio(benchmark);
}

void BM_GLRendererFrameBesideItsFloor(benchmark::State& state) {
  FloorScene* scene = SceneOrSkip(state);
  if (!scene) return;
  RunBesideFloor(
      state, scene, [scene] { return scene->MakeFrame(); }, [scene] { scene->DrawFloorFrame(); });
}
// Arguments: the images' size, and whether the frame is opaque.
BENCHMARK(BM_GLRendererFrameBesideItsFloor)
    ->Args({kQuadSize, 0})
    ->Args({256, 0})
    ->Args({kQuadSize, 1})
    ->Apply(BesideFloorRuns);

void BM_GLRendererFullScreenPassBesideItsFloor(benchmark::State& state) {
  FloorScene* scene = Scene(kQuadSize);
  if (!scene) return state.SkipWithError("no GL");
  RunBesideFloor(
      state, scene, [] { return PassFrame(true); }, [scene] { scene->DrawPassFloorFrame(); });
}
BENCHMARK(BM_GLRendererFullScreenPassBesideItsFloor)->Apply(BesideFloorRuns);

// A chain of passes as a hostile client sends them (each a red quad under the pass before,
// kChainSide squared), the last shown by the root, beside its floor; the argument is the chain's
// length. Each pass reads the one before, so the rasteriser finishes each before the next.
AggregatedRenderPassList ChainFrame(int count) {
  AggregatedRenderPassList passes;
  const gfx::Rect rect(kChainSide, kChainSide);
  for (int i = 0; i < count; ++i) {
    const uint64_t id = static_cast<uint64_t>(i + 2);
    AggregatedRenderPass* pass = AddRenderPass(&passes, id, rect, rect);
    pass->has_transparent_background = true;
    if (i > 0) AddRenderPassQuad(pass, rect, id - 1);
    AddSolidQuad(pass, rect, {}, SK_ColorRED);
  }
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kFloorViewport), gfx::Rect(kFloorViewport));
  root->has_transparent_background = true;
  AddRenderPassQuad(root, rect, static_cast<uint64_t>(count + 1));
  return passes;
}

void BM_GLRendererChainedPassesBesideItsFloor(benchmark::State& state) {
  FloorScene* scene = Scene(kQuadSize);
  if (!scene) return state.SkipWithError("no GL");
  const int count = static_cast<int>(state.range(0));
  RunBesideFloor(
      state, scene, [count] { return ChainFrame(count); },
      [scene, count] { scene->DrawChainFloorFrame(count); });
}
BENCHMARK(BM_GLRendererChainedPassesBesideItsFloor)->Arg(100)->Apply(BesideFloorRuns);

}  // namespace
}  // namespace loom
