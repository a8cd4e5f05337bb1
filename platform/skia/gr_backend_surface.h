#ifndef PLATFORM_SKIA_GR_BACKEND_SURFACE_H_
#define PLATFORM_SKIA_GR_BACKEND_SURFACE_H_

#include "platform/base/platform_export.h"
#include "platform/skia/gr_types.h"

// A GL texture as the client's context knows it.
struct GrGLTextureInfo {
  GrGLenum fTarget = 0;
  GrGLuint fID = 0;
  GrGLenum fFormat = 0;  // sized internal format
  GrProtected fProtected = GrProtected::kNo;

  friend bool operator==(const GrGLTextureInfo&, const GrGLTextureInfo&) = default;
};

enum class GrTextureType { kNone, k2D, kRectangle, kExternal };

// Sized GL formats this layer knows.
enum class GrGLFormat {
  kUnknown,
  kRGBA8,
  kRGB8,
  kBGRA8,
  kRGB565,
  kRGBA16F,
  kR8,
  kRG8,
  kRGB10_A2,
  kRGBX8,
};

// The pixel format of a backend texture or render target; the default value is invalid.
class LOOM_PLATFORM_EXPORT GrBackendFormat {
 public:
  GrBackendFormat() = default;
  // `target` is the texture target (2D, rectangle or external); null format or an unknown
  // target give an invalid format.
  static GrBackendFormat MakeGL(GrGLenum format, GrGLenum target);

  bool isValid() const { return valid_; }
  GrBackendApi backend() const { return GrBackendApi::kOpenGL; }
  GrTextureType textureType() const { return texture_type_; }
  GrGLFormat asGLFormat() const;
  GrGLenum asGLFormatEnum() const { return valid_ ? gl_format_ : 0; }

  friend bool operator==(const GrBackendFormat&, const GrBackendFormat&) = default;

 private:
  bool valid_ = false;
  GrGLenum gl_format_ = 0;
  GrTextureType texture_type_ = GrTextureType::kNone;
};

// A texture of a GPU context described to the drawing library; the default value is invalid.
class LOOM_PLATFORM_EXPORT GrBackendTexture {
 public:
  GrBackendTexture() = default;
  GrBackendTexture(int width, int height, GrMipmapped mipmapped, const GrGLTextureInfo& info);

  bool isValid() const { return valid_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool hasMipmaps() const { return mipmapped_ == GrMipmapped::kYes; }
  GrBackendApi backend() const { return GrBackendApi::kOpenGL; }
  GrBackendFormat getBackendFormat() const;
  // False for an invalid texture.
  bool getGLTextureInfo(GrGLTextureInfo* info) const;
  // Tells the context the texture's sampling parameters were changed behind its back; this
  // layer caches none.
  void glTextureParametersModified() {}

 private:
  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  GrMipmapped mipmapped_ = GrMipmapped::kNo;
  GrGLTextureInfo info_;
};

#endif  // PLATFORM_SKIA_GR_BACKEND_SURFACE_H_
