/*
 * Generates the GLSL that blends a fragment with a backdrop read from a texture, so the blending
 * happens inside the shader. For the mode in blend_mode_, GetBlendFunctions joins the text from
 * Helpers, a Blend function whose colour line comes from ResultColor, and ApplyBlendMode, which
 * samples the backdrop and calls Blend. Source and destination are premultiplied. Helpers and
 * ResultColor switch over the same mode separately, so an expression that calls a GLSL function
 * needs its definition from Helpers, or the shader fails to compile.
 */
#include <string>

#include "loom/service/display/gl/gl_renderer_shader.h"

namespace loom {

namespace {

// Per channel, for premultiplied source and destination.
constexpr char kHardLight[] = R"(
vec3 hardLight(vec4 src, vec4 dst) {
  vec3 result;
  result.r = (2.0 * src.r <= src.a) ? (2.0 * src.r * dst.r)
      : (src.a * dst.a - 2.0 * (dst.a - dst.r) * (src.a - src.r));
  result.g = (2.0 * src.g <= src.a) ? (2.0 * src.g * dst.g)
      : (src.a * dst.a - 2.0 * (dst.a - dst.g) * (src.a - src.g));
  result.b = (2.0 * src.b <= src.a) ? (2.0 * src.b * dst.b)
      : (src.a * dst.a - 2.0 * (dst.a - dst.b) * (src.a - src.b));
  result.rgb += src.rgb * (1.0 - dst.a) + dst.rgb * (1.0 - src.a);
  return result;
}
)";

// The two early returns avoid work on a zero destination and a division by zero when srcc equals
// srca. The zero destination is tested first, so black stays black even under a full source. With
// both alphas 1, srcc 0.5 and dstc 0.25 give min(1, 0.25 / 0.5) = 0.5.
constexpr char kDodge[] = R"(
float getColorDodgeComponent(float srcc, float srca, float dstc, float dsta) {
  if (0.0 == dstc)
    return srcc * (1.0 - dsta);
  float d = srca - srcc;
  if (0.0 == d)
    return srca * dsta + srcc * (1.0 - dsta) + dstc * (1.0 - srca);
  d = min(dsta, dstc * srca / d);
  return d * srca + srcc * (1.0 - dsta) + dstc * (1.0 - srca);
}
)";

// Mirror image of the dodge: a full destination is tested before a zero source, so white stays
// white under black, and the second test keeps srcc out of the divisor at zero. With both alphas
// 1, srcc 0.5 and dstc 0.75 give 1 - 0.25 / 0.5 = 0.5.
constexpr char kBurn[] = R"(
float getColorBurnComponent(float srcc, float srca, float dstc, float dsta) {
  if (dsta == dstc)
    return srca * dsta + srcc * (1.0 - dsta) + dstc * (1.0 - srca);
  if (0.0 == srcc)
    return dstc * (1.0 - srca);
  float d = max(0.0, dsta - (dsta - dstc) * srca / srcc);
  return srca * d + srcc * (1.0 - dsta) + dstc * (1.0 - srca);
}
)";

// Two of the three pieces divide by dsta or its square, so callers must rule out a zero
// destination alpha first; ResultColor does. With both alphas 1, srcc 0.25 and dstc 0.5 take the
// first piece: 0.125 + 0.25 = 0.375.
constexpr char kSoftLight[] = R"(
float getSoftLightComponent(float srcc, float srca, float dstc, float dsta) {
  if (2.0 * srcc <= srca) {
    return (dstc * dstc * (srca - 2.0 * srcc)) / dsta +
        (1.0 - dsta) * srcc + dstc * (-srca + 2.0 * srcc + 1.0);
  } else if (4.0 * dstc <= dsta) {
    float DSqd = dstc * dstc;
    float DCub = DSqd * dstc;
    float DaSqd = dsta * dsta;
    float DaCub = DaSqd * dsta;
    return (-DaCub * srcc + DaSqd * (srcc - dstc * (3.0 * srca - 6.0 * srcc - 1.0)) +
        12.0 * dsta * DSqd * (srca - 2.0 * srcc) - 16.0 * DCub * (srca - 2.0 * srcc)) / DaSqd;
  }
  return -sqrt(dsta * dstc) * (srca - 2.0 * srcc) - dsta * srcc +
      dstc * (srca - 2.0 * srcc + 1.0) + srcc;
}
)";

// The weights add up to 1, so adding diff to each channel moves the luminance by exactly diff.
// Channels pushed outside 0..alpha are then pulled towards the luminance: with outLum 0.3 and
// minComp -0.2 the factor is 0.3 / 0.5 = 0.6, which brings the minimum to 0. The inequality tests
// prevent a division by zero for greys.
constexpr char kLuminance[] = R"(
float luminance(vec3 color) { return dot(vec3(0.3, 0.59, 0.11), color); }

vec3 set_luminance(vec3 hueSat, float alpha, vec3 lumColor) {
  float diff = luminance(lumColor - hueSat);
  vec3 outColor = hueSat + diff;
  float outLum = luminance(outColor);
  float minComp = min(min(outColor.r, outColor.g), outColor.b);
  float maxComp = max(max(outColor.r, outColor.g), outColor.b);
  if (minComp < 0.0 && outLum != minComp) {
    outColor = outLum + ((outColor - vec3(outLum)) * outLum) / (outLum - minComp);
  }
  if (maxComp > alpha && maxComp != outLum) {
    outColor = outLum + ((outColor - vec3(outLum)) * (alpha - outLum)) / (maxComp - outLum);
  }
  return outColor;
}
)";

// The swizzle on each assignment lists the channels from smallest to largest, matching the
// helper's result order of 0, scaled middle, sat. Channels 0.2, 0.5, 0.8 with sat 0.3 become 0,
// 0.15, 0.3. A grey has no spread to divide by and turns into zero.
constexpr char kSaturation[] = R"(
float saturation(vec3 color) {
  return max(max(color.r, color.g), color.b) - min(min(color.r, color.g), color.b);
}

vec3 set_saturation_helper(float minComp, float midComp, float maxComp, float sat) {
  if (minComp < maxComp)
    return vec3(0.0, sat * (midComp - minComp) / (maxComp - minComp), sat);
  return vec3(0.0);
}

vec3 set_saturation(vec3 hueLumColor, vec3 satColor) {
  float sat = saturation(satColor);
  if (hueLumColor.r <= hueLumColor.g) {
    if (hueLumColor.g <= hueLumColor.b) {
      hueLumColor.rgb = set_saturation_helper(hueLumColor.r, hueLumColor.g, hueLumColor.b, sat);
    } else if (hueLumColor.r <= hueLumColor.b) {
      hueLumColor.rbg = set_saturation_helper(hueLumColor.r, hueLumColor.b, hueLumColor.g, sat);
    } else {
      hueLumColor.brg = set_saturation_helper(hueLumColor.b, hueLumColor.r, hueLumColor.g, sat);
    }
  } else if (hueLumColor.r <= hueLumColor.b) {
    hueLumColor.grb = set_saturation_helper(hueLumColor.g, hueLumColor.r, hueLumColor.b, sat);
  } else if (hueLumColor.g <= hueLumColor.b) {
    hueLumColor.gbr = set_saturation_helper(hueLumColor.g, hueLumColor.b, hueLumColor.r, sat);
  } else {
    hueLumColor.bgr = set_saturation_helper(hueLumColor.b, hueLumColor.g, hueLumColor.r, sat);
  }
  return hueLumColor;
}
)";

// What the non-separable modes add to their blended colour.
constexpr char kNonSeparableTail[] = " + (1.0 - src.a) * dst.rgb + (1.0 - dst.a) * src.rgb";

// Modes that reach the default have a ResultColor expression built from operators and GLSL
// built-ins alone, so they need no extra text.
std::string Helpers(BlendMode mode) {
  switch (mode) {
    case kBlendModeOverlay:
    case kBlendModeHardLight:
      return kHardLight;
    case kBlendModeColorDodge:
      return kDodge;
    case kBlendModeColorBurn:
      return kBurn;
    case kBlendModeSoftLight:
      return kSoftLight;
    // These two call set_saturation inside set_luminance, hence both blocks; the next pair needs
    // only the first.
    case kBlendModeHue:
    case kBlendModeSaturation:
      return std::string(kLuminance) + kSaturation;
    case kBlendModeColor:
    case kBlendModeLuminosity:
      return kLuminance;
    default:
      return "";
  }
}

// Builds a vec3 constructor with one call per channel, beginning "vec3(f(src.r, src.a, dst.r,
// dst.a), f(src.g, ..." for a function f. The GLSL function must take its arguments in that order.
std::string PerChannel(const char* function) {
  std::string s = "vec3(";
  const char* channels[] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    const std::string c = channels[i];
    s += std::string(i ? ", " : "") + function + "(src." + c + ", src.a, dst." + c + ", dst.a)";
  }
  return s + ")";
}

// The expression of the result's premultiplied colour.
std::string ResultColor(BlendMode mode) {
  switch (mode) {
    case kBlendModeNormal:
      return "src.rgb + dst.rgb * (1.0 - src.a)";
    case kBlendModeDestinationIn:
      return "dst.rgb * src.a";
    case kBlendModeScreen:
      return "src.rgb + (1.0 - src.rgb) * dst.rgb";
    // Overlay is hard light with the roles swapped, so the destination picks the branch. The
    // uncovered parts added at the end of hardLight are symmetric and survive the swap.
    case kBlendModeOverlay:
      return "hardLight(dst, src)";
    // Takes the smaller of source over destination and destination over source.
    case kBlendModeDarken:
      return "min((1.0 - src.a) * dst.rgb + src.rgb, (1.0 - dst.a) * src.rgb + dst.rgb)";
    case kBlendModeLighten:
      return "max((1.0 - src.a) * dst.rgb + src.rgb, (1.0 - dst.a) * src.rgb + dst.rgb)";
    case kBlendModeColorDodge:
      return PerChannel("getColorDodgeComponent");
    case kBlendModeColorBurn:
      return PerChannel("getColorBurnComponent");
    case kBlendModeHardLight:
      return "hardLight(src, dst)";
    // Guards the divisions by dst.a in the helper; with an empty destination the result is just
    // the source.
    case kBlendModeSoftLight:
      return "dst.a == 0.0 ? src.rgb : " + PerChannel("getSoftLightComponent");
    case kBlendModeDifference:
      return "src.rgb + dst.rgb - 2.0 * min(src.rgb * dst.a, dst.rgb * src.a)";
    case kBlendModeExclusion:
      return "dst.rgb + src.rgb - 2.0 * dst.rgb * src.rgb";
    case kBlendModeMultiply:
      return "(1.0 - src.a) * dst.rgb + (1.0 - dst.a) * src.rgb + src.rgb * dst.rgb";
    // Each colour is scaled by the other's alpha, so both lie within 0..src.a * dst.a, the limit
    // passed to set_luminance. Hue comes from the source, saturation and luminance from the
    // destination.
    case kBlendModeHue:
      return std::string(
                 "set_luminance(set_saturation(src.rgb * dst.a, dst.rgb * src.a), "
                 "dst.a * src.a, dst.rgb * src.a)") +
             kNonSeparableTail;
    case kBlendModeSaturation:
      return std::string(
                 "set_luminance(set_saturation(dst.rgb * src.a, src.rgb * dst.a), "
                 "dst.a * src.a, dst.rgb * src.a)") +
             kNonSeparableTail;
    case kBlendModeColor:
      return std::string("set_luminance(src.rgb * dst.a, src.a * dst.a, dst.rgb * src.a)") +
             kNonSeparableTail;
    // The reverse of the mode above: hue and saturation from the destination, luminance from the
    // source.
    case kBlendModeLuminosity:
      return std::string("set_luminance(dst.rgb * src.a, src.a * dst.a, src.rgb * dst.a)") +
             kNonSeparableTail;
    // GetShaderString skips the blend text for this mode, so the fallback below only completes the
    // function.
    case kBlendModeNone:
      break;
  }
  return "src.rgb";
}

}  // namespace

// Returns text to be placed ahead of main, because GLSL needs a function declared before its use.
// It carries its own precision statement since it comes before the one in GetShaderSource.
std::string FragmentShader::GetBlendFunctions() const {
  std::string s = "precision mediump float;";
  s += Helpers(blend_mode_);
  s += "\nvec4 Blend(vec4 src, vec4 dst) {\n";
  s += "  vec4 result;\n";
  // Destination-in keeps just the overlap of the two alphas; the other modes use source-over
  // coverage. Two alphas of 0.5 give 0.25 and 0.75 respectively.
  s += blend_mode_ == kBlendModeDestinationIn ? "  result.a = src.a * dst.a;\n"
                                              : "  result.a = src.a + (1.0 - src.a) * dst.a;\n";
  s += "  result.rgb = " + ResultColor(blend_mode_) + ";\n";
  s += "  return result;\n";
  s += "}\n";
  // Window coordinates: at medium precision a driver may round them off a texel's centre,
  // which the linear filter then mixes with a neighbour.
  s += "#ifdef GL_FRAGMENT_PRECISION_HIGH\n";
  s += "#define BackdropPrecision highp\n";
  s += "#else\n";
  s += "#define BackdropPrecision mediump\n";
  s += "#endif\n";
  s += "uniform sampler2D s_backdropTexture;\n";
  s += "uniform sampler2D s_originalBackdropTexture;\n";
  s += "uniform BackdropPrecision vec4 backdropRect;\n";
  // The signature depends on mask_for_background_, and the call written by GetShaderSource has to
  // pass a matching number of arguments.
  s += mask_for_background_ ? "vec4 ApplyBlendMode(vec4 src, float mask) {\n"
                            : "vec4 ApplyBlendMode(vec4 src) {\n";
  s += "  BackdropPrecision vec2 bgTexCoord = gl_FragCoord.xy - backdropRect.xy;\n";
  // backdropRect.zw are scale factors, not a size: for a backdrop 200 pixels wide, z must be
  // 1/200, so an offset of 50.5 pixels maps to 0.2525.
  s += "  bgTexCoord *= backdropRect.zw;\n";
  s += "  vec4 backdrop = texture2D(s_backdropTexture, bgTexCoord);\n";
  // A mask of 0 selects the original backdrop and 1 the other one, with a linear mix between.
  if (mask_for_background_) {
    s += "  vec4 original_backdrop = texture2D(s_originalBackdropTexture, bgTexCoord);\n";
    s += "  vec4 dst = mix(original_backdrop, backdrop, mask);\n";
  } else {
    s += "  vec4 dst = backdrop;\n";
  }
  s += "  return Blend(src, dst);\n";
  s += "}\n";
  return s;
}

}  // namespace loom
