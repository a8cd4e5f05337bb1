/*
 * Turns a ColorTransform's steps into a list of operations and runs each over whole rows of
 * separate r, g and b floats, in place. The constructor folds neighbouring curves into one table;
 * Run then walks the list in order, each operation reading what the last one wrote. Both public
 * entry points share Run and differ in whether the count is known at compile time.
 */
#include "platform/gfx/tabulated_color_transform.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "platform/gfx/color_transform_step.h"

namespace gfx {
namespace {

using Kind = ColorTransformStep::Kind;

bool IsCurve(Kind kind) { return kind == Kind::kToLinear || kind == Kind::kFromLinear; }

// Each takes the count as an int, or as a constant whose loops compile to vector instructions.
template <typename Count>
void ApplyMatrix(const std::array<float, 12>& m, float* __restrict r, float* __restrict g,
                 float* __restrict b, Count count) {
  for (int i = 0; i < count; ++i) {
    // All three inputs are read before any is written, since each output needs them and overwrites
    // one.
    const float x = r[i], y = g[i], z = b[i];
    r[i] = m[0] * x + m[1] * y + m[2] * z + m[3];
    g[i] = m[4] * x + m[5] * y + m[6] * z + m[7];
    b[i] = m[8] * x + m[9] * y + m[10] * z + m[11];
  }
}

void ApplyTable(const TransferFunctionTable& table, float* values, int count) {
  table.EvaluateRow(values, count);
}

template <typename Count>
void ApplyToneMap(float max_input, float max_output, float* __restrict r, float* __restrict g,
                  float* __restrict b, Count count) {
  for (int i = 0; i < count; ++i) {
    const float m = std::max({r[i], g[i], b[i]});
    // Skips black and all-negative colours, which would otherwise divide out badly or gain nothing
    // from scaling, and a not-a-number maximum, for which the comparison is also false.
    if (!(m > 0.f)) continue;
    // One scale for all three components keeps their ratios, and so the hue.
    const float scale = ToneMapScale(m, max_input, max_output);
    r[i] *= scale;
    g[i] *= scale;
    b[i] *= scale;
  }
}

}  // namespace

TabulatedColorTransform::TabulatedColorTransform(const ColorTransform& transform) {
  const std::vector<ColorTransformStep>& steps = transform.steps();
  for (size_t i = 0; i < steps.size(); ++i) {
    const ColorTransformStep& step = steps[i];
    Op op;
    op.kind = step.kind;
    if (IsCurve(step.kind)) {
      std::vector<TransferFunctionTable::Curve> curves;
      for (; i < steps.size() && IsCurve(steps[i].kind); ++i)
        curves.push_back({steps[i].transfer, steps[i].kind == Kind::kToLinear});
      // The inner loop stops on the first step that is not a curve, and the outer ++i would skip
      // it. For curve, curve, matrix it stops at 2; this makes it 1, and the outer loop resumes at
      // 2.
      --i;
      op.table = std::make_unique<TransferFunctionTable>(std::move(curves));
    }
    // Copied for each kind of step, though Run reads only the fields that belong to op.kind.
    op.matrix = step.matrix;
    op.max_input = step.max_input;
    op.max_output = step.max_output;
    ops_.push_back(std::move(op));
  }
}

TabulatedColorTransform::~TabulatedColorTransform() = default;

void TabulatedColorTransform::Transform(float* r, float* g, float* b, int count) const {
  Run(r, g, b, count);
}

void TabulatedColorTransform::TransformRow(float* r, float* g, float* b) const {
  Run(r, g, b, std::integral_constant<int, kRow>());
}

template <typename Count>
void TabulatedColorTransform::Run(float* r, float* g, float* b, Count count) const {
  for (const Op& op : ops_) {
    switch (op.kind) {
      case Kind::kMatrix:
        ApplyMatrix(op.matrix, r, g, b, count);
        break;
      // A merged run carries the kind of its first curve, but its table already holds each curve's
      // direction, so both kinds are handled alike.
      case Kind::kToLinear:
      case Kind::kFromLinear:
        ApplyTable(*op.table, r, count);
        ApplyTable(*op.table, g, count);
        ApplyTable(*op.table, b, count);
        break;
      case Kind::kToneMap:
        ApplyToneMap(op.max_input, op.max_output, r, g, b, count);
        break;
    }
  }
}

}  // namespace gfx
