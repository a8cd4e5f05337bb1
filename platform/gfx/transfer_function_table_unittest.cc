#include "platform/gfx/transfer_function_table.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "gtest/gtest.h"

namespace gfx {
namespace {

using Curve = TransferFunctionTable::Curve;

TransferFunction Parametric(ColorSpace::TransferParams params) {
  TransferFunction fn;
  fn.params = params;
  return fn;
}

TransferFunction Hdr(TransferFunction::Type type, float scale) {
  TransferFunction fn;
  fn.type = type;
  fn.scale = scale;
  return fn;
}

const TransferFunction kSrgbCurve =
    Parametric({2.4f, 1.f / 1.055f, 0.055f / 1.055f, 1.f / 12.92f, 0.04045f, 0.f, 0.f});
const TransferFunction kBT709Curve =
    Parametric({1.f / 0.45f, 1.f / 1.099f, 0.099f / 1.099f, 1.f / 4.5f, 0.081f, 0.f, 0.f});
const TransferFunction kGamma22Curve = Parametric({2.2f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f});
const TransferFunction kPQCurve = Hdr(TransferFunction::Type::kPQ, 10000.f / 203.f);
const TransferFunction kHLGCurve = Hdr(TransferFunction::Type::kHLG, 1.f / 0.26496256f);

struct TableCase {
  const char* name;
  std::vector<Curve> curves;
  // Allowed error, relative to the exact value where that is past 1: a tenth of an 8-bit level
  // for encoded values, where a kink in a curve costs the most.
  float tolerance;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TransferFunctionTableTest : public testing::TestWithParam<TableCase> {};

// Every 8-bit level, and a dense sweep from far below the table to past its top, both signs.
TEST_P(TransferFunctionTableTest, FollowsTheExactCurves) {
  const TableCase& c = GetParam();
  const TransferFunctionTable table(c.curves);
  std::vector<float> inputs = {0.f, -0.f, 1e-30f, 300.f, 1e6f};
  for (int level = 0; level <= 1023; ++level) inputs.push_back(level / 1023.f);
  for (float x = 1e-9f; x < 400.f; x *= 1.0137f) inputs.push_back(x);
  for (float x : inputs) {
    for (float v : {x, -x}) {
      const float exact = table.Exact(v);
      if (!std::isfinite(exact)) {
        EXPECT_EQ(table.Evaluate(v), exact) << "at " << v;
        continue;
      }
      EXPECT_NEAR(table.Evaluate(v), exact, c.tolerance * std::max(1.f, std::abs(exact)))
          << "at " << v;
    }
  }
  EXPECT_TRUE(std::isnan(table.Evaluate(std::nanf(""))));

  // A row gives each value what Evaluate gives it, to the bit, however the values mix.
  std::vector<float> row;
  for (float x : inputs) row.insert(row.end(), {x, -x});
  row.push_back(std::nanf(""));
  std::vector<float> evaluated = row;
  table.EvaluateRow(evaluated.data(), static_cast<int>(evaluated.size()));
  for (size_t i = 0; i + 1 < row.size(); ++i)
    ASSERT_EQ(evaluated[i], table.Evaluate(row[i])) << "at " << row[i];
  EXPECT_TRUE(std::isnan(evaluated.back()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferFunctionTableTest,
    testing::Values(TableCase{"SrgbToLinear", {{kSrgbCurve, true}}, 4e-4f},
                    TableCase{"SrgbFromLinear", {{kSrgbCurve, false}}, 4e-4f},
                    TableCase{"Gamma22FromLinear", {{kGamma22Curve, false}}, 1e-3f},
                    TableCase{"BT709ThenSrgb", {{kBT709Curve, true}, {kSrgbCurve, false}}, 4e-4f},
                    TableCase{"PQToLinear", {{kPQCurve, true}}, 2e-3f},
                    TableCase{"PQFromLinear", {{kPQCurve, false}}, 4e-4f},
                    TableCase{"HLGToLinear", {{kHLGCurve, true}}, 1.5e-3f},
                    TableCase{"HLGFromLinear", {{kHLGCurve, false}}, 1e-3f}),
    [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gfx
