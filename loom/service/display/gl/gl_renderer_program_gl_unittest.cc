/*
 * Checks the GL renderer's shader programs on a real GL context, both that they build and that
 * they draw the right pixels. ReachableKeys lists program keys, which the sharded ProgramKeysTest
 * compiles and links without drawing. A drawing test typically calls the helpers of ProgramGLTest
 * in one order: PrepareTarget, MakeTexture, Build, UseWithQuad, its own uniforms, Draw and
 * ReadPixel. Expected colours are computed on the CPU, from a formula or from the same
 * gfx::ColorTransform that went into the key. A test that draws several cases calls TearDown
 * itself between them, while the programs stay alive until the fixture is destroyed.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/gl/gl_renderer_program.h"
#include "loom/service/display/gl/gl_renderer_program_cache.h"
#include "loom/service/display/gl/gl_renderer_program_key.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/frame/context/context_provider.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/color_transform.h"
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"
#include "testing/gl/shared_context_gles2_test.h"

namespace loom {
namespace {

using Pixel = std::array<int, 4>;

// A context provider over the test binary's real GL context; only the GL is used.
class EGLContextProvider : public ContextProvider {
 public:
  // The interface is borrowed, so whoever creates the provider must keep `gl` alive for as long as
  // the provider is used.
  explicit EGLContextProvider(gpu::gles2::GLES2Interface* gl) : gl_(gl) {}

  gpu::ContextResult BindToCurrentThread() override { return gpu::ContextResult::kSuccess; }
  void AddObserver(ContextLostObserver*) override {}
  void RemoveObserver(ContextLostObserver*) override {}
  base::Lock* GetLock() override { return nullptr; }
  ContextCacheController* CacheController() override { return nullptr; }
  gpu::ContextSupport* ContextSupport() override { return nullptr; }
  GrDirectContext* GrContext() override { return nullptr; }
  gpu::SharedImageInterface* SharedImageInterface() override { return nullptr; }
  const gpu::Capabilities& ContextCapabilities() const override { return capabilities_; }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override { return feature_info_; }
  gpu::gles2::GLES2Interface* ContextGL() override { return gl_; }

 private:
  // Private because the object is reference counted: it goes away when the last scoped_refptr lets
  // go, never by a direct delete.
  ~EGLContextProvider() override = default;

  gpu::gles2::GLES2Interface* const gl_;
  // Left default-constructed. They are members because the accessors above return references,
  // which need something that lives as long as the provider.
  gpu::Capabilities capabilities_;
  gpu::GpuFeatureInfo feature_info_;
};

std::unique_ptr<gfx::ColorTransform> MakeTransform(const gfx::ColorSpace& src,
                                                   const gfx::ColorSpace& dst) {
  // As the renderer makes them.
  gfx::ColorTransform::Options options;
  // PQ and HLG sources are mapped down only when the destination is not HDR; an HDR destination
  // keeps their range.
  options.tone_map_pq_and_hlg_to_dst = !dst.IsHDR();
  return gfx::ColorTransform::NewColorTransform(src, dst, options);
}

// Gives the byte an 8-bit target should hold for `value`. Clamping comes first, so 1.2 gives 255
// rather than 306; halves round away from zero, so 0.5 is 127.5 and becomes 128.
int ToByte(float value) {
  return static_cast<int>(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
}

// Every key the drawing code can build: for the texture-sampling types each sampler type that a
// resource's texture target maps to, and every colour conversion shape (none or one of
// `transforms`) with and without the output colour matrix, and for the quads that blend by
// advanced equations the GLSL ES 3.00 programs that declare them. Solid colours convert on the
// CPU and never take the output matrix. Rectangle textures do not exist in OpenGL ES, so the 2DRect
// sampler, whose shaders need a desktop extension, is left out.
std::vector<ProgramKey> ReachableKeys(const std::vector<const gfx::ColorTransform*>& transforms) {
  const TexCoordPrecision precisions[] = {kTexCoordPrecisionMedium, kTexCoordPrecisionHigh};
  const SamplerType samplers[] = {kSamplerType2D, kSamplerTypeExternalOES};
  const bool flags[] = {false, true};
  // Holds the shapes before colour conversion. The loops further down cross them with the
  // transforms, so a shape added here is multiplied, while one added straight to `keys` is built
  // once.
  std::vector<ProgramKey> base;
  base.push_back(ProgramKey::DebugBorder());
  for (TexCoordPrecision precision : precisions) {
    for (SamplerType sampler : samplers) {
      // Video streams vary by rounded corners but not by tint, since their factory takes no tint.
      for (bool rounded : flags)
        base.push_back(ProgramKey::VideoStream(precision, sampler, rounded));
      for (bool tint : flags) {
        for (bool rounded : flags) {
          for (PremultipliedAlphaMode premultiplied :
               {kPremultipliedAlpha, kNonPremultipliedAlpha}) {
            // With AA a tile is never opaque nor clamped.
            base.push_back(ProgramKey::Tile(precision, sampler, kUseAA, premultiplied, false, false,
                                            tint, rounded));
            // A tile's opacity and a texture's background colour.
            for (bool opaque_or_background : flags) {
              for (bool clamp : flags) {
                base.push_back(ProgramKey::Tile(precision, sampler, kNoAA, premultiplied,
                                                opaque_or_background, clamp, tint, rounded));
                base.push_back(ProgramKey::Texture(precision, sampler, premultiplied,
                                                   opaque_or_background, clamp, tint, rounded));
              }
            }
          }
          for (YUVAlphaTextureMode alpha : {kYUVNoAlphaTexture, kYUVHasAlphaTexture}) {
            for (UVTextureMode uv : {kUVTextureModeUV, kUVTextureModeUAndV})
              base.push_back(ProgramKey::YUVVideo(precision, sampler, alpha, uv, tint, rounded));
          }
        }
      }
    }
    // A render pass samples its own 2D texture; the sampler type is the mask's.
    struct MaskShape {
      SamplerType sampler;
      MaskMode mask;
      bool for_background;
    };
    // Five shapes in all: one without a mask, then two samplers times two values of
    // `for_background`. That flag says nothing without a mask, so the unmasked shape is listed
    // once.
    std::vector<MaskShape> masks = {{kSamplerType2D, kNoMask, false}};
    for (SamplerType sampler : samplers) {
      for (bool for_background : flags) masks.push_back({sampler, kHasMask, for_background});
    }
    for (const MaskShape& mask : masks) {
      // Walks the enum as integers, which relies on the blend modes being contiguous from
      // kBlendModeNone to kLastBlendMode.
      for (int blend = kBlendModeNone; blend <= kLastBlendMode; ++blend) {
        for (AAMode aa : {kNoAA, kUseAA}) {
          for (bool color_matrix : flags) {
            for (bool tint : flags) {
              for (bool rounded : flags) {
                base.push_back(ProgramKey::RenderPass(
                    precision, mask.sampler, static_cast<BlendMode>(blend), aa, mask.mask,
                    mask.for_background, color_matrix, tint, rounded));
                // A pass read one texel a pixel, never anti-aliased, goes unclamped, and at
                // full opacity without its multiply; the clamp's two lines and the multiply
                // are all that differ, so the shapes without a mask or a blend in the shader
                // stand for the rest.
                if (aa == kUseAA || mask.mask == kHasMask || blend != kBlendModeNone) continue;
                // The two copies build on each other: the first drops the clamp that RenderPass()
                // sets, and the second copies that one and adds full opacity. The result is
                // clamped, unclamped, and unclamped at full opacity. Full opacity with the clamp
                // is not listed.
                base.push_back(base.back());
                base.back().set_has_tex_clamp_rect(false);
                base.push_back(base.back());
                base.back().set_at_full_opacity(true);
              }
            }
          }
        }
      }
    }
  }
  // Tiles and textures blended by an advanced equation; an opaque tile is not blended.
  const size_t unblended = base.size();
  // The bound is the size taken before the loop, so the keys appended here are not visited again.
  // The key is copied out of the vector because push_back may reallocate and would leave a
  // reference dangling.
  for (size_t i = 0; i < unblended; ++i) {
    ProgramKey key = base[i];
    if (key.type() == kProgramTypeTexture ||
        (key.type() == kProgramTypeTile && !key.is_opaque())) {
      key.set_has_advanced_blend_equation(true);
      base.push_back(key);
    }
  }
  std::vector<ProgramKey> keys;
  // With a null and a real transform, each shape yields four keys: two conversions times with and
  // without the output matrix. The order is the same on every call, which lets the test shards
  // divide the list by index.
  for (const ProgramKey& key : base) {
    for (const gfx::ColorTransform* transform : transforms) {
      for (bool output_matrix : flags) {
        ProgramKey full = key;
        // A null or identity transform sets the key to no conversion. The key refers to the
        // transform afterwards, so the transforms must outlive the returned keys.
        full.SetColorTransform(transform);
        full.set_has_output_color_matrix(output_matrix);
        keys.push_back(full);
      }
    }
  }
  // Texture quads sharing a draw bring their quads' data with their vertices. Only the vertex
  // shader differs, which colour conversion, precision and tint do not reach.
  for (ProgramKey key : base) {
    // Keeps one value for each property that the vertex shader does not depend on: medium
    // precision and tint on. Clamped textures are left out as well. Sampler, alpha mode,
    // background, rounded corner and advanced blending still vary.
    if (key.type() != kProgramTypeTexture || key.has_tex_clamp_rect() ||
        key.precision() != kTexCoordPrecisionMedium || !key.has_tint_color_matrix()) {
      continue;
    }
    key.set_has_vertex_quad(true);
    keys.push_back(key);
  }
  // Solid colours are handled after the crossing loop on purpose: added to `base` earlier, they
  // would have been given conversions and output matrices they never use.
  for (AAMode aa : {kNoAA, kUseAA}) {
    for (bool tint : flags) {
      for (bool rounded : flags) {
        for (bool advanced_blend : flags) {
          ProgramKey key = ProgramKey::SolidColor(aa, tint, rounded);
          key.set_has_advanced_blend_equation(advanced_blend);
          keys.push_back(key);
        }
        // Added to `base` only for the shader blending loop below, which sets a blend mode on it.
        // The plain key is already in `keys`.
        base.push_back(ProgramKey::SolidColor(aa, tint, rounded));
      }
    }
  }
  for (bool tint : flags) keys.push_back(ProgramKey::SolidColorBatch(tint));
  // Solid colours, tiles and textures that blend in their shaders, where the context has no
  // advanced equations. The blend code shares nothing with the colour conversion nor with the
  // other modes: every shape is built with the mode of the most code, without conversion, and
  // every mode on the first shape of each kind.
  std::vector<std::pair<ProgramType, AAMode>> kinds_seen;
  // Advanced equations and blending in the shader are alternatives, so keys that already have the
  // former are skipped, as are opaque tiles, which do not blend.
  for (ProgramKey key : base) {
    if (key.has_advanced_blend_equation()) continue;
    if (key.type() != kProgramTypeSolidColor && key.type() != kProgramTypeTexture &&
        (key.type() != kProgramTypeTile || key.is_opaque())) {
      continue;
    }
    key.set_shader_blend_mode(kBlendModeHue);
    keys.push_back(key);
    // Anti-aliasing is part of the kind, so tiles and solid colours go through all the modes
    // twice, once with it and once without. Textures do so once, as their factory never sets the
    // field.
    const std::pair<ProgramType, AAMode> kind(key.type(), key.aa_mode());
    if (std::find(kinds_seen.begin(), kinds_seen.end(), kind) != kinds_seen.end()) continue;
    kinds_seen.push_back(kind);
    for (int blend = kBlendModeOverlay; blend <= kLastBlendMode; ++blend) {
      key.set_shader_blend_mode(static_cast<BlendMode>(blend));
      // Hue was pushed for this shape just above, so it is skipped here to avoid building the same
      // program twice.
      if (blend != kBlendModeHue) keys.push_back(key);
    }
  }
  return keys;
}

// Fixture for programs built on the shared GL context. It owns what a test makes: textures and the
// vertex buffer go in TearDown, programs in the destructor. The split lets a test call TearDown
// between cases without invalidating references that Build returned.
class ProgramGLTest : public SharedContextGLES2Test {
 protected:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 8;

  void SetUp() override {
    SharedContextGLES2Test::SetUp();
    // Without a GL context `gl_` is null and no provider is made; TearDown and the destructor
    // check for the same condition.
    if (gl_) provider_ = base::MakeRefCounted<EGLContextProvider>(gl_.get());
  }

  void TearDown() override {
    if (!gl_) return;
    // The context outlives the test, so the state the helpers changed is put back: the current
    // program, the three vertex attributes, the buffer binding, the active unit and the unpack
    // alignment. Otherwise it would leak into the next case or test.
    gl_->UseProgram(0);
    for (GLuint index = 0; index < 3; ++index) gl_->DisableVertexAttribArray(index);
    gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->DeleteBuffers(1, &geometry_);
    gl_->DeleteTextures(textures_.size(), textures_.data());
    // MakeTexture leaves its own unit active, for example unit 2 after the V plane of the YUV
    // test.
    gl_->ActiveTexture(GL_TEXTURE0);
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    SharedContextGLES2Test::TearDown();
  }

  // Whether `program` linked; prints the log when it did not.
  bool Linked(const Program& program) {
    GLint linked = GL_FALSE;
    gl_->GetProgramiv(program.program(), GL_LINK_STATUS, &linked);
    if (!linked) {
      // Zero-filled and passed with its full size, so the text is terminated; a log beyond 2047
      // characters is cut.
      char log[2048] = {};
      gl_->GetProgramInfoLog(program.program(), sizeof(log), nullptr, log);
      ADD_FAILURE() << log;
    }
    return linked == GL_TRUE;
  }

  // A `width` x `height` target, cleared to transparent, with a quad over all of it whose
  // texture coordinates run from 0 to 1 and whose vertex indices are 0 to 3.
  void PrepareTarget(int width = kWidth, int height = kHeight) {
    GLuint texture = 0;
    framebuffer_ = MakeTextureFramebuffer(gl_.get(), width, height, &texture);
    // Recorded so that TearDown deletes the target's texture together with the sampled ones.
    textures_.push_back(texture);
    gl_->ClearColor(0, 0, 0, 0);
    gl_->Clear(GL_COLOR_BUFFER_BIT);
    // x, y, u, v, index; the matrix uniform doubles the unit quad to fill the target.
    const float vertices[] = {-0.5f, -0.5f, 0, 0, 0, 0.5f,  -0.5f, 1, 0, 1,
                              0.5f,  0.5f,  1, 1, 2, -0.5f, 0.5f,  0, 1, 3};
    // One buffer name is kept at a time, so a second call needs a TearDown in between, or the
    // first buffer is no longer reachable for deletion.
    gl_->GenBuffers(1, &geometry_);
    gl_->BindBuffer(GL_ARRAY_BUFFER, geometry_);
    gl_->BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    // Five floats make 20 bytes a vertex: position at byte 0, texture coordinates at byte 8, index
    // at byte 16. Attribute locations 0, 1 and 2 are fixed here, so the programs have to bind
    // their inputs to the same numbers.
    const GLsizei stride = 5 * sizeof(float);
    gl_->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl_->VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(2 * sizeof(float)));
    gl_->VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(4 * sizeof(float)));
    for (GLuint index = 0; index < 3; ++index) gl_->EnableVertexAttribArray(index);
  }

  // A texture on `unit` holding `texels` (4 bytes each for RGBA, 1 for RED).
  void MakeTexture(int unit, GLenum format, int width, const std::vector<uint8_t>& texels) {
    // The texture is `width` texels wide and one high, so `texels` must hold at least `width`
    // times the bytes of a texel. The unit stays active on return.
    GLuint texture = 0;
    gl_->GenTextures(1, &texture);
    textures_.push_back(texture);
    gl_->ActiveTexture(GL_TEXTURE0 + unit);
    gl_->BindTexture(GL_TEXTURE_2D, texture);
    // The bytes are tightly packed, whereas GL by default expects rows to start at multiples of
    // four.
    gl_->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL_RED is paired with the sized format GL_R8, giving a plane with a single channel; other
    // formats are stored as RGBA.
    const GLint internal_format = format == GL_RED ? GL_R8 : GL_RGBA;
    gl_->TexImage2D(GL_TEXTURE_2D, 0, internal_format, width, 1, 0, format, GL_UNSIGNED_BYTE,
                    texels.data());
    // The default minifying filter needs mipmaps, and without them the texture would be incomplete
    // and not sample its texels. Nearest filtering also keeps neighbouring texels from mixing, so
    // a pixel can be compared with one exact input.
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // Makes `program` current with the quad's matrix and, when the program has them, a unit
  // texture transform and the given opacity.
  void UseWithQuad(const Program& program, float opacity = 1.f) {
    ASSERT_TRUE(program.initialized());
    gl_->UseProgram(program.program());
    const VertexShader& v = program.vertex_shader();
    // Scales x and y by two, taking the corners from plus or minus 0.5 to plus or minus 1, the
    // edges of clip space.
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gl_->UniformMatrix4fv(v.matrix_location(), 1, GL_FALSE, matrix);
    // A location of -1 means that the linked program has no such uniform. Offset 0 and scale 1
    // leave the texture coordinates as they are.
    if (v.vertex_tex_transform_location() != -1)
      gl_->Uniform4f(v.vertex_tex_transform_location(), 0, 0, 1, 1);
    if (v.vertex_opacity_location() != -1) {
      // One opacity for each of the four vertices, all equal so that it is constant over the quad.
      const float opacities[4] = {opacity, opacity, opacity, opacity};
      gl_->Uniform1fv(v.vertex_opacity_location(), 4, opacities);
    }
    if (v.quad_location() != -1) {
      // The same corners in the same order as the vertex buffer, so that vertex index 2 stands for
      // (0.5, 0.5) in both.
      const float quad[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
      gl_->Uniform2fv(v.quad_location(), 4, quad);
    }
  }

  // The fan makes triangles 0-1-2 and 0-2-3, which together cover the quad; this depends on the
  // vertices going around its edge.
  void Draw() { gl_->DrawArrays(GL_TRIANGLE_FAN, 0, 4); }

  // Coordinates count from the lower left of the bound framebuffer. The bytes are widened to int
  // so that comparisons can subtract without wrapping.
  Pixel ReadPixel(int x, int y) {
    std::array<uint8_t, 4> bytes{};
    gl_->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  // Programs are held by pointer, so the returned reference stays valid when later calls grow the
  // vector. Initialize may fail without a word here; UseWithQuad asserts that it did not.
  const Program& Build(const ProgramKey& key) {
    programs_.push_back(std::make_unique<Program>());
    programs_.back()->Initialize(provider_.get(), key);
    return *programs_.back();
  }

  void ExpectNear(const Pixel& actual, const std::array<float, 4>& expected) {
    // A difference of one step is allowed for the shader's precision and for how the GL rounds to
    // 8 bits. Expected values outside 0 to 1 are clamped by ToByte, as the target clamps what is
    // written.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], ToByte(expected[c]), 1) << "channel " << c;
  }

  ~ProgramGLTest() override {
    if (gl_) {
      // Runs before the base class is destroyed, while `gl_` can still be used to delete the
      // programs.
      for (auto& program : programs_) program->Cleanup(gl_.get());
    }
  }

  base::scoped_refptr<EGLContextProvider> provider_;
  std::vector<std::unique_ptr<Program>> programs_;
  // Every texture made, the targets' included.
  std::vector<GLuint> textures_;
  GLuint geometry_ = 0;
};

// Building every program takes minutes on a software rasteriser: the keys are split into
// shards that CTest runs side by side.
constexpr int kProgramKeyShards = 4;

// The parameter is the shard number, which is also the index of the first key that the shard
// builds.
class ProgramKeysTest : public ProgramGLTest, public testing::WithParamInterface<int> {};

TEST_P(ProgramKeysTest, EveryReachableKeyCompilesAndLinks) {
  // One transform with every kind of step: a YUV matrix, PQ, primaries and tone mapping.
  const auto hdr_video = MakeTransform(
      gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT2020, gfx::ColorSpace::TransferID::kPQ,
                      gfx::ColorSpace::MatrixID::kBT2020_NCL, gfx::ColorSpace::RangeID::kLimited),
      gfx::ColorSpace::CreateSRGB());
  // The keys refer to `hdr_video`, which therefore has to stay alive through the loop.
  const std::vector<ProgramKey> keys = ReachableKeys({nullptr, hdr_video.get()});
  const auto start = std::chrono::steady_clock::now();
  size_t failures = 0;
  size_t built = 0;
  // Shard 1 builds keys 1, 5, 9 and so on. Each key falls in exactly one shard, and stepping
  // through the list instead of cutting it into blocks spreads the costly kinds over the shards.
  for (size_t i = GetParam(); i < keys.size(); i += kProgramKeyShards) {
    const ProgramKey& key = keys[i];
    ++built;
    Program program;
    program.Initialize(provider_.get(), key);
    if (!program.initialized() || !Linked(program)) {
      ADD_FAILURE() << "key of type " << key.type() << ", hash " << ProgramKeyHash()(key);
      // Ends the shard at the eleventh failure, as one broken piece of shader code tends to fail
      // many keys with the same log.
      if (++failures > 10) break;
    }
    program.Cleanup(gl_.get());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The maximum guards the division when a shard has no keys.
  std::cout << built << " of " << keys.size() << " programs compiled and linked in " << seconds
            << " s (" << seconds * 1000 / std::max<size_t>(built, 1) << " ms each)\n";
  RecordProperty("programs", static_cast<int>(built));
}
// Range leaves out its end, so the shards are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Shards, ProgramKeysTest, testing::Range(0, kProgramKeyShards));

TEST_F(ProgramGLTest, EveryTransformShapeCompiles) {
  using gfx::ColorSpace;
  // The seven spaces are paired in both directions, which makes 49 programs. They differ in
  // primaries, transfer function, matrix and range so that differing conversion code is generated.
  // Nothing is drawn; the pixel values are tested further down.
  const ColorSpace spaces[] = {
      ColorSpace::CreateSRGB(),
      ColorSpace::CreateREC709(),
      ColorSpace::CreateHDR10(),
      ColorSpace::CreateHLG(),
      ColorSpace::CreateSCRGBLinear().GetWithSDRWhiteLevel(250.f),
      ColorSpace(ColorSpace::PrimaryID::kSMPTEST432_1, ColorSpace::TransferID::kGamma22),
      ColorSpace(ColorSpace::PrimaryID::kBT470M, ColorSpace::TransferID::kSMPTE240M,
                 ColorSpace::MatrixID::kYCOCG, ColorSpace::RangeID::kFull),
  };
  for (const ColorSpace& src : spaces) {
    for (const ColorSpace& dst : spaces) {
      const auto transform = MakeTransform(src, dst);
      ProgramKey key = ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D,
                                           kPremultipliedAlpha, false, false, false, false);
      // If a pair needs no conversion, the key falls back to the plain texture program, which has
      // to link too.
      key.SetColorTransform(transform.get());
      Program program;
      program.Initialize(provider_.get(), key);
      EXPECT_TRUE(program.initialized() && Linked(program))
          << src.ToString() << " -> " << dst.ToString();
      program.Cleanup(gl_.get());
    }
  }
}

TEST_F(ProgramGLTest, SolidColorFillsTheQuad) {
  PrepareTarget();
  const Program& program = Build(ProgramKey::SolidColor(kNoAA, false, false));
  UseWithQuad(program);
  gl_->Uniform4f(program.fragment_shader().color_location(), 0.2f, 0.4f, 0.6f, 0.8f);
  Draw();
  // Opposite corners are read to show that the quad reaches the whole target. Blending is not
  // turned on, so the colour arrives as it was set: 51, 102, 153 and 204.
  ExpectNear(ReadPixel(0, 0), {0.2f, 0.4f, 0.6f, 0.8f});
  ExpectNear(ReadPixel(kWidth - 1, kHeight - 1), {0.2f, 0.4f, 0.6f, 0.8f});
}

TEST_F(ProgramGLTest, RoundedCornerCutsOnlyItsCorner) {
  PrepareTarget();
  const Program& program = Build(ProgramKey::SolidColor(kNoAA, false, true));
  UseWithQuad(program);
  const FragmentShader& f = program.fragment_shader();
  gl_->Uniform4f(f.color_location(), 1, 1, 1, 1);
  gl_->Uniform4f(f.rounded_corner_rect_location(), 0, 0, kWidth, kHeight);
  // One radius for each corner; only the first is rounded, and the checks place it at pixel (0,
  // 0).
  gl_->Uniform4f(f.rounded_corner_radius_location(), 4, 0, 0, 0);
  Draw();
  // (0.5, 0.5) is 4.95 from the corner's centre (4, 4): past the radius and its fade.
  EXPECT_EQ(ReadPixel(0, 0), (Pixel{0, 0, 0, 0}));
  // The centre of this pixel, (3.5, 3.5), is about 0.71 from (4, 4), well inside the radius. The
  // two pixels after it lie in corners of radius 0 and must stay whole.
  EXPECT_EQ(ReadPixel(3, 3), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(ReadPixel(kWidth - 1, 0), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(ReadPixel(kWidth - 1, kHeight - 1), (Pixel{255, 255, 255, 255}));
}

TEST_F(ProgramGLTest, TextureUnpremultipliedOverBackgroundWithOpacity) {
  PrepareTarget();
  // The colour is not premultiplied: its red of 255 is larger than its alpha of 128, so the shader
  // has to multiply.
  MakeTexture(0, GL_RGBA, 1, {255, 128, 0, 128});
  const Program& program = Build(ProgramKey::Texture(
      kTexCoordPrecisionMedium, kSamplerType2D, kNonPremultipliedAlpha, true, false, false, false));
  UseWithQuad(program, 0.5f);
  const FragmentShader& f = program.fragment_shader();
  gl_->Uniform1i(f.sampler_location(), 0);
  gl_->Uniform4f(f.background_color_location(), 0, 0, 0.5f, 0.5f);
  Draw();
  const float a = 128 / 255.f;
  // The order matters: premultiply, put the background beneath, then apply the opacity to the sum.
  // Red is 0.502 * 0.5 = 0.251, or 64; blue comes from the background alone, 0.5 * 0.498 * 0.5 =
  // 0.125, or 32; alpha is (0.502 + 0.249) * 0.5 = 0.375, or 96.
  std::array<float, 4> expected = {1.f * a, 128 / 255.f * a, 0.f, a};
  const float background[4] = {0, 0, 0.5f, 0.5f};
  for (int c = 0; c < 4; ++c) expected[c] = (expected[c] + background[c] * (1 - a)) * 0.5f;
  ExpectNear(ReadPixel(2, 5), expected);
}

// Separable blend modes against their formulas, with a half-transparent source.
TEST_F(ProgramGLTest, RenderPassBlendsWithTheBackdrop) {
  // A mode with its formula for one channel, where `s` and `d` are premultiplied by the alphas
  // `sa` and `da`.
  struct Case {
    BlendMode mode;
    float (*color)(float s, float sa, float d, float da);
  };
  const Case cases[] = {
      {kBlendModeMultiply,
       [](float s, float sa, float d, float da) { return (1 - sa) * d + (1 - da) * s + s * d; }},
      {kBlendModeScreen, [](float s, float, float d, float) { return s + (1 - s) * d; }},
      {kBlendModeDifference,
       [](float s, float sa, float d, float da) { return s + d - 2 * std::min(s * da, d * sa); }},
      {kBlendModeDarken, [](float s, float sa, float d,
                            float da) { return std::min((1 - sa) * d + s, (1 - da) * s + d); }},
      {kBlendModeHardLight,
       [](float s, float sa, float d, float da) {
         // The inputs reach both branches. For red, 2 * 100 exceeds 128, giving 128 - 2 * (128 -
         // 100) = 72; for green, 2 * 20 does not, giving about 20 plus the 64 of backdrop that
         // shows through, or 84.
         const float v = 2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
         return v + s * (1 - da) + d * (1 - sa);
       }},
  };
  // These must match the bytes uploaded in the loop. The colours are premultiplied, so no source
  // channel exceeds its alpha of 128.
  const std::array<float, 4> src = {100 / 255.f, 20 / 255.f, 0.f, 128 / 255.f};
  const std::array<float, 4> dst = {0.f, 128 / 255.f, 1.f, 1.f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PrepareTarget();
    MakeTexture(0, GL_RGBA, 1, {100, 20, 0, 128});
    // The backdrop is a single texel, so its colour is the same for every pixel of the target. It
    // comes from a texture because the shader does the blending itself, and GL blending stays off.
    MakeTexture(1, GL_RGBA, 1, {0, 128, 255, 255});
    const Program& program =
        Build(ProgramKey::RenderPass(kTexCoordPrecisionMedium, kSamplerType2D, c.mode, kNoAA,
                                     kNoMask, false, false, false, false));
    UseWithQuad(program);
    const FragmentShader& f = program.fragment_shader();
    gl_->Uniform1i(f.sampler_location(), 0);
    gl_->Uniform1i(f.backdrop_location(), 1);
    gl_->Uniform4f(f.backdrop_rect_location(), 0, 0, 1.f / kWidth, 1.f / kHeight);
    gl_->Uniform1f(f.alpha_location(), 1.f);
    Draw();
    std::array<float, 4> expected;
    for (int i = 0; i < 3; ++i) expected[i] = c.color(src[i], src[3], dst[i], dst[3]);
    // Alpha is plain source-over whatever the mode; with an opaque backdrop it comes to 1.
    expected[3] = src[3] + (1 - src[3]) * dst[3];
    ExpectNear(ReadPixel(4, 4), expected);
    // Frees this case's textures and buffer before PrepareTarget makes new ones. The list is
    // cleared as well, since its names are deleted and GL may hand the same ones out again.
    TearDown();
    textures_.clear();
  }
}

// The shader's conversion against the CPU's, through a texture program, on a table of colours.
TEST_F(ProgramGLTest, ColorTransformsMatchTheirCPUForm) {
  using gfx::ColorSpace;
  struct Case {
    const char* name;
    ColorSpace src;
    ColorSpace dst;
  };
  // The names only label failures. The cases take in YUV input and output, a change of primaries,
  // linear light, and PQ and HLG sources with and without an SDR destination.
  const Case cases[] = {
      {"VideoToSRGB", ColorSpace::CreateREC709(), ColorSpace::CreateSRGB()},
      {"SRGBToLinear", ColorSpace::CreateSRGB(), ColorSpace::CreateSRGBLinear()},
      {"SRGBToDisplayP3", ColorSpace::CreateSRGB(),
       ColorSpace(ColorSpace::PrimaryID::kSMPTEST432_1, ColorSpace::TransferID::kSRGB)},
      {"SRGBToVideo", ColorSpace::CreateSRGB(), ColorSpace::CreateREC709()},
      {"HDR10VideoToneMapped",
       ColorSpace(ColorSpace::PrimaryID::kBT2020, ColorSpace::TransferID::kPQ,
                  ColorSpace::MatrixID::kBT2020_NCL, ColorSpace::RangeID::kLimited),
       ColorSpace::CreateSRGB()},
      {"HLGToneMapped", ColorSpace::CreateHLG(), ColorSpace::CreateSRGB()},
      {"HLGToExtendedSRGB", ColorSpace::CreateHLG(), ColorSpace::CreateExtendedSRGB()},
      {"BT2020LinearToSRGB",
       ColorSpace(ColorSpace::PrimaryID::kBT2020, ColorSpace::TransferID::kLinear),
       ColorSpace::CreateSRGB()},
  };
  // The triples are raw channel values, read as RGB or as YUV depending on the source space. That
  // is why (16, 128, 128) and (235, 128, 128), black and white in limited-range YUV, are among
  // them.
  const std::vector<std::array<uint8_t, 3>> colors = {
      {0, 0, 0},      {255, 255, 255}, {16, 128, 128},  {235, 128, 128},
      {200, 50, 100}, {30, 220, 90},   {128, 128, 128}, {90, 60, 240}};
  const int count = static_cast<int>(colors.size());
  std::vector<uint8_t> texels;
  // Alpha is full, so premultiplication cannot alter the colours.
  for (const auto& color : colors) texels.insert(texels.end(), {color[0], color[1], color[2], 255});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto transform = MakeTransform(c.src, c.dst);
    // With an identity the key would drop the conversion and the case would test nothing but a
    // plain copy.
    ASSERT_FALSE(transform->IsIdentity());
    // The target has one pixel for each colour. The centre of pixel i has the coordinate (i + 0.5)
    // / 8, the middle of texel i, so one draw checks the whole table.
    PrepareTarget(count, 1);
    MakeTexture(0, GL_RGBA, count, texels);
    ProgramKey key = ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D,
                                         kPremultipliedAlpha, false, false, false, false);
    key.SetColorTransform(transform.get());
    const Program& program = Build(key);
    UseWithQuad(program);
    gl_->Uniform1i(program.fragment_shader().sampler_location(), 0);
    Draw();
    for (int i = 0; i < count; ++i) {
      gfx::ColorTransform::TriStim color(colors[i][0] / 255.f, colors[i][1] / 255.f,
                                         colors[i][2] / 255.f);
      // Converts in place, using the same transform object that the shader's code came from, so
      // the two forms should agree up to rounding.
      transform->Transform(&color, 1);
      SCOPED_TRACE(i);
      ExpectNear(ReadPixel(i, 0), {color.x(), color.y(), color.z(), 1.f});
    }
    TearDown();
    textures_.clear();
  }
}

TEST_F(ProgramGLTest, YUVPlanesConvertToRGB) {
  PrepareTarget();
  // Limited-range BT.709 for a saturated orange.
  const uint8_t y = 150, u = 60, v = 190;
  // Each plane is a one-texel texture on its own unit, in the order that the sampler uniforms
  // below expect.
  MakeTexture(0, GL_RED, 1, {y});
  MakeTexture(1, GL_RED, 1, {u});
  MakeTexture(2, GL_RED, 1, {v});
  const auto transform =
      MakeTransform(gfx::ColorSpace::CreateREC709(), gfx::ColorSpace::CreateSRGB());
  ProgramKey key = ProgramKey::YUVVideo(kTexCoordPrecisionMedium, kSamplerType2D,
                                        kYUVNoAlphaTexture, kUVTextureModeUAndV, false, false);
  key.SetColorTransform(transform.get());
  const Program& program = Build(key);
  UseWithQuad(program);
  const VertexShader& vs = program.vertex_shader();
  const FragmentShader& f = program.fragment_shader();
  // Scale 1 and offset 0 let both the luma and the chroma planes use the quad's coordinates
  // unchanged.
  gl_->Uniform2f(vs.ya_tex_scale_location(), 1, 1);
  gl_->Uniform2f(vs.ya_tex_offset_location(), 0, 0);
  gl_->Uniform2f(vs.uv_tex_scale_location(), 1, 1);
  gl_->Uniform2f(vs.uv_tex_offset_location(), 0, 0);
  gl_->Uniform1i(f.y_texture_location(), 0);
  gl_->Uniform1i(f.u_texture_location(), 1);
  gl_->Uniform1i(f.v_texture_location(), 2);
  gl_->Uniform4f(f.ya_clamp_rect_location(), 0, 0, 1, 1);
  gl_->Uniform4f(f.uv_clamp_rect_location(), 0, 0, 1, 1);
  // A multiplier of 1 and an offset of 0 pass the 8-bit samples to the conversion as they were
  // read.
  gl_->Uniform1f(f.resource_multiplier_location(), 1.f);
  gl_->Uniform1f(f.resource_offset_location(), 0.f);
  gl_->Uniform1f(f.alpha_location(), 1.f);
  Draw();
  gfx::ColorTransform::TriStim color(y / 255.f, u / 255.f, v / 255.f);
  transform->Transform(&color, 1);
  // Guards the CPU result that the pixel is compared with. By the limited-range BT.709 matrix, red
  // is about 0.61 + 1.57 * 0.28 = 1.05 and blue about 0.61 - 1.86 * 0.30 = 0.05; with U and V
  // exchanged, blue would be the larger.
  EXPECT_GT(color.x(), color.z());
  ExpectNear(ReadPixel(3, 3), {color.x(), color.y(), color.z(), 1.f});
}

// Through the cache: the root pass's output colour matrix scales a debug border's colour.
TEST_F(ProgramGLTest, TheCacheAppliesTheOutputColorMatrixOnTheRootPass) {
  PrepareTarget();
  ProgramCache cache(provider_.get(), ProgramCache::ClientOfResource());
  ProgramCache::FrameState frame;
  frame.is_root_render_pass = true;
  frame.output_color_matrix = SkM44::Scale(0.5f, 0.25f, 1.f);
  frame.window_space_viewport = gfx::Rect(0, 0, kWidth, kHeight);
  const gfx::ColorSpace srgb = gfx::ColorSpace::CreateSRGB();
  // Source and destination are the same space, which leaves the output matrix as the only thing
  // that changes the colour. The call also makes the program current, so the uniforms can be set
  // directly afterwards.
  cache.SetUseProgram(ProgramKey::DebugBorder(), srgb, srgb, false, frame);
  const Program* program = cache.current_program();
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->initialized());
  const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gl_->UniformMatrix4fv(program->vertex_shader().matrix_location(), 1, GL_FALSE, matrix);
  gl_->Uniform4f(program->fragment_shader().color_location(), 1, 1, 1, 1);
  Draw();
  // White times the scales 0.5, 0.25 and 1 gives 128, 64 and 255, with alpha untouched.
  ExpectNear(ReadPixel(1, 1), {0.5f, 0.25f, 1.f, 1.f});
  // Has to come before the fixture's TearDown, while the cache and the context both still exist.
  cache.Cleanup();
}

}  // namespace
}  // namespace loom
