/*
 * Supplies the GLSL that fades a fragment out beyond the rounded corners of a rectangle given in
 * window coordinates, with a separate radius for each corner.
 */
#include <string>

#include "loom/service/display/gl/gl_renderer_shader.h"

namespace loom {

// In roundedCornerRect, xy is the origin and zw the size. The one-hot selector's dot product with
// the radii yields the matching radius, or zero outside the corner squares, where the colour
// passes unchanged. The edge is two pixels wide: for a radius of 10, a distance of 9 keeps the
// colour, 10 halves it and 11 clears it. Scaling all four channels keeps it premultiplied.
std::string FragmentShader::GetRoundedCornerFunctions() const {
  return R"(precision mediump float;
#ifdef GL_FRAGMENT_PRECISION_HIGH
  #define RoundedCornerPrecision highp
#else
  #define RoundedCornerPrecision mediump
#endif
uniform vec4 roundedCornerRect;
uniform vec4 roundedCornerRadius;

// The one corner whose square holds `rcCoord`, as a one-hot selector (top-left, top-right,
// bottom-right, bottom-left), or zero.
vec4 IsCorner(vec2 rcCoord) {
  if (rcCoord.x < roundedCornerRadius.x && rcCoord.y < roundedCornerRadius.x)
    return vec4(1.0, 0.0, 0.0, 0.0);
  if (rcCoord.x > roundedCornerRect.z - roundedCornerRadius.y &&
      rcCoord.y < roundedCornerRadius.y)
    return vec4(0.0, 1.0, 0.0, 0.0);
  if (rcCoord.x > roundedCornerRect.z - roundedCornerRadius.z &&
      rcCoord.y > roundedCornerRect.w - roundedCornerRadius.z)
    return vec4(0.0, 0.0, 1.0, 0.0);
  if (rcCoord.x < roundedCornerRadius.w &&
      rcCoord.y > roundedCornerRect.w - roundedCornerRadius.w)
    return vec4(0.0, 0.0, 0.0, 1.0);
  return vec4(0.0);
}

vec2 GetCenter(vec4 corner, float radius) {
  if (corner.x == 1.0) return vec2(radius, radius);
  if (corner.y == 1.0) return vec2(roundedCornerRect.z - radius, radius);
  if (corner.z == 1.0) return vec2(roundedCornerRect.z - radius, roundedCornerRect.w - radius);
  return vec2(radius, roundedCornerRect.w - radius);
}

vec4 ApplyRoundedCorner(vec4 src) {
  RoundedCornerPrecision vec2 rcCoord = gl_FragCoord.xy - roundedCornerRect.xy;
  vec4 isCorner = IsCorner(rcCoord);
  float r = dot(isCorner, roundedCornerRadius);
  if (r == 0.0) return src;
  RoundedCornerPrecision float distance = length(rcCoord - GetCenter(isCorner, r));
  float antialias = smoothstep(r - 1.0, r + 1.0, distance);
  return src * (1.0 - antialias);
}
)";
}

}  // namespace loom
