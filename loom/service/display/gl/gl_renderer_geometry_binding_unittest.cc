#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "loom/service/display/gl/gl_renderer_dynamic_geometry_binding.h"
#include "loom/service/display/gl/gl_renderer_static_geometry_binding.h"
#include "testing/gl/shared_context_gles2_test.h"
#include "testing/gpu/test_gles2_interface.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

TEST(GeometryBindingTest, StaticBindingMakesAndDeletesItsTwoBuffers) {
  TestGLES2Interface gl;
  {
    StaticGeometryBinding binding(&gl, gfx::RectF(-0.5f, -0.5f, 1, 1));
    binding.PrepareForDraw();
  }
  const std::vector<Call> expected = {
      {"GenBuffers", {1}},
      {"GenBuffers", {1}},
      {"BindBuffer", {GL_ARRAY_BUFFER, 1}},
      {"BufferData", {GL_ARRAY_BUFFER, 864, GL_STATIC_DRAW}},
      {"BindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 2}},
      {"BufferData", {GL_ELEMENT_ARRAY_BUFFER, 108, GL_STATIC_DRAW}},
      {"BindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 2}},
      {"BindBuffer", {GL_ARRAY_BUFFER, 1}},
      {"VertexAttribPointer", {0, 3, GL_FLOAT, GL_FALSE, 24}},
      {"VertexAttribPointer", {1, 2, GL_FLOAT, GL_FALSE, 24}},
      {"VertexAttribPointer", {2, 1, GL_FLOAT, GL_FALSE, 24}},
      {"EnableVertexAttribArray", {0}},
      {"EnableVertexAttribArray", {1}},
      {"EnableVertexAttribArray", {2}},
      {"DeleteBuffers", {1}},
      {"DeleteBuffers", {1}},
  };
  EXPECT_EQ(gl.calls(), expected);
}

TEST(GeometryBindingTest, DynamicBindingMakesBothBuffersAtOnce) {
  TestGLES2Interface gl;
  {
    DynamicGeometryBinding binding(&gl);
    binding.PrepareForDraw();
    gl.ClearCalls();
    binding.InitializeCustomQuad(gfx::QuadF(gfx::RectF(0, 0, 1, 1)));
  }
  const std::vector<Call> expected = {
      {"BufferSubData", {GL_ARRAY_BUFFER, 0, 96}},
      {"BufferSubData", {GL_ELEMENT_ARRAY_BUFFER, 0, 12}},
      {"DeleteBuffers", {2}},
  };
  EXPECT_EQ(gl.calls(), expected);
}

// Draws with the bindings' real buffers into a small target through a program that writes
// each vertex's attributes as its colour, and reads the pixels back.
class GeometryBindingDrawTest : public SharedContextGLES2Test {
 protected:
  static constexpr int kSize = 8;
  using Pixel = std::array<uint8_t, 4>;

  void SetUp() override {
    SharedContextGLES2Test::SetUp();
    if (!gl_) return;
    MakeTarget(kSize, kSize);
    gl_->ClearColor(0, 0, 0, 0);
    gl_->Clear(GL_COLOR_BUFFER_BIT);
    program_ = MakeProgram();
    gl_->UseProgram(program_);
  }

  void TearDown() override {
    if (!gl_) return;
    for (GLuint attribute : {0, 1, 2}) gl_->DisableVertexAttribArray(attribute);
    gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->UseProgram(0);
    gl_->DeleteProgram(program_);
    SharedContextGLES2Test::TearDown();
  }

  // Places quad k at u_step x (position + (k, 0)); colour = (u, v, index / 36, 1), the index
  // taken flat from each triangle's last vertex (corner 2 of its quad).
  GLuint MakeProgram() {
    const char* vertex = R"(#version 300 es
      layout(location = 0) in vec3 a_position;
      layout(location = 1) in vec2 a_texCoord;
      layout(location = 2) in float a_index;
      uniform float u_step;
      out vec2 v_uv;
      flat out float v_index;
      void main() {
        float quad = floor(a_index / 4.0);
        gl_Position = vec4((a_position.xy + vec2(quad, 0.0)) * u_step, 0.0, 1.0);
        v_uv = a_texCoord;
        v_index = a_index;
      })";
    const char* fragment = R"(#version 300 es
      precision highp float;
      in vec2 v_uv;
      flat in float v_index;
      out vec4 color;
      void main() { color = vec4(v_uv, v_index / 36.0, 1.0); })";
    return MakeGLProgram(gl_.get(), vertex, fragment);
  }

  // The first `count` values of the buffer bound at `target`, as T.
  template <typename T>
  std::vector<T> ReadBuffer(GLenum target, size_t count) {
    const auto* data =
        static_cast<const T*>(gl_->MapBufferRange(target, 0, count * sizeof(T), GL_MAP_READ_BIT));
    std::vector<T> values(data, data + count);
    // The command interface maps ranges but has no unmap of its own; the context is current.
    glUnmapBuffer(target);
    return values;
  }

  Pixel ReadPixel(int x, int y) {
    Pixel pixel{};
    gl_->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  GLuint program_ = 0;
};

MATCHER_P2(Near, expected, tolerance, "") {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::abs(int{arg[i]} - int{expected[i]}) > tolerance) return false;
  }
  return true;
}

// Two quads drawn from the nine: each pixel shows its quad's number through the index and its
// place in the quad through the texture coordinate; nothing past quad 1 is drawn.
TEST_F(GeometryBindingDrawTest, DrawingTwelveIndicesDrawsTheFirstTwoQuads) {
  StaticGeometryBinding binding(gl_.get(), gfx::RectF(-0.5f, -0.5f, 1, 1));
  binding.PrepareForDraw();
  gl_->Uniform1f(gl_->GetUniformLocation(program_, "u_step"), 0.5f);
  gl_->DrawElements(GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, nullptr);
  // Quad 0 covers pixels x 3-4, quad 1 x 5-6, both y 3-4; pixel centres sit at a quarter and
  // three quarters of a quad. Blue: index 2 (quad 0) and 6 (quad 1) of 36.
  EXPECT_THAT(ReadPixel(3, 3), Near(Pixel{64, 64, 14, 255}, 1));
  EXPECT_THAT(ReadPixel(4, 4), Near(Pixel{191, 191, 14, 255}, 1));
  EXPECT_THAT(ReadPixel(5, 4), Near(Pixel{64, 191, 42, 255}, 1));
  EXPECT_EQ(ReadPixel(7, 3), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(ReadPixel(2, 3), (Pixel{0, 0, 0, 0}));
}

TEST_F(GeometryBindingDrawTest, StaticBuffersHoldNineUnitQuads) {
  StaticGeometryBinding binding(gl_.get(), gfx::RectF(-0.5f, -0.5f, 1, 1));
  binding.PrepareForDraw();
  const std::vector<float> vertices = ReadBuffer<float>(GL_ARRAY_BUFFER, 9 * 4 * 6);
  // Quad 0: bottom-left (0, 1), top-left (0, 0), top-right (1, 0), bottom-right (1, 1), in
  // the rectangle's own y-down terms.
  const std::vector<float> quad0 = {-0.5f, 0.5f,  0, 0, 1, 0, -0.5f, -0.5f, 0, 0, 0, 1,
                                    0.5f,  -0.5f, 0, 1, 0, 2, 0.5f,  0.5f,  0, 1, 1, 3};
  EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 24), quad0);
  EXPECT_EQ(vertices[8 * 24 + 3 * 6 + 5], 35.0f);
  const std::vector<uint16_t> indices = ReadBuffer<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, 9 * 6);
  EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12),
            (std::vector<uint16_t>{4, 5, 6, 7, 4, 6}));
  EXPECT_EQ(indices.back(), 34);
}

TEST_F(GeometryBindingDrawTest, DynamicQuadTakesTheGivenPointsAndTextureCoordinates) {
  DynamicGeometryBinding binding(gl_.get());
  binding.PrepareForDraw();
  const float uv[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  binding.InitializeCustomQuadWithUVs(
      gfx::QuadF(gfx::PointF(1, 2), gfx::PointF(3, 4), gfx::PointF(5, 6), gfx::PointF(7, 8)), uv);
  const std::vector<float> expected = {1, 2, 0, 0.1f, 0.2f, 0, 3, 4, 0, 0.3f, 0.4f, 1,
                                       5, 6, 0, 0.5f, 0.6f, 2, 7, 8, 0, 0.7f, 0.8f, 3};
  EXPECT_EQ(ReadBuffer<float>(GL_ARRAY_BUFFER, 24), expected);
  EXPECT_EQ(ReadBuffer<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, 6),
            (std::vector<uint16_t>{0, 1, 2, 3, 0, 2}));

  binding.InitializeCustomQuad(gfx::QuadF(gfx::RectF(0, 0, 2, 2)));
  const std::vector<float> vertices = ReadBuffer<float>(GL_ARRAY_BUFFER, 24);
  EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 6),
            (std::vector<float>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<float>(vertices.begin() + 12, vertices.begin() + 18),
            (std::vector<float>{2, 2, 0, 1, 1, 2}));
}

}  // namespace
}  // namespace loom
