/*
 * Checks the blending code against a second model written in double precision. Reference computes
 * the expected premultiplied pixel for a mode, taking the separable modes channel by channel
 * through Separable and the other four through the luminosity and saturation helpers. The tests
 * either draw through an SkCanvas on a small bitmap or call the skia_raster row functions
 * directly, then unpack the bytes with FromPremulBytes and compare within a small tolerance. Where
 * a row is split into runs, its bytes must also equal those of the same pixels processed one at a
 * time.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/raster/blend.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_image.h"

namespace {

// Premultiplied colour as fractions: r, g, b, a.
struct C {
  double r, g, b, a;
};

// The three weights add up to 1, so adding the same amount to each channel moves the luminosity by
// exactly that amount. SetLum depends on this.
double Lum(const double c[3]) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

// Pulls the channels towards the luminosity until they fit 0 to 1, which leaves the luminosity
// unchanged. The three extremes are taken before the loop because the loop overwrites the
// channels. For (1.2, 0.2, 0.2) the luminosity is 0.5 and the largest channel 1.2, so distances
// shrink by 0.5 / 0.7 and the result is about (1, 0.286, 0.286), still at 0.5.
void ClipColor(double c[3]) {
  double l = Lum(c);
  double n = std::min({c[0], c[1], c[2]});
  double x = std::max({c[0], c[1], c[2]});
  for (int i = 0; i < 3; ++i) {
    if (n < 0) c[i] = l + (c[i] - l) * l / (l - n);
    if (x > 1) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
  }
}

// A uniform shift keeps the differences between channels, and so the hue, but it can push a
// channel out of range; ClipColor therefore has to run after it.
void SetLum(double c[3], double l) {
  double d = l - Lum(c);
  for (int i = 0; i < 3; ++i) c[i] += d;
  ClipColor(c);
}

double Sat(const double c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Stretches the channels so that the smallest becomes 0 and the largest becomes s, with the middle
// one in proportion: (0.5, 0.25, 1) at 0.3 gives (0.1, 0, 0.3). A grey has no spread to stretch
// and becomes black, which also avoids dividing by zero.
void SetSat(double c[3], double s) {
  double mx = std::max({c[0], c[1], c[2]});
  double mn = std::min({c[0], c[1], c[2]});
  for (int i = 0; i < 3; ++i) c[i] = mx > mn ? (c[i] - mn) * s / (mx - mn) : 0;
}

// The blend of one channel for the separable modes, from the compositing definitions.
double Separable(SkBlendMode mode, double s, double d, double sa, double da) {
  // s and d are premultiplied by sa and da. The recurring terms s * (1 - da) and d * (1 - sa) are
  // the parts where only the source or only the destination is present.
  switch (mode) {
    case SkBlendMode::kClear: return 0;
    case SkBlendMode::kSrc: return s;
    case SkBlendMode::kDst: return d;
    case SkBlendMode::kSrcOver: return s + d * (1 - sa);
    case SkBlendMode::kDstOver: return d + s * (1 - da);
    case SkBlendMode::kSrcIn: return s * da;
    case SkBlendMode::kDstIn: return d * sa;
    case SkBlendMode::kSrcOut: return s * (1 - da);
    case SkBlendMode::kDstOut: return d * (1 - sa);
    case SkBlendMode::kSrcATop: return s * da + d * (1 - sa);
    case SkBlendMode::kDstATop: return d * sa + s * (1 - da);
    case SkBlendMode::kXor: return s * (1 - da) + d * (1 - sa);
    case SkBlendMode::kPlus: return std::min(1.0, s + d);
    case SkBlendMode::kModulate: return s * d;
    case SkBlendMode::kScreen: return s + d - s * d;
    // Overlay is hard light with the two layers exchanged, so the alphas have to change places
    // along with the colours.
    case SkBlendMode::kOverlay: return Separable(SkBlendMode::kHardLight, d, s, da, sa);
    case SkBlendMode::kDarken: return s + d - std::max(s * da, d * sa);
    case SkBlendMode::kLighten: return s + d - std::min(s * da, d * sa);
    case SkBlendMode::kColorDodge:
      // The order of the tests matters: a black destination channel stays black under the source
      // even when s equals sa. The second test then keeps sa - s from being zero in the division
      // below.
      if (d == 0) return s * (1 - da);
      if (s == sa) return s + d * (1 - sa);
      return sa * std::min(da, d * sa / (sa - s)) + s * (1 - da) + d * (1 - sa);
    case SkBlendMode::kColorBurn:
      // Mirrors the dodge: a destination channel at full strength is tested first and stays full
      // under the source, then s == 0 is taken out before the division by s.
      if (d == da) return d + s * (1 - da);
      if (s == 0) return d * (1 - sa);
      return sa * (da - std::min(da, (da - d) * sa / s)) + s * (1 - da) + d * (1 - sa);
    case SkBlendMode::kHardLight:
      // Comparing 2 * s with sa asks whether the unpremultiplied source is at most one half,
      // without a division that would fail at zero alpha.
      return s * (1 - da) + d * (1 - sa) + (2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s));
    case SkBlendMode::kSoftLight: {
      // m is the destination without its alpha, and the curves below are functions of it. They
      // already have m subtracted: at m = 0.2 dark_dst is 1.44 * -0.8 + 1.4 = 0.248. Both curves
      // give 0.25 at m = 0.25, where the choice between them switches, so the result has no step
      // there.
      double m = da > 0 ? d / da : 0;
      double dark_src = d * (sa + (2 * s - sa) * (1 - m));
      double dark_dst = (16 * m * m + 4 * m) * (m - 1) + 7 * m;
      double lite_dst = std::sqrt(m) - m;
      double lite_src = d * sa + da * (2 * s - sa) * (4 * d <= da ? dark_dst : lite_dst);
      return s * (1 - da) + d * (1 - sa) + (2 * s <= sa ? dark_src : lite_src);
    }
    case SkBlendMode::kDifference: return s + d - 2 * std::min(s * da, d * sa);
    case SkBlendMode::kExclusion: return s + d - 2 * s * d;
    case SkBlendMode::kMultiply: return s * (1 - da) + d * (1 - sa) + s * d;
    default: return 0;
  }
}

// Relies on the numeric order of the modes. Up to kScreen the alpha goes through the same formula
// as a colour channel, so kSrcOut with alphas 0.5 and 0.25 gives 0.5 * 0.75 = 0.375. From kOverlay
// on it is the usual union of the two alphas. Modes past kMultiply mix the channels and cannot use
// Separable.
C Reference(SkBlendMode mode, C s, C d) {
  if (mode <= SkBlendMode::kMultiply) {
    double alpha;
    if (mode <= SkBlendMode::kScreen) {
      alpha = Separable(mode, s.a, d.a, s.a, d.a);
    } else {
      alpha = s.a + d.a - s.a * d.a;
    }
    return {Separable(mode, s.r, d.r, s.a, d.a), Separable(mode, s.g, d.g, s.a, d.a),
            Separable(mode, s.b, d.b, s.a, d.a), alpha};
  }
  // The luminosity and saturation helpers need plain colours, so the alpha is divided out. A fully
  // transparent input counts as black; its weight in the final mix is zero anyway.
  double cs[3] = {s.a > 0 ? s.r / s.a : 0, s.a > 0 ? s.g / s.a : 0, s.a > 0 ? s.b / s.a : 0};
  double cb[3] = {d.a > 0 ? d.r / d.a : 0, d.a > 0 ? d.g / d.a : 0, d.a > 0 ? d.b / d.a : 0};
  double b[3];
  switch (mode) {
    case SkBlendMode::kHue:
      std::copy(cs, cs + 3, b);
      // Saturation is set before luminosity because SetSat changes the luminosity as a side
      // effect; the reverse order would lose the value that SetLum established.
      SetSat(b, Sat(cb));
      SetLum(b, Lum(cb));
      break;
    case SkBlendMode::kSaturation:
      std::copy(cb, cb + 3, b);
      SetSat(b, Sat(cs));
      SetLum(b, Lum(cb));
      break;
    case SkBlendMode::kColor:
      std::copy(cs, cs + 3, b);
      SetLum(b, Lum(cb));
      break;
    default:
      std::copy(cb, cb + 3, b);
      SetLum(b, Lum(cs));
      break;
  }
  // Adds source alone, destination alone and the overlap. sc and dc already carry their alpha
  // while bc does not, so only bc is multiplied by both alphas. With alphas 0.5 and 1 this is 0.5
  // * dc + 0.5 * bc.
  auto mix = [&](double sc, double dc, double bc) {
    return sc * (1 - d.a) + dc * (1 - s.a) + s.a * d.a * bc;
  };
  return {mix(s.r, d.r, b[0]), mix(s.g, d.g, b[1]), mix(s.b, d.b, b[2]), s.a + d.a - s.a * d.a};
}

// Expects alpha in the top byte, then red, green and blue: 0xFF336699 becomes (0.2, 0.4, 0.6) with
// alpha 1.
C FromPremulBytes(uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
          (argb >> 24) / 255.0};
}

TEST(SkBlendTest, EveryModeMatchesItsFormula) {
  // Premultiplied 0xAARRGGBB.
  const uint32_t sources[] = {0xFF336699, 0x80402010, 0x40404000, 0x00000000, 0xFFFFFFFF, 0xC0A01060};
  // No colour in either list has a channel above its alpha, as premultiplied pixels require.
  // Channels equal to alpha or to zero, such as those of 0x40404000, reach the special branches of
  // dodge and burn.
  const uint32_t dests[] = {0xFF102030, 0x80808080, 0xFFFFFFFF, 0x00000000, 0x60203040, 0xFF00FF00};
  for (int m = 0; m < kSkBlendModeCount; ++m) {
    SkBlendMode mode = static_cast<SkBlendMode>(m);
    for (uint32_t src : sources) {
      for (uint32_t dst : dests) {
        SkBitmap bitmap;
        ASSERT_TRUE(bitmap.tryAllocN32Pixels(1, 1));
        *bitmap.getAddr32(0, 0) = dst;
        SkCanvas canvas(bitmap);
        C s = FromPremulBytes(src);
        // drawColor takes an unpremultiplied colour, so the alpha is divided out first; zero alpha
        // is handled apart to avoid dividing by it.
        SkColor4f color = s.a > 0 ? SkColor4f{float(s.r / s.a), float(s.g / s.a), float(s.b / s.a), float(s.a)}
                                  : SkColor4f{0, 0, 0, 0};
        canvas.drawColor(color, mode);
        C expected = Reference(mode, s, FromPremulBytes(dst));
        uint32_t got = *bitmap.getAddr32(0, 0);
        C actual = FromPremulBytes(got);
        const double e[4] = {expected.r, expected.g, expected.b, expected.a};
        const double a[4] = {actual.r, actual.g, actual.b, actual.a};
        for (int i = 0; i < 4; ++i) {
          // The tolerance is one byte step, since the canvas rounds to whole bytes and the
          // reference does not.
          EXPECT_NEAR(a[i] * 255, std::clamp(e[i], 0.0, 1.0) * 255, 1.0)
              << "mode " << m << " src " << std::hex << src << " dst " << dst << " channel " << i;
        }
      }
    }
  }
}

// One opaque source over one opaque destination per mode, worked out by hand from the
// definitions: source (0.8, 0.2, 0.2), destination (0.2, 0.4, 0.6). Luminosities are 0.38 and
// 0.362, saturations 0.6 and 0.4.
TEST(SkBlendTest, HandComputedPixelPerMode) {
  struct Case {
    SkBlendMode mode;
    uint32_t expected;  // premultiplied 0xAARRGGBB
  };
  const Case kCases[] = {
      {SkBlendMode::kClear, 0x00000000},
      {SkBlendMode::kSrc, 0xFFCC3333},
      {SkBlendMode::kDst, 0xFF336699},
      {SkBlendMode::kSrcOver, 0xFFCC3333},
      {SkBlendMode::kDstOver, 0xFF336699},
      {SkBlendMode::kSrcIn, 0xFFCC3333},
      {SkBlendMode::kDstIn, 0xFF336699},
      {SkBlendMode::kSrcOut, 0x00000000},
      {SkBlendMode::kDstOut, 0x00000000},
      {SkBlendMode::kSrcATop, 0xFFCC3333},
      {SkBlendMode::kDstATop, 0xFF336699},
      {SkBlendMode::kXor, 0x00000000},
      // Sums clamped: (1.0, 0.6, 0.8).
      {SkBlendMode::kPlus, 0xFFFF99CC},
      // Products: (0.16, 0.08, 0.12).
      {SkBlendMode::kModulate, 0xFF29141F},
      // s + d - s * d: (0.84, 0.52, 0.68).
      {SkBlendMode::kScreen, 0xFFD685AD},
      // The destination picks: 2sd below one half, else screen(s, 2d - 1): (0.32, 0.16, 0.36).
      {SkBlendMode::kOverlay, 0xFF52295C},
      {SkBlendMode::kDarken, 0xFF333333},
      {SkBlendMode::kLighten, 0xFFCC6699},
      // min(1, d / (1 - s)): (1.0, 0.5, 0.75).
      {SkBlendMode::kColorDodge, 0xFFFF80BF},
      // 1 - min(1, (1 - d) / s): all zero.
      {SkBlendMode::kColorBurn, 0xFF000000},
      // The source picks: 2sd below one half, else screen(d, 2s - 1): (0.68, 0.16, 0.24).
      {SkBlendMode::kHardLight, 0xFFAD293D},
      // d + (2s - 1)(D(d) - d) with D(0.2) = 0.448 for red; d - (1 - 2s) d (1 - d) for the
      // others: (0.3488, 0.256, 0.456).
      {SkBlendMode::kSoftLight, 0xFF594174},
      // |s - d|: (0.6, 0.2, 0.4).
      {SkBlendMode::kDifference, 0xFF993366},
      // s + d - 2sd: (0.68, 0.44, 0.56).
      {SkBlendMode::kExclusion, 0xFFAD708F},
      {SkBlendMode::kMultiply, 0xFF29141F},
      // The source's hue at saturation 0.4 is (0.4, 0, 0), moved to luminosity 0.362:
      // (0.642, 0.242, 0.242).
      {SkBlendMode::kHue, 0xFFA43E3E},
      // The destination at saturation 0.6 is (0, 0.3, 0.6), moved to luminosity 0.362:
      // (0.119, 0.419, 0.719).
      {SkBlendMode::kSaturation, 0xFF1E6BB7},
      // The source moved to luminosity 0.362: (0.782, 0.182, 0.182).
      {SkBlendMode::kColor, 0xFFC72E2E},
      // The destination moved to luminosity 0.38: (0.218, 0.418, 0.618).
      {SkBlendMode::kLuminosity, 0xFF386B9E},
  };
  // A mode added to the enum stops the build here until it gets its hand-computed row.
  static_assert(std::size(kCases) == kSkBlendModeCount);
  for (const Case& c : kCases) {
    SkBitmap bitmap;
    ASSERT_TRUE(bitmap.tryAllocN32Pixels(1, 1));
    *bitmap.getAddr32(0, 0) = 0xFF336699;
    SkCanvas canvas(bitmap);
    canvas.drawColor(SkColor4f{0.8f, 0.2f, 0.2f, 1.0f}, c.mode);
    const uint32_t got = *bitmap.getAddr32(0, 0);
    // Bytes are compared one by one because an allowed difference of one in a high byte would look
    // huge in the packed word.
    for (int shift : {0, 8, 16, 24}) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                  static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << "mode " << static_cast<int>(c.mode) << std::hex << " got 0x" << got << " expected 0x"
          << c.expected;
    }
  }
}

TEST(SkBlendTest, PartialCoverageInterpolatesAndLeavesOutsideAlone) {
  // Half-covered pixels get half the blend; untouched pixels keep their colour for every mode,
  // including those that clear where the source is transparent.
  for (SkBlendMode mode : {SkBlendMode::kSrcIn, SkBlendMode::kDstIn, SkBlendMode::kSrcOut,
                           SkBlendMode::kDstATop, SkBlendMode::kSrc, SkBlendMode::kClear}) {
    SkBitmap bitmap;
    ASSERT_TRUE(bitmap.tryAllocN32Pixels(4, 1));
    bitmap.eraseColor(0xFF204060);
    SkCanvas canvas(bitmap);
    SkPaint paint;
    paint.setColor(0xFFFFFFFF);
    paint.setBlendMode(mode);
    paint.setAntiAlias(true);
    // The right edge at 1.5 covers pixel 0 fully, pixel 1 by half and pixels 2 and 3 not at all.
    // For kSrc the red of pixel 1 should be halfway between 255 and 32, about 143.5; for kClear it
    // is halfway between 0 and 32.
    canvas.drawRect(SkRect::MakeLTRB(0, 0, 1.5f, 1), paint);
    C d = FromPremulBytes(0xFF204060);
    C full = Reference(mode, {1, 1, 1, 1}, d);
    EXPECT_NEAR(FromPremulBytes(*bitmap.getAddr32(0, 0)).r, full.r, 1 / 255.0);
    EXPECT_NEAR(FromPremulBytes(*bitmap.getAddr32(1, 0)).r, (full.r + d.r) / 2, 1 / 255.0);
    // Pixels outside the shape are compared exactly: a blend at zero coverage must not even round
    // them.
    EXPECT_EQ(*bitmap.getAddr32(2, 0), 0xFF204060u) << static_cast<int>(mode);
    EXPECT_EQ(*bitmap.getAddr32(3, 0), 0xFF204060u);
  }
}

}  // namespace

namespace {

TEST(SkBlendTest, WideSourceOverRowsMatchTheFormula) {
  // Rows long enough for the vector loops, with opaque, transparent and translucent runs.
  constexpr int kWidth = 67;
  SkBitmap src;
  SkBitmap dst;
  ASSERT_TRUE(src.tryAllocN32Pixels(kWidth, 3));
  ASSERT_TRUE(dst.tryAllocN32Pixels(kWidth, 3));
  uint32_t seed = 12345;
  // The low bits of this kind of generator repeat after short periods, so they are shifted away.
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Groups of eight pixels alternate between opaque, transparent and random alpha. The width
      // of 67 leaves a last group of three, at 64 to 66, which is translucent and tests the end of
      // the row.
      uint32_t a = (x / 8) % 3 == 0 ? 255 : (x / 8) % 3 == 1 ? 0 : next() & 0xFF;
      // Taking each channel modulo a + 1 keeps it at or below the alpha, and with zero alpha it
      // yields zero.
      uint32_t pm = (a << 24) | ((next() % (a + 1)) << 16) | ((next() % (a + 1)) << 8) | (next() % (a + 1));
      *src.getAddr32(x, y) = pm;
      uint32_t da = next() & 0xFF;
      *dst.getAddr32(x, y) = (da << 24) | ((next() % (da + 1)) << 16) | ((next() % (da + 1)) << 8) |
                             (next() % (da + 1));
    }
  }
  // The draw overwrites dst, so the formula needs this copy of the old destination.
  SkBitmap before;
  ASSERT_TRUE(before.tryAllocN32Pixels(kWidth, 3));
  for (int y = 0; y < 3; ++y) std::copy(dst.getAddr32(0, y), dst.getAddr32(0, y) + kWidth, before.getAddr32(0, y));
  SkCanvas canvas(dst);
  canvas.drawImage(src.asImage(), 0, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      C s = FromPremulBytes(*src.getAddr32(x, y));
      C expected = Reference(SkBlendMode::kSrcOver, s, FromPremulBytes(*before.getAddr32(x, y)));
      C actual = FromPremulBytes(*dst.getAddr32(x, y));
      EXPECT_NEAR(actual.r * 255, expected.r * 255, 1) << x;
      EXPECT_NEAR(actual.g * 255, expected.g * 255, 1) << x;
      EXPECT_NEAR(actual.b * 255, expected.b * 255, 1) << x;
      EXPECT_NEAR(actual.a * 255, expected.a * 255, 1) << x;
    }
  }
}

TEST(SkBlendTest, SourceModeEdgesGiveTheBytesOfTheFloatFormula) {
  // Each channel: d + (s - d) * coverage / 255 in floats, clamped, to the nearest byte.
  auto expected = [](uint32_t src, uint32_t dst, uint32_t coverage) {
    // Computed in float rather than double because the bytes are compared exactly: another
    // precision or order of operations could round a value near a tie the other way.
    const float c = float(coverage) / 255.0f;
    uint32_t out = 0;
    for (int shift : {0, 8, 16, 24}) {
      const float s = float((src >> shift) & 0xFF) * (1 / 255.0f);
      const float d = float((dst >> shift) & 0xFF) * (1 / 255.0f);
      // For source 255, destination 0 and coverage 128 this is 128 / 255, which the next line
      // turns back into byte 128.
      const float v = std::clamp(d + (s - d) * c, 0.0f, 1.0f);
      out |= uint32_t(v * 255.0f + 0.5f) << shift;
    }
    return out;
  };
  uint32_t seed = 99;
  for (int pair = 0; pair < 64; ++pair) {
    seed = seed * 1103515245u + 12345u;
    // The first pair has a white source and the second a zero destination. The rest are raw
    // generator values whose channels may exceed their alpha, which is fine here because kSrc
    // interpolates each byte on its own.
    const uint32_t src = pair == 0 ? 0xFFFFFFFF : seed;
    seed = seed * 1103515245u + 12345u;
    const uint32_t dst = pair == 1 ? 0 : seed;
    uint32_t row[256];
    uint8_t coverage[256];
    for (int i = 0; i < 256; ++i) {
      row[i] = dst;
      coverage[i] = static_cast<uint8_t>(i);
    }
    skia_raster::BlendRowSolid(SkBlendMode::kSrc, row, src, coverage, 256);
    for (uint32_t i = 0; i < 256; ++i) {
      // The two ends are required to be the untouched destination and the plain source, not merely
      // what the float formula yields.
      ASSERT_EQ(row[i], i == 0 ? dst : i == 255 ? src : expected(src, dst, i))
          << std::hex << "src 0x" << src << " dst 0x" << dst << std::dec << " coverage " << i;
    }
  }
}

// Whole rows of an opaque colour kept under the destination (how a surface that ignores alpha
// is made opaque) match the formula over translucent and clear destinations too.
TEST(SkBlendTest, OpaqueColourUnderTheDestinationMatchesTheFormula) {
  const uint32_t destinations[] = {0x00000000, 0x80402010, 0x40404040, 0xFF336699, 0x01010000};
  // With an opaque source both modes reduce to d + s * (1 - da), so they share expectations. Red
  // of 0xFFCC3333 under 0x80402010 comes to 64 + 204 * 127 / 255, about 165.6.
  for (SkBlendMode mode : {SkBlendMode::kDstATop, SkBlendMode::kDstOver}) {
    for (uint32_t source : {0xFF000000u, 0xFFCC3333u}) {
      SkBitmap bitmap;
      ASSERT_TRUE(bitmap.tryAllocN32Pixels(std::size(destinations), 1));
      for (size_t i = 0; i < std::size(destinations); ++i) *bitmap.getAddr32(i, 0) = destinations[i];
      SkCanvas canvas(bitmap);
      // One call fills the whole row, so destinations of different alpha meet in the same run.
      canvas.drawColor(source, mode);
      for (size_t i = 0; i < std::size(destinations); ++i) {
        const C want = Reference(mode, FromPremulBytes(source), FromPremulBytes(destinations[i]));
        const C got = FromPremulBytes(*bitmap.getAddr32(i, 0));
        EXPECT_NEAR(got.r, want.r, 1 / 255.0) << static_cast<int>(mode) << " " << i;
        EXPECT_NEAR(got.g, want.g, 1 / 255.0) << static_cast<int>(mode) << " " << i;
        EXPECT_NEAR(got.b, want.b, 1 / 255.0) << static_cast<int>(mode) << " " << i;
        EXPECT_NEAR(got.a, want.a, 1 / 255.0) << static_cast<int>(mode) << " " << i;
      }
    }
  }
}

}  // namespace

namespace {

// Premultiplied pixels that differ from one to the next, alpha 0 and 255 among them.
std::vector<uint32_t> PremulPixels(int count, uint32_t seed) {
  std::vector<uint32_t> pixels;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The test for 17 comes first, so index 0 and index 221, a multiple of both, are transparent
    // rather than opaque.
    const uint32_t a = i % 17 == 0 ? 0 : i % 13 == 0 ? 255 : (seed >> 8) & 0xFF;
    const uint32_t r = (seed >> 3) % (a + 1);
    const uint32_t g = (seed >> 11) % (a + 1);
    const uint32_t b = (seed >> 19) % (a + 1);
    pixels.push_back(a << 24 | r << 16 | g << 8 | b);
  }
  return pixels;
}

// Rows under every coverage value, in runs of each length the row kernels split them into, give
// what each pixel blended alone gives, for a solid source and for one per pixel; and that is the
// blend's formula, interpolated by the coverage, within the two roundings of scaling a source-over
// source first.
TEST(SkBlendTest, CoveredRowsGiveThePixelsOfOnePixelAtATime) {
  // An odd count leaves a remainder for any loop that takes pixels in groups of even size.
  constexpr int kCount = 1021;
  std::vector<uint8_t> coverage;
  for (int i = 0; i < kCount; ++i) {
    // Runs of 1 to 12 equal values (full, none or partial), then every value in turn.
    const int run = i / 64 % 12 + 1;
    // The run length starts at 1 and grows by one every 64 entries, reaching 8 at 448. The partial
    // stretches use i * 7 cut to a byte, so their values differ from pixel to pixel: index 133
    // gives 931, stored as 163. From 512 on the low byte of the index steps through the coverages.
    coverage.push_back(i < 512 ? static_cast<uint8_t>((i / run) % 3 == 0 ? 255 : (i / run) % 3 == 1 ? 0 : i * 7)
                               : static_cast<uint8_t>(i));
  }
  const std::vector<uint32_t> sources = PremulPixels(kCount, 7);
  const std::vector<uint32_t> destinations = PremulPixels(kCount, 8);
  for (SkBlendMode mode : {SkBlendMode::kSrcOver, SkBlendMode::kMultiply, SkBlendMode::kSrc}) {
    for (bool solid : {true, false}) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " solid " << solid);
      std::vector<uint32_t> row = destinations;
      std::vector<uint32_t> alone = destinations;
      const uint32_t colour = 0xC0603010;
      if (solid) {
        skia_raster::BlendRowSolid(mode, row.data(), colour, coverage.data(), kCount);
      } else {
        skia_raster::BlendRow(mode, row.data(), sources.data(), coverage.data(), kCount);
      }
      for (int i = 0; i < kCount; ++i) {
        if (solid) {
          skia_raster::BlendRowSolid(mode, &alone[i], colour, &coverage[i], 1);
        } else {
          skia_raster::BlendRow(mode, &alone[i], &sources[i], &coverage[i], 1);
        }
        // Exact equality means the result of a pixel may not depend on its neighbours or on which
        // loop handled it.
        ASSERT_EQ(row[i], alone[i]) << i;
        const C s = FromPremulBytes(solid ? colour : sources[i]);
        const C d = FromPremulBytes(destinations[i]);
        const C full = Reference(mode, s, d);
        const C got = FromPremulBytes(row[i]);
        const double c = coverage[i] / 255.0;
        // Interpolates from the old destination towards the clamped blend: coverage 0 expects the
        // destination itself, 255 the full blend.
        ASSERT_NEAR(got.r * 255, (d.r + (std::clamp(full.r, 0.0, 1.0) - d.r) * c) * 255, 1.5) << i;
        ASSERT_NEAR(got.a * 255, (d.a + (std::clamp(full.a, 0.0, 1.0) - d.a) * c) * 255, 1.5) << i;
      }
    }
  }
}

// Rows faded by a paint's alpha give each pixel faded alone.
TEST(SkBlendTest, FadedRowsGiveThePixelsOfOnePixelAtATime) {
  const std::vector<uint32_t> pixels = PremulPixels(203, 9);
  for (int alpha : {0, 1, 127, 128, 254}) {
    std::vector<uint32_t> row = pixels;
    std::vector<uint32_t> alone = pixels;
    skia_raster::ScaleRow(row.data(), static_cast<uint8_t>(alpha), static_cast<int>(row.size()));
    for (size_t i = 0; i < alone.size(); ++i) {
      skia_raster::ScaleRow(&alone[i], static_cast<uint8_t>(alpha), 1);
      ASSERT_EQ(row[i], alone[i]) << "alpha " << alpha << " pixel " << i;
      const C p = FromPremulBytes(pixels[i]);
      // p.g is a fraction, so p.g * alpha is the ideal byte. A tolerance of one half demands the
      // nearest byte: green 200 at alpha 128 is 100.39 and must give 100. The tiny extra absorbs
      // error in the doubles.
      ASSERT_NEAR(FromPremulBytes(row[i]).g * 255, p.g * alpha, 0.5 + 1e-9) << i;
    }
  }
}

}  // namespace
