#ifndef PLATFORM_SKIA_GR_CONTEXT_THREAD_SAFE_PROXY_H_
#define PLATFORM_SKIA_GR_CONTEXT_THREAD_SAFE_PROXY_H_

#include <atomic>
#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_context_options.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/skia/sk_surface_props.h"

class SkSurfaceCharacterization;

namespace skia_gpu {
class TextureStore;
}  // namespace skia_gpu

// What other threads may use of a GPU context: describing surfaces for recording and making
// promise images. Outlives the context when still referenced.
class LOOM_PLATFORM_EXPORT GrContextThreadSafeProxy : public SkNVRefCnt<GrContextThreadSafeProxy> {
 public:
  ~GrContextThreadSafeProxy();

  // An invalid characterization when the context is abandoned, the size is empty or above the
  // largest render target, the format is invalid or does not hold the colour type, the sample
  // count is below 1, or FBO 0 is asked to be textureable or mipmapped.
  SkSurfaceCharacterization createCharacterization(
      size_t cache_max_resource_bytes, const SkImageInfo& info,
      const GrBackendFormat& backend_format, int sample_count, GrSurfaceOrigin origin,
      const SkSurfaceProps& props, bool is_mip_mapped, bool will_use_gl_fbo0 = false,
      bool is_textureable = true, GrProtected is_protected = GrProtected::kNo,
      bool vk_rt_supports_input_attachment = false,
      bool for_vulkan_secondary_command_buffer = false);

  // The texture format the context uses for the colour type; invalid when there is none.
  GrBackendFormat defaultBackendFormat(SkColorType color_type, GrRenderable renderable) const;

  GrBackendApi backend() const { return GrBackendApi::kOpenGL; }
  const GrContextOptions& options() const { return options_; }
  int maxRenderTargetSize() const { return max_render_target_size_; }
  bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }

  // The context's textures.
  skia_gpu::TextureStore* textures() const { return textures_.get(); }

 private:
  friend class GrDirectContext;

  GrContextThreadSafeProxy(const GrContextOptions& options, int max_render_target_size);
  void Abandon() { abandoned_.store(true, std::memory_order_release); }

  const GrContextOptions options_;
  const int max_render_target_size_;
  const sk_sp<skia_gpu::TextureStore> textures_;
  std::atomic<bool> abandoned_{false};
};

#endif  // PLATFORM_SKIA_GR_CONTEXT_THREAD_SAFE_PROXY_H_
