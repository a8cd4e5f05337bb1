/*
 * Declares a copyable value that describes a GPU surface: its context, pixels, backend format and
 * the properties a replay target must share. It has no setters; the context's proxy is a friend
 * and fills it in, and a caller can then just read, copy or compare it. Holding a proxy is what
 * counts as valid, so the other getters merely return defaults on an invalid value.
 */
#ifndef PLATFORM_SKIA_SK_SURFACE_CHARACTERIZATION_H_
#define PLATFORM_SKIA_SK_SURFACE_CHARACTERIZATION_H_

#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface_props.h"

class GrContextThreadSafeProxy;

// What a deferred display list is recorded for: the surface it will be replayed onto, described
// without the surface. The default value is invalid.
class LOOM_PLATFORM_EXPORT SkSurfaceCharacterization {
 public:
  SkSurfaceCharacterization();
  SkSurfaceCharacterization(const SkSurfaceCharacterization&);
  SkSurfaceCharacterization& operator=(const SkSurfaceCharacterization&);
  ~SkSurfaceCharacterization();

  // Validity is not stored separately: a default-constructed value has no proxy, and
  // createCharacterization sets one only after its checks pass.
  bool isValid() const { return proxy_ != nullptr; }
  int width() const { return image_info_.width(); }
  int height() const { return image_info_.height(); }
  const SkImageInfo& imageInfo() const { return image_info_; }
  SkColorType colorType() const { return image_info_.colorType(); }
  SkColorSpace* colorSpace() const { return image_info_.colorSpace(); }
  sk_sp<SkColorSpace> refColorSpace() const { return image_info_.refColorSpace(); }
  int sampleCount() const { return sample_count_; }
  const SkSurfaceProps& surfaceProps() const { return props_; }
  GrSurfaceOrigin origin() const { return origin_; }
  const GrBackendFormat& backendFormat() const { return backend_format_; }
  // A borrowed pointer, null for an invalid value. It lasts as long as some reference to the proxy
  // does, such as the one held here.
  GrContextThreadSafeProxy* contextInfo() const { return proxy_.get(); }
  size_t cacheMaxResourceBytes() const { return cache_max_resource_bytes_; }
  bool isMipMapped() const { return mipmapped_; }
  bool usesGLFBO0() const { return uses_gl_fbo0_; }
  bool isTextureable() const { return textureable_; }
  bool isProtected() const { return protected_ == GrProtected::kYes; }

  // Same context and same surface description.
  friend bool operator==(const SkSurfaceCharacterization& a, const SkSurfaceCharacterization& b);

 private:
  // createCharacterization writes the private fields directly.
  friend class GrContextThreadSafeProxy;

  sk_sp<GrContextThreadSafeProxy> proxy_;
  size_t cache_max_resource_bytes_ = 0;
  SkImageInfo image_info_;
  GrBackendFormat backend_format_;
  GrSurfaceOrigin origin_ = kTopLeft_GrSurfaceOrigin;
  // The default 0 is a count createCharacterization refuses, so a valid value has at least 1.
  int sample_count_ = 0;
  bool mipmapped_ = false;
  bool uses_gl_fbo0_ = false;
  bool textureable_ = false;
  GrProtected protected_ = GrProtected::kNo;
  // This field and the next have no getter but still take part in operator==, so values that
  // differ only here are unequal.
  bool vk_rt_supports_input_attachment_ = false;
  bool for_vulkan_secondary_command_buffer_ = false;
  SkSurfaceProps props_;
};

#endif  // PLATFORM_SKIA_SK_SURFACE_CHARACTERIZATION_H_
