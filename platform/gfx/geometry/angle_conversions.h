/*
 * Converts angles between degrees and radians at compile time or run time. Float arguments stay in
 * single precision throughout; an int argument matches both overloads equally and does not
 * compile, so write 90.0 or 90.f.
 */
#ifndef PLATFORM_GFX_GEOMETRY_ANGLE_CONVERSIONS_H_
#define PLATFORM_GFX_GEOMETRY_ANGLE_CONVERSIONS_H_

#include <numbers>

namespace gfx {

constexpr double DegToRad(double degrees) { return degrees * (std::numbers::pi / 180.0); }
constexpr float DegToRad(float degrees) { return degrees * (std::numbers::pi_v<float> / 180.0f); }

constexpr double RadToDeg(double radians) { return radians * (180.0 / std::numbers::pi); }
constexpr float RadToDeg(float radians) { return radians * (180.0f / std::numbers::pi_v<float>); }

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_ANGLE_CONVERSIONS_H_
