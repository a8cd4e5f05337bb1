/*
 * Checks how program keys are built, compared and hashed, without a GL context. Keys come from the
 * static factories, some are then changed through setters, and the results are read back through
 * accessors, operator== or ProgramKeyHash. Equality covers the colour transform's pointer while
 * the hash sees only whether there is a conversion, so the tests pin down both where the two agree
 * and where they part. The last test fixes the exact hash values, so moving a field to another
 * shift or changing a hashed enum value fails there.
 */
#include "loom/service/display/gl/gl_renderer_program_key.h"

#include <cstdint>
#include <memory>

#include "gtest/gtest.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/color_transform.h"

namespace loom {
namespace {

// The caller must keep the result alive while a key refers to it, since the key stores only the
// raw pointer.
std::unique_ptr<gfx::ColorTransform> MakeKeyTransform(const gfx::ColorSpace& src,
                                                      const gfx::ColorSpace& dst) {
  return gfx::ColorTransform::NewColorTransform(src, dst, {});
}

TEST(ProgramKeyTest, FactoriesSetTheirFieldsAndLeaveTheRestAtDefaults) {
  const ProgramKey video = ProgramKey::VideoStream(kTexCoordPrecisionHigh, kSamplerTypeExternalOES, true);
  EXPECT_EQ(video.type(), kProgramTypeVideoStream);
  EXPECT_EQ(video.sampler(), kSamplerTypeExternalOES);
  EXPECT_TRUE(video.has_rounded_corner());
  EXPECT_EQ(video.yuv_alpha_texture_mode(), kYUVNoAlphaTexture);
  EXPECT_EQ(video.uv_texture_mode(), kUVTextureModeNone);
  EXPECT_EQ(video.color_conversion_mode(), kColorConversionModeNone);

  // The flags after the mask mode are mask for background, colour matrix, tint and rounded corner.
  // The lone false makes a mix-up of the tint with its neighbours show.
  const ProgramKey pass =
      ProgramKey::RenderPass(kTexCoordPrecisionMedium, kSamplerType2D, kBlendModeScreen, kUseAA,
                             kHasMask, true, true, false, true);
  EXPECT_EQ(pass.type(), kProgramTypeRenderPass);
  EXPECT_EQ(pass.blend_mode(), kBlendModeScreen);
  EXPECT_EQ(pass.aa_mode(), kUseAA);
  EXPECT_EQ(pass.mask_mode(), kHasMask);
  EXPECT_TRUE(pass.mask_for_background());
  EXPECT_TRUE(pass.has_color_matrix());
  EXPECT_FALSE(pass.has_tint_color_matrix());
  EXPECT_TRUE(pass.has_rounded_corner());
  EXPECT_FALSE(pass.has_output_color_matrix());
}

TEST(ProgramKeyTest, KeysThatDifferOnlyInTheTintAreDifferent) {
  const ProgramKey plain = ProgramKey::SolidColor(kNoAA, false, false);
  const ProgramKey tinted = ProgramKey::SolidColor(kNoAA, true, false);
  EXPECT_NE(plain, tinted);
  // Unequal keys may share a hash in general, but these two must not: the tint flips bit 30,
  // giving 0x1000001 for the plain key and 0x41000001 for the tinted one.
  EXPECT_NE(ProgramKeyHash()(plain), ProgramKeyHash()(tinted));
  EXPECT_EQ(plain, ProgramKey::SolidColor(kNoAA, false, false));
}

TEST(ProgramKeyTest, AnIdentityTransformMeansNoConversion) {
  const auto identity =
      MakeKeyTransform(gfx::ColorSpace::CreateSRGB(), gfx::ColorSpace::CreateSRGB());
  const auto conversion =
      MakeKeyTransform(gfx::ColorSpace::CreateREC709(), gfx::ColorSpace::CreateSRGB());
  ProgramKey key = ProgramKey::DebugBorder();
  key.SetColorTransform(conversion.get());
  EXPECT_EQ(key.color_conversion_mode(), kColorConversionModeShader);
  EXPECT_EQ(key.color_transform(), conversion.get());

  // Setting the identity after a real conversion shows that the call clears both the mode and the
  // pointer left by the earlier one. A stale pointer would keep the key from equalling a fresh
  // one.
  key.SetColorTransform(identity.get());
  EXPECT_EQ(key.color_conversion_mode(), kColorConversionModeNone);
  EXPECT_EQ(key.color_transform(), nullptr);
  EXPECT_EQ(key, ProgramKey::DebugBorder());
}

TEST(ProgramKeyTest, KeysWithDifferentTransformsDifferButHashAlike) {
  // Both transforms stay alive to the end of the test, so their addresses differ, and neither is
  // an identity, so both keys get the same conversion mode and the same hash.
  const auto a = MakeKeyTransform(gfx::ColorSpace::CreateREC709(), gfx::ColorSpace::CreateSRGB());
  const auto b = MakeKeyTransform(gfx::ColorSpace::CreateHDR10(), gfx::ColorSpace::CreateSRGB());
  ProgramKey with_a = ProgramKey::DebugBorder();
  with_a.SetColorTransform(a.get());
  ProgramKey with_b = ProgramKey::DebugBorder();
  with_b.SetColorTransform(b.get());
  EXPECT_NE(with_a, with_b);
  EXPECT_EQ(ProgramKeyHash()(with_a), ProgramKeyHash()(with_b));
}

// The hash's bit layout, worked out by hand from the field values.
TEST(ProgramKeyTest, HashPlacesEachFieldAtItsShift) {
  struct Case {
    ProgramKey key;
    // 64 bits wide because full opacity lands on bit 34. The shifts that reach bit 31 or beyond
    // use 1ull, as a plain int would overflow or turn negative there.
    uint64_t hash;
  };
  const auto transform =
      MakeKeyTransform(gfx::ColorSpace::CreateREC709(), gfx::ColorSpace::CreateSRGB());
  ProgramKey converted = ProgramKey::YUVVideo(kTexCoordPrecisionHigh, kSamplerType2D,
                                              kYUVHasAlphaTexture, kUVTextureModeUAndV, true, true);
  converted.SetColorTransform(transform.get());
  converted.set_has_output_color_matrix(true);
  ProgramKey advanced_blend = ProgramKey::SolidColor(kNoAA, false, false);
  advanced_blend.set_has_advanced_blend_equation(true);
  ProgramKey opaque_pass =
      ProgramKey::RenderPass(kTexCoordPrecisionMedium, kSamplerType2D, kBlendModeNone, kNoAA,
                             kNoMask, false, false, false, false);
  // The factory turns the clamp on by itself, as bit 28 in the second case below shows, so it has
  // to be switched off here for that bit to stay clear.
  opaque_pass.set_has_tex_clamp_rect(false);
  opaque_pass.set_at_full_opacity(true);
  // Each case copies its key, so the setters above must run first. For the converted key, 2 << 25
  // and 1 << 26 are the same bit and XOR to nothing, which leaves 0xE2000056.
  const Case cases[] = {
      // Only the default alpha-texture mode (1 << 24).
      {ProgramKey::DebugBorder(), 0x1000000},
      // Type 4, precision 2, sampler 3, blend 17, AA, mask, for background, colour matrix, clamp.
      {ProgramKey::RenderPass(kTexCoordPrecisionHigh, kSamplerTypeExternalOES, kBlendModeLuminosity,
                              kUseAA, kHasMask, true, true, false, false),
       4 ^ (2 << 3) ^ (3 << 6) ^ (17 << 9) ^ (1 << 15) ^ (1 << 21) ^ (1 << 22) ^ (1 << 23) ^
           (1 << 24) ^ (1 << 28)},
      // Type 2, precision 1, sampler 2, opaque, not premultiplied, clamp.
      {ProgramKey::Tile(kTexCoordPrecisionMedium, kSamplerType2DRect, kNoAA, kNonPremultipliedAlpha,
                        true, true, false, false),
       2 ^ (1 << 3) ^ (2 << 6) ^ (1 << 17) ^ (1 << 19) ^ (1 << 24) ^ (1 << 28)},
      // Type 3 with a background colour and a tint.
      {ProgramKey::Texture(kTexCoordPrecisionMedium, kSamplerType2D, kPremultipliedAlpha, true,
                           false, true, false),
       3 ^ (1 << 3) ^ (1 << 6) ^ (1 << 20) ^ (1 << 24) ^ (1 << 30)},
      // Alpha mode 2 lands on bit 25 and UV mode 2 on bit 26, where the colour conversion
      // cancels it; then output matrix, tint and rounded corner, the last one at bit 31.
      {converted, 6 ^ (2 << 3) ^ (1 << 6) ^ (2ull << 24) ^ (2ull << 25) ^ (1ull << 26) ^
                      (1ull << 29) ^ (1ull << 30) ^ (1ull << 31)},
      // Type 1 blending by an advanced equation, on the bit nothing else reaches.
      {advanced_blend, 1 ^ (1 << 24) ^ (1 << 27)},
      // Type 4, precision 1, sampler 1, unclamped at full opacity, past the 32 bits above.
      {opaque_pass, 4 ^ (1 << 3) ^ (1 << 6) ^ (1 << 24) ^ (1ull << 34)},
  };
  // The type printed on failure is a number, and 4 stands for either of the two render pass cases.
  for (const Case& c : cases) EXPECT_EQ(ProgramKeyHash()(c.key), c.hash) << c.key.type();
}

}  // namespace
}  // namespace loom
