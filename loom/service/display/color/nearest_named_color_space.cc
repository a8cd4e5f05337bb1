/*
 * Replaces the custom parts of a colour space with named ones by least squared distance. The
 * transfer and the primaries are matched separately: a curve is sampled and compared with a table
 * of named curves, a matrix is compared entry by entry with the standard ones. Both searches start
 * from a default answer, so input that compares with nothing still gives a named result.
 */
#include "loom/service/display/color/nearest_named_color_space.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "platform/gfx/color_primaries.h"

namespace loom {
namespace {

using PrimaryID = gfx::ColorSpace::PrimaryID;
using TransferID = gfx::ColorSpace::TransferID;
using TransferParams = gfx::ColorSpace::TransferParams;

struct NamedCurve {
  TransferID id;
  TransferParams params;
};

constexpr TransferParams kSRGBParams = {2.4f, 1.f / 1.055f, 0.055f / 1.055f, 1.f / 12.92f, 0.04045f,
                                        0.f,  0.f};
// With d at 0, inputs from 0 up take the power branch, so c and f play no part.
constexpr TransferParams Gamma(float g) { return {g, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f}; }

// The first entry of each table is also the fallback of NearestCurve, so the order matters.
constexpr NamedCurve kSDRCurves[] = {
    {TransferID::kSRGB, kSRGBParams},
    {TransferID::kBT709,
     {1.f / 0.45f, 1.f / 1.099f, 0.099f / 1.099f, 1.f / 4.5f, 0.081f, 0.f, 0.f}},
    {TransferID::kGamma18, Gamma(1.8f)},
    {TransferID::kGamma22, Gamma(2.2f)},
    {TransferID::kGamma24, Gamma(2.4f)},
    {TransferID::kGamma28, Gamma(2.8f)},
    {TransferID::kLinear, Gamma(1.f)},
};
constexpr NamedCurve kHDRCurves[] = {
    {TransferID::kSRGBHDR, kSRGBParams},
    {TransferID::kLinearHDR, Gamma(1.f)},
};

// y = (a*x + b)^g + e for x >= d, else c*x + f.
float ToLinear(const TransferParams& p, float x) {
  const auto& [g, a, b, c, d, e, f] = p;
  // The clamp keeps a negative base from making pow return NaN for a fractional exponent. With the
  // sRGB parameters, x = 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
  return x >= d ? std::pow(std::max(a * x + b, 0.f), g) + e : c * x + f;
}

// Not a number when a parameter is not finite: such a curve is near nothing.
float CurveDistance(const TransferParams& a, const TransferParams& b) {
  constexpr int kSamples = 8;
  float sum = 0.f;
  for (int i = 1; i <= kSamples; ++i) {
    // Samples run from 0.125 to 1, above the linear toes of the sRGB and BT.709 entries, which end
    // at 0.04045 and 0.081.
    const float x = static_cast<float>(i) / kSamples;
    const float d = ToLinear(a, x) - ToLinear(b, x);
    sum += d * d;
  }
  return sum;
}

TransferID NearestCurve(const TransferParams& params, std::span<const NamedCurve> curves) {
  TransferID nearest = curves.front().id;
  float least = std::numeric_limits<float>::infinity();
  for (const NamedCurve& curve : curves) {
    const float distance = CurveDistance(params, curve.params);
    // A NaN or infinite distance fails this test, and a tie keeps the earlier entry.
    if (distance < least) {
      least = distance;
      nearest = curve.id;
    }
  }
  return nearest;
}

PrimaryID NearestPrimaries(const gfx::ColorSpace::PrimaryMatrix& matrix) {
  PrimaryID nearest = PrimaryID::kBT709;
  double least = std::numeric_limits<double>::infinity();
  for (int id = static_cast<int>(PrimaryID::kBT709); id < static_cast<int>(PrimaryID::kCustom);
       ++id) {
    const std::optional<gfx::ColorMatrix3> named =
        gfx::StandardPrimariesToXYZD50(static_cast<PrimaryID>(id));
    // Ids without a standard matrix cannot be candidates.
    if (!named) continue;
    double distance = 0;
    for (size_t i = 0; i < matrix.size(); ++i) {
      const double d = static_cast<double>(matrix[i]) - (*named)[i];
      distance += d * d;
    }
    if (distance < least) {
      least = distance;
      nearest = static_cast<PrimaryID>(id);
    }
  }
  return nearest;
}

}  // namespace

// The three transfers refused here are the ones NearestNamedColorSpace replaces; the two lists
// must stay in step, or a space could come back still custom.
bool IsNamedColorSpace(const gfx::ColorSpace& space) {
  const TransferID transfer = space.transfer();
  return space.primaries() != PrimaryID::kCustom && transfer != TransferID::kCustom &&
         transfer != TransferID::kCustomHDR && transfer != TransferID::kPiecewiseHDR;
}

gfx::ColorSpace NearestNamedColorSpace(const gfx::ColorSpace& space) {
  if (IsNamedColorSpace(space)) return space;
  TransferID transfer = space.transfer();
  if (transfer == TransferID::kCustom) {
    transfer = NearestCurve(space.transfer_params(), kSDRCurves);
  } else if (transfer == TransferID::kCustomHDR || transfer == TransferID::kPiecewiseHDR) {
    transfer = NearestCurve(space.transfer_params(), kHDRCurves);
  }
  const PrimaryID primaries = space.primaries() == PrimaryID::kCustom
                                  ? NearestPrimaries(space.custom_primary_matrix())
                                  : space.primaries();
  // This constructor call passes no custom matrix or curve parameters, so none of the client's
  // numbers remain.
  return gfx::ColorSpace(primaries, transfer, space.matrix(), space.range());
}

}  // namespace loom
