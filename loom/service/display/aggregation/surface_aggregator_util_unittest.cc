#include "loom/service/display/aggregation/surface_aggregator_util.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/transform.h"

namespace loom::surface_aggregator_util {
namespace {

struct Named {
  std::string name;
  gfx::Transform transform;
};

std::vector<Named> Transforms() {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  gfx::Transform rotated;
  rotated.Rotate(90);
  gfx::Transform in_depth;
  in_depth.Translate3d(-2.5f, 0, 1);
  return {
      {"identity", gfx::Transform()},
      {"moved", gfx::Transform::MakeTranslation(3, 4)},
      {"moved in depth", in_depth},
      {"moved by -0", gfx::Transform::MakeTranslation(-0.f, 0)},
      {"moved infinitely", gfx::Transform::MakeTranslation(kInfinity, 1)},
      {"moved by NaN", gfx::Transform::MakeTranslation(std::nanf(""), 1)},
      {"scaled", gfx::Transform::MakeScale(2, 3)},
      {"rotated", rotated},
  };
}

bool AllFinite(const gfx::Transform& transform) {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (!std::isfinite(transform.rc(row, col))) return false;
    }
  }
  return true;
}

// A state placed through a Placement gets the product a × b (where a factor is the identity,
// the other factor itself, infinities and all), and is said to be a translation only where it
// is one: the damage test then takes it for one without asking.
TEST(PlacementTest, AProductIsSaidToTranslateOnlyWhereItDoes) {
  for (const Named& a : Transforms()) {
    for (const Named& b : Transforms()) {
      SCOPED_TRACE(a.name + " x " + b.name);
      for (bool told : {false, true}) {
        // Telling a shape that is not a translation is not allowed.
        if (told && !a.transform.IsIdentityOrTranslation()) continue;
        gfx::Transform product;
        const bool translates = Placement(a.transform, told).SetToConcat(b.transform, product);

        if (AllFinite(a.transform) && AllFinite(b.transform)) {
          EXPECT_EQ(product, a.transform * b.transform);
        }
        EXPECT_TRUE(!translates || product.IsIdentityOrTranslation());
      }
    }
  }
}

// The shapes the copy of quads meets most are known without asking again.
TEST(PlacementTest, ProductsOfFiniteTranslationsAreKnownToTranslate) {
  const gfx::Transform moved = gfx::Transform::MakeTranslation(3, 4);
  const gfx::Transform cases[][2] = {{gfx::Transform(), moved},
                                     {moved, gfx::Transform()},
                                     {moved, gfx::Transform::MakeTranslation(-1, 2)}};
  for (const auto& c : cases) {
    gfx::Transform product;
    EXPECT_TRUE(Placement(c[0]).SetToConcat(c[1], product));
  }
}

// Bit for bit: a fast path that loses the sign of a zero or a NaN's bits shows.
bool SameBits(const gfx::Transform& a, const gfx::Transform& b) {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (std::bit_cast<uint64_t>(a.rc(row, col)) != std::bit_cast<uint64_t>(b.rc(row, col)))
        return false;
    }
  }
  return true;
}

TEST(ProductTest, GivesTheBitsOfTheFullProduct) {
  std::vector<Named> transforms = Transforms();
  // Offsets of -0, which a translation built by translating loses.
  gfx::Transform by_negative_zeros;
  for (int row = 0; row < 3; ++row) by_negative_zeros.set_rc(row, 3, -0.0);
  transforms.push_back({"moved by -0 in place", by_negative_zeros});
  transforms.push_back({"moved far", gfx::Transform::MakeTranslation(1e30f, -1e-30f)});
  for (const Named& a : transforms) {
    for (const Named& b : transforms) {
      SCOPED_TRACE(a.name + " x " + b.name);
      EXPECT_TRUE(SameBits(Product(a.transform, b.transform), a.transform * b.transform));
    }
  }
}

TEST(LowerBoundFromTest, FindsWhatALowerBoundFindsFromAnyStart) {
  // Runs of equal values and gaps, with values below, between and above them all.
  const std::vector<int> sorted = {1, 1, 2, 4, 4, 4, 7, 9, 10, 10, 13, 20, 21, 22, 30};
  const auto less = [](int a, int b) { return a < b; };
  for (size_t start = 0; start <= sorted.size(); ++start) {
    const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(start);
    for (int value = 0; value <= 31; ++value) {
      EXPECT_EQ(LowerBoundFrom(first, sorted.end(), value, less),
                std::lower_bound(first, sorted.end(), value, less))
          << "from " << start << " for " << value;
    }
  }
}

}  // namespace
}  // namespace loom::surface_aggregator_util
