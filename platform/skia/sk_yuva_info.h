#ifndef PLATFORM_SKIA_SK_YUVA_INFO_H_
#define PLATFORM_SKIA_SK_YUVA_INFO_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_size.h"

// How YUV values map to RGB. The numbers are fixed.
enum SkYUVColorSpace : int {
  kJPEG_Full_SkYUVColorSpace = 0,
  kRec601_Limited_SkYUVColorSpace = 1,
  kRec709_Full_SkYUVColorSpace = 2,
  kRec709_Limited_SkYUVColorSpace = 3,
  kBT2020_8bit_Full_SkYUVColorSpace = 4,
  kBT2020_8bit_Limited_SkYUVColorSpace = 5,
  kBT2020_10bit_Full_SkYUVColorSpace = 6,
  kBT2020_10bit_Limited_SkYUVColorSpace = 7,
  kBT2020_12bit_Full_SkYUVColorSpace = 8,
  kBT2020_12bit_Limited_SkYUVColorSpace = 9,
  kIdentity_SkYUVColorSpace = 10,
  kLastEnum_SkYUVColorSpace = kIdentity_SkYUVColorSpace,
  kJPEG_SkYUVColorSpace = kJPEG_Full_SkYUVColorSpace,
  kRec601_SkYUVColorSpace = kRec601_Limited_SkYUVColorSpace,
  kRec709_SkYUVColorSpace = kRec709_Limited_SkYUVColorSpace,
};

// Orientation of stored pixels relative to how they are shown.
enum SkEncodedOrigin : int {
  kTopLeft_SkEncodedOrigin = 1,
  kTopRight_SkEncodedOrigin = 2,
  kBottomRight_SkEncodedOrigin = 3,
  kBottomLeft_SkEncodedOrigin = 4,
  kLeftTop_SkEncodedOrigin = 5,
  kRightTop_SkEncodedOrigin = 6,
  kRightBottom_SkEncodedOrigin = 7,
  kLeftBottom_SkEncodedOrigin = 8,
  kDefault_SkEncodedOrigin = kTopLeft_SkEncodedOrigin,
};

// The layout of a YUV(A) image's planes: which channels each plane holds and how the chroma is
// subsampled.
class LOOM_PLATFORM_EXPORT SkYUVAInfo {
 public:
  static constexpr int kMaxPlanes = 4;

  enum class PlaneConfig {
    kUnknown = 0,
    kY_U_V = 1,
    kY_V_U = 2,
    kY_UV = 3,
    kY_VU = 4,
    kYUV = 5,
    kUYV = 6,
    kY_U_V_A = 7,
    kY_V_U_A = 8,
    kY_UV_A = 9,
    kY_VU_A = 10,
    kYUVA = 11,
    kUYVA = 12,
    kLast = kUYVA,
  };

  enum class Subsampling {
    kUnknown = 0,
    k444 = 1,
    k422 = 2,
    k420 = 3,
    k440 = 4,
    k411 = 5,
    k410 = 6,
    kLast = k410,
  };

  // Where chroma samples sit relative to luma samples.
  enum class Siting { kCentered = 0 };

  SkYUVAInfo() = default;
  // An unknown configuration or subsampling, or an empty size, gives an invalid info.
  SkYUVAInfo(SkISize dimensions, PlaneConfig plane_config, Subsampling subsampling,
             SkYUVColorSpace yuv_color_space, SkEncodedOrigin origin = kTopLeft_SkEncodedOrigin,
             Siting siting_x = Siting::kCentered, Siting siting_y = Siting::kCentered);

  static int NumPlanes(PlaneConfig plane_config);
  // Whether the configuration carries an alpha channel.
  static bool HasAlpha(PlaneConfig plane_config);
  // Width and height divisors of the chroma planes.
  static void SubsamplingFactors(Subsampling subsampling, int* x_factor, int* y_factor);
  // Writes the dimensions of each plane and returns the plane count (0 when invalid).
  static int PlaneDimensions(SkISize image_dimensions, PlaneConfig plane_config,
                             Subsampling subsampling, SkEncodedOrigin origin,
                             SkISize plane_dimensions[kMaxPlanes]);

  bool isValid() const { return plane_config_ != PlaneConfig::kUnknown; }
  SkISize dimensions() const { return dimensions_; }
  int width() const { return dimensions_.fWidth; }
  int height() const { return dimensions_.fHeight; }
  PlaneConfig planeConfig() const { return plane_config_; }
  Subsampling subsampling() const { return subsampling_; }
  SkYUVColorSpace yuvColorSpace() const { return yuv_color_space_; }
  SkEncodedOrigin origin() const { return origin_; }
  Siting sitingX() const { return siting_x_; }
  Siting sitingY() const { return siting_y_; }
  int numPlanes() const { return NumPlanes(plane_config_); }
  int planeDimensions(SkISize plane_dimensions[kMaxPlanes]) const {
    return PlaneDimensions(dimensions_, plane_config_, subsampling_, origin_, plane_dimensions);
  }

  friend bool operator==(const SkYUVAInfo&, const SkYUVAInfo&) = default;

 private:
  SkISize dimensions_;
  PlaneConfig plane_config_ = PlaneConfig::kUnknown;
  Subsampling subsampling_ = Subsampling::kUnknown;
  SkYUVColorSpace yuv_color_space_ = kIdentity_SkYUVColorSpace;
  SkEncodedOrigin origin_ = kTopLeft_SkEncodedOrigin;
  Siting siting_x_ = Siting::kCentered;
  Siting siting_y_ = Siting::kCentered;
};

#endif  // PLATFORM_SKIA_SK_YUVA_INFO_H_
