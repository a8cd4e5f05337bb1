/*
 * Turns a transform's steps into GLSL text. GetShaderSource writes one helper function per step,
 * numbered by its place in steps_, then an entry point that passes the colour through them in that
 * order. The step's matrix, curve and luminance values become literals in the text, so transforms
 * that differ in them need different shaders. The formulas must stay in line with those the CPU
 * path uses, or the two results drift apart.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/gfx/color_transform.h"
#include "platform/gfx/color_transform_step.h"

namespace gfx {

namespace {

using Step = ColorTransformStep;

// A GLSL float literal: always with a point or an exponent.
std::string Float(float value) {
  char text[32];
  // Nine significant digits are enough to bring any finite float back to the same value.
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  std::string out = text;
  // GLSL ES 1.00 does not convert int to float, so a bare "1" would not compile in float
  // arithmetic. 1 becomes "1.0", while "1e+10" is already a float literal.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// The body of a function of `x` (>= 0) that sets `y`, for one direction of `fn`.
std::string TransferBody(const TransferFunction& fn, bool to_linear) {
  std::string s;
  switch (fn.type) {
    case TransferFunction::Type::kParametric: {
      const auto& [g, a, b, c, d, e, f] = fn.params;
      if (to_linear) {
        s += "  if (x >= " + Float(d) + ")\n";
        // GLSL leaves pow undefined for a negative base, hence the max with 0.0.
        s += "    y = pow(max(" + Float(a) + " * x + " + Float(b) + ", 0.0), " + Float(g) + ") + " +
             Float(e) + ";\n";
        s += "  else\n";
        s += "    y = " + Float(c) + " * x + " + Float(f) + ";\n";
      } else {
        // With no linear segment every value takes the power branch.
        const float threshold = c == 0.f ? -1.f : c * d + f;
        // The threshold is the linear segment's value at x = d. For the sRGB curve, c = 1/12.92, d
        // = 0.04045 and f = 0 give about 0.00313. When c is 0, x >= 0 always passes the -1 test,
        // so the branch that divides by c never runs.
        s += "  if (x >= " + Float(threshold) + ")\n";
        s += "    y = (pow(max(x - " + Float(e) + ", 0.0), " + Float(1.f / g) + ") - " + Float(b) +
             ") / " + Float(a) + ";\n";
        s += "  else\n";
        s += "    y = (x - " + Float(f) + ") / " + Float(c) + ";\n";
      }
      break;
    }
    case TransferFunction::Type::kPQ:
      if (to_linear) {
        // Past 1.0 the curve's denominator heads for zero and below it.
        s += "  ColorTransformPrecision float p = pow(min(x, 1.0), " + Float(1.f / kPQm2) + ");\n";
        // At x = 0, p is 0 and the max turns the negative p - c1 into black. At x = 1, numerator
        // and denominator are both 0.1640625, so y is exactly the scale, up to rounding.
        s += "  y = pow(max(p - " + Float(kPQc1) + ", 0.0) / (" + Float(kPQc2) + " - " +
             Float(kPQc3) + " * p), " + Float(1.f / kPQm1) + ") * " + Float(fn.scale) + ";\n";
      } else {
        s += "  ColorTransformPrecision float p = pow(x / " + Float(fn.scale) + ", " +
             Float(kPQm1) + ");\n";
        s += "  y = pow((" + Float(kPQc1) + " + " + Float(kPQc2) + " * p) / (1.0 + " +
             Float(kPQc3) + " * p), " + Float(kPQm2) + ");\n";
      }
      break;
    case TransferFunction::Type::kHLG:
      if (to_linear) {
        // Both pieces meet at 0.5, where 0.25 / 3 is 1/12; the inverse below therefore switches at
        // 1/12.
        s += "  if (x <= 0.5)\n";
        s += "    y = x * x / 3.0;\n";
        s += "  else\n";
        s += "    y = (exp((x - " + Float(kHLGc) + ") / " + Float(kHLGa) + ") + " + Float(kHLGb) +
             ") / 12.0;\n";
        s += "  y = y * " + Float(fn.scale) + ";\n";
      } else {
        s += "  ColorTransformPrecision float e = x / " + Float(fn.scale) + ";\n";
        s += "  if (e <= " + Float(1.f / 12.f) + ")\n";
        s += "    y = sqrt(3.0 * e);\n";
        s += "  else\n";
        s += "    y = " + Float(kHLGa) + " * log(12.0 * e - " + Float(kHLGb) + ") + " +
             Float(kHLGc) + ";\n";
      }
      break;
  }
  return s;
}

// Definitions and calls both take their names from here, so they cannot disagree.
std::string StepFunctionName(size_t index) { return "ColorTransformStep" + std::to_string(index); }

// A helper per step, applied per channel for transfer functions and to the whole colour
// otherwise.
std::string StepFunction(const Step& step, size_t index) {
  const std::string name = StepFunctionName(index);
  std::string s;
  switch (step.kind) {
    case Step::Kind::kMatrix: {
      // With rows of four, m[0], m[4], m[8] form the first column, and m[3], m[7], m[11] are the
      // offsets added after the product.
      const auto& m = step.matrix;
      s += "ColorTransformPrecision vec3 " + name + "(ColorTransformPrecision vec3 color) {\n";
      // mat3 takes columns.
      s += "  return mat3(" + Float(m[0]) + ", " + Float(m[4]) + ", " + Float(m[8]) + ", " +
           Float(m[1]) + ", " + Float(m[5]) + ", " + Float(m[9]) + ", " + Float(m[2]) + ", " +
           Float(m[6]) + ", " + Float(m[10]) + ") * color + vec3(" + Float(m[3]) + ", " +
           Float(m[7]) + ", " + Float(m[11]) + ");\n";
      s += "}\n";
      break;
    }
    case Step::Kind::kToLinear:
    case Step::Kind::kFromLinear:
      s += "ColorTransformPrecision float " + name + "Channel(ColorTransformPrecision float v) {\n";
      // The curve bodies expect x >= 0, so the sign is taken off here and put back on return.
      s += "  ColorTransformPrecision float x = abs(v);\n";
      s += "  ColorTransformPrecision float y;\n";
      s += TransferBody(step.transfer, step.kind == Step::Kind::kToLinear);
      s += "  return v < 0.0 ? -y : y;\n";
      s += "}\n";
      s += "ColorTransformPrecision vec3 " + name + "(ColorTransformPrecision vec3 color) {\n";
      s += "  return vec3(" + name + "Channel(color.r), " + name + "Channel(color.g), " + name +
           "Channel(color.b));\n";
      s += "}\n";
      break;
    case Step::Kind::kToneMap: {
      // With r = max_input / max_output, the gain at m = max_input is (1 + 1/r) / (1 + r) = 1/r,
      // which lands on max_output. For 4 and 1, the gain at 4 is 1.25 / 5 = 0.25, giving 1.
      const float relative_max = step.max_input / step.max_output;
      s += "ColorTransformPrecision vec3 " + name + "(ColorTransformPrecision vec3 color) {\n";
      s += "  ColorTransformPrecision float m = max(max(color.r, color.g), color.b);\n";
      s += "  if (m <= 0.0) return color;\n";
      s += "  ColorTransformPrecision float x = m / " + Float(step.max_output) + ";\n";
      // One gain for all three channels keeps their ratios, and so the hue.
      s += "  return color * ((1.0 + x / " + Float(relative_max * relative_max) +
           ") / (1.0 + x));\n";
      s += "}\n";
      break;
    }
  }
  return s;
}

}  // namespace

std::string ColorTransform::GetShaderSource() const {
  if (steps_.empty()) return "vec3 DoColorConversion(vec3 color) {\n  return color;\n}\n";
  // PQ's steep curve needs more than the 11 bits of mantissa that mediump may give.
  std::string s =
      "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
      "  #define ColorTransformPrecision highp\n"
      "#else\n"
      "  #define ColorTransformPrecision mediump\n"
      "#endif\n";
  // GLSL needs a function declared before it is called, so the helpers precede the entry point.
  for (size_t i = 0; i < steps_.size(); ++i) s += StepFunction(steps_[i], i);
  s += "vec3 DoColorConversion(vec3 color) {\n";
  s += "  ColorTransformPrecision vec3 c = color;\n";
  for (size_t i = 0; i < steps_.size(); ++i) s += "  c = " + StepFunctionName(i) + "(c);\n";
  s += "  return c;\n";
  s += "}\n";
  return s;
}

}  // namespace gfx
