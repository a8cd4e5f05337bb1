#include "loom/service/display/gl/gl_renderer_program_cache.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/gfx/color_primaries.h"
#include "platform/gfx/color_transform.h"
#include "platform/gfx/test/color_reference.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {
namespace {

const gfx::ColorSpace kSRGB = gfx::ColorSpace::CreateSRGB();
constexpr gfx::ColorSpace kDisplayP3(gfx::ColorSpace::PrimaryID::kSMPTEST432_1,
                                     gfx::ColorSpace::TransferID::kSRGB);

// The standard primaries `id` as custom ones, their first entry nudged by `n` millionths: a new
// colour space for each `n`, as a client can send.
gfx::ColorSpace Nudged(gfx::ColorSpace::PrimaryID id, int n) {
  const gfx::ColorMatrix3 standard = *gfx::StandardPrimariesToXYZD50(id);
  gfx::ColorSpace::PrimaryMatrix matrix;
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(standard[i]);
  matrix[0] += 1e-6f * static_cast<float>(n);
  return gfx::ColorSpace::CreateCustom(matrix, gfx::ColorSpace::TransferID::kSRGB);
}

ProgramKey TextureKey() {
  return ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D, kPremultipliedAlpha, false,
                             false, false, false);
}

class ProgramCacheTest : public testing::Test {
 protected:
  TestGLES2Interface& gl() { return provider_->test_gl(); }
  size_t CallCount(const char* name) { return gl().CallsNamed(name).size(); }

  void Use(const ProgramKey& key, const gfx::ColorSpace& source = kSRGB,
           const gfx::ColorSpace& destination = kSRGB, bool adjust_white_level = false) {
    cache_.SetUseProgram(key, source, destination, adjust_white_level, frame_);
  }
  // A texture of `client`'s in `source`; none: the display's own.
  void UseFrom(std::optional<uint32_t> client, const gfx::ColorSpace& source) {
    const ResourceId resource =
        client ? ResourceId::FromUnsafeValue(*client * 100 + 1) : ResourceId();
    cache_.SetUseProgram(TextureKey(), source, kSRGB, false, frame_, 8, resource);
  }
  // The program of the texture key converting from `source`, if the cache holds both.
  const Program* ProgramConverting(const gfx::ColorSpace& source) {
    ProgramKey key = TextureKey();
    key.SetColorTransform(cache_.GetColorTransform(source, kSRGB, frame_.sdr_white_level));
    return cache_.GetProgramIfInitialized(key);
  }

  base::scoped_refptr<TestContextProvider> provider_ = base::MakeRefCounted<TestContextProvider>();
  // A resource's client is its id divided by 100.
  ProgramCache cache_{provider_.get(),
                      base::BindRepeating([](ResourceId id) { return id.GetUnsafeValue() / 100; })};
  ProgramCache::FrameState frame_;
};

TEST_F(ProgramCacheTest, BuildsEachProgramOnceAndSwitchesOnlyOnChange) {
  const ProgramKey a = ProgramKey::SolidColor(kNoAA, false, false);
  const ProgramKey b = ProgramKey::SolidColor(kNoAA, true, false);
  Use(a);
  Use(a);
  Use(b);
  Use(a);
  EXPECT_EQ(CallCount("CreateProgram"), 2u);
  EXPECT_EQ(CallCount("LinkProgram"), 2u);
  EXPECT_EQ(CallCount("UseProgram"), 3u);
  EXPECT_EQ(cache_.program_count(), 2u);
  ASSERT_NE(cache_.GetProgramIfInitialized(a), nullptr);
  EXPECT_TRUE(cache_.GetProgramIfInitialized(a)->initialized());
  EXPECT_EQ(cache_.current_program(), cache_.GetProgramIfInitialized(a));

  // After a reset the same program is made current again.
  cache_.ResetCurrentProgram();
  Use(a);
  EXPECT_EQ(CallCount("UseProgram"), 4u);
}

TEST_F(ProgramCacheTest, OnlyNonSolidColorProgramsOfTheRootPassGetTheOutputColorMatrix) {
  frame_.is_root_render_pass = true;
  frame_.output_color_matrix = SkM44::Scale(0.5f, 0.5f, 0.5f);
  const ProgramKey solid = ProgramKey::SolidColor(kNoAA, false, false);
  Use(solid);
  EXPECT_NE(cache_.GetProgramIfInitialized(solid), nullptr);
  EXPECT_EQ(CallCount("UniformMatrix4fv"), 0u);

  const ProgramKey border = ProgramKey::DebugBorder();
  Use(border);
  ProgramKey with_matrix = border;
  with_matrix.set_has_output_color_matrix(true);
  EXPECT_EQ(cache_.GetProgramIfInitialized(border), nullptr);
  const Program* program = cache_.GetProgramIfInitialized(with_matrix);
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(CallCount("UniformMatrix4fv"), 1u);
  EXPECT_EQ(gl().CallsNamed("UniformMatrix4fv")[0].args[0],
            program->fragment_shader().output_color_matrix_location());

  // A non-root pass draws without it.
  frame_.is_root_render_pass = false;
  Use(border);
  EXPECT_NE(cache_.GetProgramIfInitialized(border), nullptr);
}

TEST_F(ProgramCacheTest, EqualColorSpacesGiveAKeyWithoutConversion) {
  const ProgramKey key = ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D,
                                             kPremultipliedAlpha, false, false, false, false);
  Use(key, gfx::ColorSpace::CreateREC709(), gfx::ColorSpace::CreateREC709());
  EXPECT_NE(cache_.GetProgramIfInitialized(key), nullptr);

  Use(key, gfx::ColorSpace::CreateREC709(), kSRGB);
  ProgramKey converted = key;
  converted.SetColorTransform(
      cache_.GetColorTransform(gfx::ColorSpace::CreateREC709(), kSRGB, frame_.sdr_white_level));
  EXPECT_EQ(converted.color_conversion_mode(), kColorConversionModeShader);
  EXPECT_NE(cache_.GetProgramIfInitialized(converted), nullptr);
  EXPECT_EQ(cache_.program_count(), 2u);
}

TEST_F(ProgramCacheTest, AnotherWhiteLevelGivesAnotherTransform) {
  const gfx::ColorSpace hdr = gfx::ColorSpace::CreateHDR10();
  const gfx::ColorTransform* first = cache_.GetColorTransform(hdr, kSRGB, 203.f);
  EXPECT_EQ(cache_.GetColorTransform(hdr, kSRGB, 203.f), first);
  EXPECT_NE(cache_.GetColorTransform(hdr, kSRGB, 100.f), first);
  // A NaN level from the display still keys one entry of its own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const gfx::ColorTransform* with_nan = cache_.GetColorTransform(hdr, kSRGB, nan);
  EXPECT_EQ(cache_.GetColorTransform(hdr, kSRGB, nan), with_nan);
  EXPECT_EQ(cache_.GetColorTransform(hdr, kSRGB, 203.f), first);
}

// Each depth's limited-range black, white and a colour decode by that depth's offsets.
TEST_F(ProgramCacheTest, LimitedRangeOffsetsFollowTheSamplesBitDepth) {
  const gfx::ColorSpace video = gfx::ColorSpace::CreateREC709();
  for (const gfx::test::DepthCode& c : gfx::test::kLimitedRangeCodes) {
    SCOPED_TRACE(testing::Message() << c.depth << "-bit " << c.y << " " << c.u << " " << c.v);
    const gfx::ColorTransform* transform =
        cache_.GetColorTransform(video, kSRGB, frame_.sdr_white_level, c.depth);
    const gfx::test::Rgb in = gfx::test::Normalized(c);
    gfx::ColorTransform::TriStim color(static_cast<float>(in[0]), static_cast<float>(in[1]),
                                       static_cast<float>(in[2]));
    transform->Transform(&color, 1);
    const gfx::test::Rgb expected = gfx::test::Bt709LimitedToSrgb(c);
    // A tenth of an 8-bit step: an offset or scale of another depth is off by several.
    EXPECT_NEAR(color.x(), expected[0], 4e-4);
    EXPECT_NEAR(color.y(), expected[1], 4e-4);
    EXPECT_NEAR(color.z(), expected[2], 4e-4);
  }
}

TEST_F(ProgramCacheTest, WhiteLevelAdjustmentAppliesToHDRSourcesOnly) {
  frame_.sdr_white_level = 160.f;
  const gfx::ColorSpace scrgb = gfx::ColorSpace::CreateSCRGBLinear();
  const ProgramKey key = ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D,
                                             kPremultipliedAlpha, false, false, false, false);
  Use(key, scrgb, kSRGB, true);
  ProgramKey adjusted = key;
  adjusted.SetColorTransform(
      cache_.GetColorTransform(scrgb.GetWithSDRWhiteLevel(160.f), kSRGB, 160.f));
  EXPECT_NE(cache_.GetProgramIfInitialized(adjusted), nullptr);
  EXPECT_EQ(cache_.program_count(), 1u);
}

TEST_F(ProgramCacheTest, ALostContextLeavesTheProgramUninitializedAndUntried) {
  gl().SetAnswer("GetGraphicsResetStatusKHR", GL_GUILTY_CONTEXT_RESET_KHR);
  const ProgramKey key = ProgramKey::SolidColor(kUseAA, false, false);
  Use(key);
  Use(key);
  const Program* program = cache_.GetProgramIfInitialized(key);
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(program->initialized());
  EXPECT_EQ(CallCount("CreateShader"), 0u);
  EXPECT_EQ(CallCount("GetGraphicsResetStatusKHR"), 1u);
  ASSERT_EQ(CallCount("UseProgram"), 1u);
  EXPECT_EQ(gl().CallsNamed("UseProgram")[0].args[0], 0);
  EXPECT_EQ(CallCount("Uniform4fv"), 0u);
}

TEST_F(ProgramCacheTest, SetsTheSamplerAndViewportOfEachUse) {
  frame_.window_space_viewport = gfx::Rect(1, 2, 30, 40);
  const ProgramKey key = ProgramKey::Tile(kTexCoordPrecisionMedium, kSamplerType2D, kUseAA,
                                          kPremultipliedAlpha, false, false, false, false);
  Use(key);
  const Program* program = cache_.GetProgramIfInitialized(key);
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(CallCount("Uniform1i"), 1u);
  EXPECT_EQ(gl().CallsNamed("Uniform1i")[0].args[0], program->fragment_shader().sampler_location());
  ASSERT_EQ(CallCount("Uniform4fv"), 1u);
  EXPECT_EQ(gl().CallsNamed("Uniform4fv")[0].args[0], program->vertex_shader().viewport_location());
}

TEST_F(ProgramCacheTest, CleanupDeletesEveryProgramAndForgetsTheTransforms) {
  Use(ProgramKey::DebugBorder());
  Use(ProgramKey::SolidColor(kNoAA, false, true));
  cache_.Cleanup();
  EXPECT_EQ(CallCount("DeleteProgram"), 2u);
  EXPECT_EQ(cache_.program_count(), 0u);
  EXPECT_EQ(cache_.current_program(), nullptr);
}

// Only the transforms used last stay, each deleted with its programs; one in use all along is
// never made again.
TEST_F(ProgramCacheTest, KeepsTheTransformsUsedLastEachWithItsPrograms) {
  constexpr int kMost = static_cast<int>(ProgramCache::kMostColorTransforms);
  constexpr int kBeyond = 9;
  const gfx::ColorSpace in_use = Nudged(gfx::ColorSpace::PrimaryID::kBT709, 1);
  UseFrom(std::nullopt, in_use);
  for (int n = 2; n <= kMost + kBeyond; ++n) {
    UseFrom(std::nullopt, Nudged(gfx::ColorSpace::PrimaryID::kBT709, n));
    UseFrom(std::nullopt, in_use);
  }
  EXPECT_EQ(cache_.color_transform_count(), ProgramCache::kMostColorTransforms);
  EXPECT_EQ(cache_.program_count(), ProgramCache::kMostColorTransforms);
  EXPECT_EQ(CallCount("CreateProgram"), static_cast<size_t>(kMost + kBeyond));
  EXPECT_EQ(CallCount("DeleteProgram"), static_cast<size_t>(kBeyond));
  EXPECT_EQ(cache_.current_program(), ProgramConverting(in_use));
}

// A client makes a few new conversions at once, then one every few frames, whatever it asks;
// another client has an allowance of its own, and the display's own content is never refused.
// Each refusal is traced with its client.
TEST_F(ProgramCacheTest, EachClientMakesAFewNewConversionsAtOnceThenOneEveryFewFrames) {
  base::test::ScopedTraceRecorder recorder({"loom"});
  constexpr int kAtOnce = static_cast<int>(ConversionAllowance::kMostAtOnce);
  constexpr int kFrames = static_cast<int>(ConversionAllowance::kFramesPerConversion);
  struct Step {
    int frames_later;
    std::optional<uint32_t> client;
    int asked;
    int made;
  };
  const Step kSteps[] = {
      {0, 3, kAtOnce + 2, kAtOnce},
      {0, 4, 1, 1},
      {0, std::nullopt, 2 * kAtOnce, 2 * kAtOnce},
      {1, 3, 1, 0},
      {kFrames - 2, 3, 1, 0},
      {1, 3, 2, 1},
      {kAtOnce * kFrames, 3, kAtOnce + 1, kAtOnce},
  };
  int n = 0;
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    const Step& step = kSteps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    for (int f = 0; f < step.frames_later; ++f) cache_.BeginFrame();
    const size_t transforms = cache_.color_transform_count();
    recorder.Clear();
    for (int a = 0; a < step.asked; ++a)
      UseFrom(step.client, Nudged(gfx::ColorSpace::PrimaryID::kBT709, ++n));
    EXPECT_EQ(cache_.color_transform_count() - transforms, static_cast<size_t>(step.made));
    const auto refusals = recorder.FindEvents("ProgramCache::NewConversionRefused");
    ASSERT_EQ(refusals.size(), static_cast<size_t>(step.asked - step.made));
    for (const auto& event : refusals)
      EXPECT_EQ(base::test::ScopedTraceRecorder::GetIntArg(event, "client"), step.client);
  }
}

// Past its allowance, a client's quad in a space it invented draws with the conversion of the
// nearest named colour space when the cache holds it, in whatever program the quad needs,
// otherwise with none.
TEST_F(ProgramCacheTest, ARefusedQuadDrawsWithTheNearestNamedConversionHeld) {
  UseFrom(std::nullopt, kDisplayP3);
  for (int n = 1; n <= ConversionAllowance::kMostAtOnce; ++n)
    UseFrom(3, Nudged(gfx::ColorSpace::PrimaryID::kBT2020, n));
  ASSERT_NE(ProgramConverting(kDisplayP3), nullptr);
  EXPECT_FALSE(cache_.drew_stand_ins());

  UseFrom(3, Nudged(gfx::ColorSpace::PrimaryID::kSMPTEST432_1, 1));
  EXPECT_EQ(cache_.current_program(), ProgramConverting(kDisplayP3));
  EXPECT_TRUE(cache_.drew_stand_ins());

  UseFrom(3, Nudged(gfx::ColorSpace::PrimaryID::kAdobeRGB, 1));
  EXPECT_EQ(cache_.current_program(), cache_.GetProgramIfInitialized(TextureKey()));

  // The named conversion is held, made for another key: the tile draws with it all the same.
  ProgramKey tile = ProgramKey::Tile(kTexCoordPrecisionMedium, kSamplerType2D, kNoAA,
                                     kPremultipliedAlpha, false, false, false, false);
  cache_.SetUseProgram(tile, Nudged(gfx::ColorSpace::PrimaryID::kSMPTEST432_1, 2), kSRGB, false,
                       frame_, 8, ResourceId::FromUnsafeValue(301));
  tile.SetColorTransform(cache_.GetColorTransform(kDisplayP3, kSRGB, frame_.sdr_white_level));
  EXPECT_EQ(cache_.current_program(), cache_.GetProgramIfInitialized(tile));
}

// A page in named colour spaces, each drawn by every kind of texture quad, converts all of them
// from its first frame and in every frame after, though its client has spent its allowance of
// invented spaces: named spaces are not rationed, and a conversion made is drawn with in every
// program it needs.
TEST_F(ProgramCacheTest, AClientsNamedSpacesConvertInEveryProgramFromTheFirstFrame) {
  constexpr uint32_t kClient = 5;
  for (int n = 1; n <= ConversionAllowance::kMostAtOnce; ++n)
    UseFrom(kClient, Nudged(gfx::ColorSpace::PrimaryID::kBT2020, n));
  cache_.BeginFrame();

  const gfx::ColorSpace kNamed[] = {
      kSRGB,
      kDisplayP3,
      gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kBT709),
      gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT2020, gfx::ColorSpace::TransferID::kBT2020_10),
      gfx::ColorSpace::CreateHDR10(),
      gfx::ColorSpace::CreateHLG(),
      gfx::ColorSpace::CreateExtendedSRGB(),
  };
  auto texture = [](PremultipliedAlphaMode alpha, bool background, bool clamp, bool rounded) {
    return ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D, alpha, background, clamp,
                               false, rounded);
  };
  ProgramKey screen = texture(kPremultipliedAlpha, false, false, false);
  screen.set_shader_blend_mode(kBlendModeScreen);
  const ProgramKey kKinds[] = {
      texture(kPremultipliedAlpha, false, false, false),
      texture(kNonPremultipliedAlpha, false, false, false),
      texture(kPremultipliedAlpha, true, false, false),
      texture(kPremultipliedAlpha, false, true, false),
      texture(kPremultipliedAlpha, false, false, true),
      screen,
      texture(kNonPremultipliedAlpha, false, false, true),
  };
  const ResourceId resource = ResourceId::FromUnsafeValue(kClient * 100 + 1);
  for (int frame = 1; frame <= 2 * ConversionAllowance::kFramesPerConversion + 1; ++frame) {
    for (const gfx::ColorSpace& space : kNamed) {
      for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
        SCOPED_TRACE(testing::Message()
                     << "frame " << frame << ", " << space.ToString() << ", kind " << kind);
        cache_.SetUseProgram(kKinds[kind], space, kSRGB, false, frame_, 8, resource);
        ProgramKey converting = kKinds[kind];
        converting.SetColorTransform(
            cache_.GetColorTransform(space, kSRGB, frame_.sdr_white_level));
        ASSERT_EQ(cache_.current_program(), cache_.GetProgramIfInitialized(converting));
      }
    }
    EXPECT_FALSE(cache_.drew_stand_ins());
    cache_.BeginFrame();
  }
}

// Beside a thousand clients each inventing a colour space every frame and drawn before it, a
// client's Display-P3 quad draws converted from the frame after its first.
TEST_F(ProgramCacheTest, AnHonestConversionArrivesBesideAThousandInventingClients) {
  constexpr uint32_t kInventors = 1000;
  const Program* unconverted = nullptr;
  int n = 0;
  int converted_at = 0;
  for (int frame = 1; converted_at == 0 && frame <= 8; ++frame) {
    cache_.BeginFrame();
    for (uint32_t client = 1; client <= kInventors; ++client)
      UseFrom(client, Nudged(gfx::ColorSpace::PrimaryID::kBT709, ++n));
    // What the refused draw with: their nearest named space is the output's.
    unconverted = cache_.GetProgramIfInitialized(TextureKey());
    UseFrom(kInventors + 1, kDisplayP3);
    if (cache_.current_program() != unconverted) converted_at = frame;
  }
  EXPECT_GT(converted_at, 0);
  EXPECT_LE(converted_at, 2);
  EXPECT_EQ(cache_.current_program(), ProgramConverting(kDisplayP3));
}

}  // namespace
}  // namespace loom
