#ifndef PLATFORM_SKIA_SK_SURFACE_PROPS_H_
#define PLATFORM_SKIA_SK_SURFACE_PROPS_H_

#include <cstdint>

// Sub-pixel order of the display; text is not drawn here, so it is carried, not used.
enum SkPixelGeometry {
  kUnknown_SkPixelGeometry = 0,
  kRGB_H_SkPixelGeometry = 1,
  kBGR_H_SkPixelGeometry = 2,
  kRGB_V_SkPixelGeometry = 3,
  kBGR_V_SkPixelGeometry = 4,
};

class SkSurfaceProps {
 public:
  enum Flags : uint32_t {
    kUseDeviceIndependentFonts_Flag = 1 << 0,
    kDynamicMSAA_Flag = 1 << 1,
  };

  SkSurfaceProps() = default;
  SkSurfaceProps(uint32_t flags, SkPixelGeometry geometry) : flags_(flags), geometry_(geometry) {}

  uint32_t flags() const { return flags_; }
  SkPixelGeometry pixelGeometry() const { return geometry_; }

  friend bool operator==(const SkSurfaceProps&, const SkSurfaceProps&) = default;

 private:
  uint32_t flags_ = 0;
  SkPixelGeometry geometry_ = kUnknown_SkPixelGeometry;
};

namespace skia {

// The properties every display surface is created with: no flags, unknown geometry.
class LegacyDisplayGlobals {
 public:
  static SkSurfaceProps GetSkSurfaceProps() { return SkSurfaceProps(0, kUnknown_SkPixelGeometry); }
};

}  // namespace skia

#endif  // PLATFORM_SKIA_SK_SURFACE_PROPS_H_
