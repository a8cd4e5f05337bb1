/*
 * Checks the uniform locations and shader source text that a ProgramKey leads to, and the choice
 * of texture coordinate precision. Apart from the precision test, which calls
 * TexCoordPrecisionRequired directly, the tests build programs through the fixture over a
 * recording GL, then read back locations, source text or recorded calls. Source checks match exact
 * substrings, so even a change of spacing in the generated text can fail them.
 */
#include "loom/service/display/gl/gl_renderer_shader.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer_program.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/size.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// gtest makes a new fixture for each test, so the recorded calls a test counts come from that test
// alone.
class ShaderTest : public testing::Test {
 protected:
  // The program of `key`, built over the recording GL.
  Program& Build(const ProgramKey& key) {
    // Held by pointer, so the reference returned stays valid when a later Build() makes the vector
    // grow; some tests keep two programs at once.
    programs_.push_back(std::make_unique<Program>());
    programs_.back()->Initialize(provider_.get(), key);
    return *programs_.back();
  }

  // Declared before `programs_`, and so destroyed after it: the programs go while this reference
  // to the provider is still held.
  base::scoped_refptr<TestContextProvider> provider_ = base::MakeRefCounted<TestContextProvider>();
  std::vector<std::unique_ptr<Program>> programs_;
};

TEST_F(ShaderTest, TexCoordPrecisionFollowsTheThreshold) {
  struct Case {
    int threshold_min;
    gfx::Size size;
    TexCoordPrecision precision;
  };
  // The limit expected is the larger of `threshold_min` and the 1024 that ends up in the cache,
  // held against the longer side, and a size equal to it stays medium. With threshold 0, 1024 is
  // medium and 1025 is high, whether as width or height; with threshold 2048, 2048 is medium and
  // 2049 is high.
  const Case cases[] = {
      {0, gfx::Size(1025, 1), kTexCoordPrecisionHigh},
      {1000, gfx::Size(1, 1025), kTexCoordPrecisionHigh},
      {0, gfx::Size(1024, 1024), kTexCoordPrecisionMedium},
      {2048, gfx::Size(2048, 1500), kTexCoordPrecisionMedium},
      {2048, gfx::Size(2049, 1), kTexCoordPrecisionHigh},
  };
  // Shared by all the cases, so that the first call fills it and the later ones reuse it.
  int cache = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(TexCoordPrecisionRequired(&provider_->test_gl(), &cache, c.threshold_min, c.size),
              c.precision)
        << c.size.ToString();
    // The point overload must agree with the size overload when its coordinates equal the width
    // and height.
    EXPECT_EQ(TexCoordPrecisionRequired(&provider_->test_gl(), &cache, c.threshold_min,
                                        gfx::Point(c.size.width(), c.size.height())),
              c.precision);
  }
  // The recording GL leaves the presets: 10 bits of precision.
  EXPECT_EQ(cache, 1024);
  // Five cases make ten calls, yet the precision is queried from GL once; the rest come from
  // `cache`.
  EXPECT_EQ(provider_->test_gl().CallsNamed("GetShaderPrecisionFormat").size(), 1u);
}

TEST_F(ShaderTest, UniformLocationsAreConsecutiveVertexFirst) {
  // This key turns on separate U and V textures and an alpha texture along with the other options,
  // so that the optional uniforms listed below are declared.
  const Program& yuv =
      Build(ProgramKey::YUVVideo(kTexCoordPrecisionMedium, kSamplerType2D, kYUVHasAlphaTexture,
                                 kUVTextureModeUAndV, true, true));
  ASSERT_TRUE(yuv.initialized());
  const VertexShader& v = yuv.vertex_shader();
  const FragmentShader& f = yuv.fragment_shader();
  // An entry's index is the location it must have. The five vertex uniforms take 0 to 4, and the
  // fragment shader goes on from the same counter, from alpha at 5 to the corner radius at 16. A
  // uniform added to either shader belongs here at its place in the binding order.
  const int expected[] = {v.ya_tex_scale_location(),
                          v.ya_tex_offset_location(),
                          v.uv_tex_scale_location(),
                          v.uv_tex_offset_location(),
                          v.matrix_location(),
                          f.alpha_location(),
                          f.y_texture_location(),
                          f.u_texture_location(),
                          f.v_texture_location(),
                          f.a_texture_location(),
                          f.ya_clamp_rect_location(),
                          f.uv_clamp_rect_location(),
                          f.resource_multiplier_location(),
                          f.resource_offset_location(),
                          f.tint_color_matrix_location(),
                          f.rounded_corner_rect_location(),
                          f.rounded_corner_radius_location()};
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) EXPECT_EQ(expected[i], i);
  // A uniform the program doesn't declare keeps -1, which GL ignores in glUniform calls. With U
  // and V in textures of their own, the combined UV texture is one of these.
  EXPECT_EQ(v.vertex_tex_transform_location(), -1);
  EXPECT_EQ(f.uv_texture_location(), -1);
  EXPECT_EQ(f.sampler_location(), -1);

  const auto binds = provider_->test_gl().CallsNamed("BindUniformLocationTALVENOR");
  // Equal counts show that no uniform outside the list was bound, which the locations alone would
  // not reveal.
  ASSERT_EQ(binds.size(), std::size(expected));
  for (size_t i = 0; i < binds.size(); ++i) {
    // The first recorded argument is the program and the second the location, so the calls must
    // also have been made in ascending order of location.
    EXPECT_EQ(binds[i].args[0], yuv.program());
    EXPECT_EQ(binds[i].args[1], i);
  }
}

TEST_F(ShaderTest, RenderPassLocationsFollowTheListedOrder) {
  const Program& pass =
      Build(ProgramKey::RenderPass(kTexCoordPrecisionHigh, kSamplerType2D, kBlendModeHue, kUseAA,
                                   kHasMask, true, true, false, false));
  const VertexShader& v = pass.vertex_shader();
  const FragmentShader& f = pass.fragment_shader();
  // Vertex uniforms again take 0 to 4. The fragment ones run from the backdrop at 5 to the sampler
  // at 15, with the sampler last, after the mask, colour and clamp uniforms.
  const int expected[] = {v.vertex_tex_transform_location(),
                          v.matrix_location(),
                          v.viewport_location(),
                          v.edge_location(),
                          v.quad_location(),
                          f.backdrop_location(),
                          f.original_backdrop_location(),
                          f.backdrop_rect_location(),
                          f.mask_sampler_location(),
                          f.mask_tex_coord_scale_location(),
                          f.mask_tex_coord_offset_location(),
                          f.color_matrix_location(),
                          f.color_offset_location(),
                          f.alpha_location(),
                          f.tex_clamp_rect_location(),
                          f.sampler_location()};
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) EXPECT_EQ(expected[i], i);
  // Opacity reaches this program through the fragment shader's alpha, at 13 above, and not through
  // the vertex shader.
  EXPECT_EQ(v.vertex_opacity_location(), -1);
}

TEST_F(ShaderTest, ATextureProgramWithAClampRectDrawsOneQuadPerCall) {
  // The two keys differ in one argument, the clamp rect, so the differences checked below come
  // from it.
  const Program& clamped = Build(ProgramKey::Texture(
      kTexCoordPrecisionMedium, kSamplerType2D, kPremultipliedAlpha, false, true, false, false));
  const Program& batched = Build(ProgramKey::Texture(
      kTexCoordPrecisionMedium, kSamplerType2D, kPremultipliedAlpha, false, false, false, false));
  EXPECT_FALSE(Contains(clamped.vertex_shader().GetShaderString(), "NUM_QUADS"));
  // One quad needs four opacities, one for each corner, so the array has a literal size.
  EXPECT_TRUE(Contains(clamped.vertex_shader().GetShaderString(), "uniform float opacity[4];"));
  EXPECT_TRUE(Contains(clamped.fragment_shader().GetShaderString(), "tex_clamp_rect"));
  const std::string vertex = batched.vertex_shader().GetShaderString();
  // Nine quads share a draw here: nine matrices, and 9 * 4 = 36 opacities.
  EXPECT_TRUE(Contains(vertex, "#define NUM_QUADS 9\n"));
  EXPECT_TRUE(Contains(vertex, "uniform mat4 matrix[NUM_QUADS];"));
  EXPECT_TRUE(Contains(vertex, "uniform float opacity[NUM_QUADS * 4];"));
}

TEST_F(ShaderTest, ATextureProgramOfManyQuadsReadsEachQuadFromItsVertices) {
  ProgramKey key = ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D,
                                       kPremultipliedAlpha, false, false, false, false);
  // The key is the batched one of the test above but for this flag, which moves the values of each
  // quad from uniform arrays into vertex attributes.
  key.set_has_vertex_quad(true);
  const Program& program = Build(key);
  const std::string vertex = program.vertex_shader().GetShaderString();
  // The texture transform is matched by name alone, so its type and precision are not checked
  // here.
  for (const char* attribute :
       {"attribute mat4 a_matrix;", "a_texTransform;", "attribute float a_opacity;"}) {
    EXPECT_TRUE(Contains(vertex, attribute)) << attribute;
  }
  // With each value in the vertex itself, no uniform array is left to index, so a_index goes as
  // well, and the three locations below stay at -1.
  EXPECT_FALSE(Contains(vertex, "uniform"));
  EXPECT_FALSE(Contains(vertex, "a_index"));
  EXPECT_EQ(program.vertex_shader().matrix_location(), -1);
  EXPECT_EQ(program.vertex_shader().vertex_tex_transform_location(), -1);
  EXPECT_EQ(program.vertex_shader().vertex_opacity_location(), -1);
}

TEST_F(ShaderTest, AnAAProgramWithoutPrecisionGetsMediumTexCoords) {
  // A solid colour key names no texture coordinate precision, but the antialiased shader still
  // needs the macro defined and falls back to mediump. Without antialiasing the macro must not
  // appear at all.
  const std::string aa =
      Build(ProgramKey::SolidColor(kUseAA, false, false)).fragment_shader().GetShaderString();
  EXPECT_TRUE(Contains(aa, "#define TexCoordPrecision mediump\n"));
  const std::string plain =
      Build(ProgramKey::SolidColor(kNoAA, false, false)).fragment_shader().GetShaderString();
  EXPECT_FALSE(Contains(plain, "TexCoordPrecision"));
}

TEST_F(ShaderTest, TheMaskReachesTheBlendOnlyWhenItAppliesToTheBackdrop) {
  // Builds a new program for each call, varying just whether the mask applies to the backdrop, and
  // returns a copy of the source.
  auto fragment = [&](bool mask_for_background) {
    return Build(ProgramKey::RenderPass(kTexCoordPrecisionMedium, kSamplerType2D, kBlendModeScreen,
                                        kNoAA, kHasMask, mask_for_background, false, false, false))
        .fragment_shader()
        .GetShaderString();
  };
  const std::string on_source = fragment(false);
  EXPECT_TRUE(Contains(on_source, "gl_FragColor = ApplyBlendMode(texColor);"));
  EXPECT_TRUE(Contains(on_source, "vec4 ApplyBlendMode(vec4 src) {"));
  const std::string on_backdrop = fragment(true);
  EXPECT_TRUE(Contains(on_backdrop, "gl_FragColor = ApplyBlendMode(texColor, maskColor.w);"));
  // The mask's w picks between the two backdrops: 0 gives the original, 1 gives `backdrop`, and
  // 0.25 gives three quarters of the original and one quarter of `backdrop`.
  EXPECT_TRUE(Contains(on_backdrop, "mix(original_backdrop, backdrop, mask)"));
}

TEST_F(ShaderTest, HeadersFollowTheSamplerAndPrecision) {
  const std::string external = Build(ProgramKey::VideoStream(kTexCoordPrecisionHigh, kSamplerTypeExternalOES, false))
                                   .fragment_shader()
                                   .GetShaderString();
  // rfind() from position 0 can match at the very start alone, so this is a prefix test: it pins
  // the order of the header lines as well as their text. The external sampler type is still read
  // with texture2D, as its OES extension defines.
  EXPECT_EQ(external.rfind("#define LutLookup texture2D\n"
                           "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                           "  #define TexCoordPrecision highp\n"
                           "#else\n"
                           "  #define TexCoordPrecision mediump\n"
                           "#endif\n"
                           "#extension GL_OES_EGL_image_external : enable\n"
                           "#extension GL_NV_EGL_stream_consumer_external : enable\n"
                           "#define SamplerType samplerExternalOES\n"
                           "#define TextureLookup texture2D\n",
                           0),
            0u);
  // The vertex shader must use the same precision macro for its texture matrix.
  EXPECT_TRUE(Contains(Build(ProgramKey::VideoStream(kTexCoordPrecisionHigh, kSamplerTypeExternalOES, false))
                           .vertex_shader()
                           .GetShaderString(),
                       "uniform TexCoordPrecision mat4 texMatrix;"));
}

}  // namespace
}  // namespace loom
