#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "loom/service/display/aggregation/client_time_scales.h"
#include "loom/service/display/output/output_surface_frame.h"
#include "loom/service/display/scheduling/pending_swap_params.h"
#include "platform/base/callback.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/time/time.h"
#include "platform/frame/context/context_provider.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/overlay_transform.h"
#include "platform/gfx/surface_origin.h"
#include "platform/gfx/swap_response.h"
#include "platform/gpu/mailbox.h"
#include "platform/skia/sk_color_type.h"
#include "platform/skia/sk_m44.h"
#include "platform/weft/pending_receiver.h"
#include "platform/win/windef.h"
#include "ui/latency/latency_info.h"

namespace gfx::wire {
class DelegatedInkPointRenderer;
}  // namespace gfx::wire

namespace loom {

class OutputSurfaceClient;
class SkiaOutputSurface;
class SoftwareOutputDevice;

// The output of one display: what its renderer draws into and swaps. Subclasses fill in the
// capabilities in their constructor; readers take them as fixed afterwards.
class OutputSurface {
 public:
  enum Type : int32_t {
    kSoftware = 0,
    kOpenGL = 1,
    kVulkan = 2,
  };

  enum OrientationMode : int32_t {
    // The output rotates by itself and reports no display transform.
    kLogical = 0,
    kHardware = 1,
  };

  struct Capabilities {
    Capabilities();
    Capabilities(const Capabilities& other);
    Capabilities& operator=(const Capabilities& other);
    ~Capabilities();

    PendingSwapParams pending_swap_params{1};
    int32_t number_of_buffers = 2;
    bool uses_default_gl_framebuffer = true;
    gfx::SurfaceOrigin output_surface_origin = gfx::SurfaceOrigin::kBottomLeft;
    bool supports_stencil = false;
    // A sub-rectangle can be swapped.
    bool supports_post_sub_buffer = false;
    // An empty swap can commit overlay planes only.
    bool supports_commit_overlay_planes = false;
    bool supports_surface_size_rounding = false;
    bool supports_gpu_vsync = false;
    OrientationMode orientation_mode = kLogical;
    bool supports_dc_layers = false;
    // The display draws nothing.
    bool skips_draw = false;
    // The output takes its size from each new root frame instead of the browser's resizes.
    bool resize_based_on_root_surface = false;
    bool only_invalidates_damage_rect = true;
    bool supports_target_damage = false;
    bool supports_surfaceless = false;
    bool surface_control_feature_enabled = false;
    bool preserve_buffer_content = false;
    bool damage_area_from_skia_output_device = false;
    // Largest render-pass texture size; 0 for no limit.
    int32_t max_render_target_size = 0;
    bool root_is_vulkan_secondary_command_buffer = false;
    bool supports_two_yuv_hardware_overlays = false;
    bool supports_delegated_ink = false;
    bool supports_override_platform_size = false;
    bool supports_dynamic_frame_buffer_allocation = false;
    // The colour type each buffer format is drawn with; devices fill the formats they support.
    std::array<SkColorType, static_cast<size_t>(gfx::BufferFormat::LAST) + 1> sk_color_types{};
  };

  using UpdateVSyncParametersCallback =
      base::RepeatingCallback<void(base::TimeTicks timebase, base::TimeDelta interval)>;
  using GpuVSyncCallback =
      base::RepeatingCallback<void(base::TimeTicks vsync_time, base::TimeDelta interval)>;

  explicit OutputSurface(Type type);
  // A GL output over `context_provider`.
  explicit OutputSurface(base::scoped_refptr<ContextProvider> context_provider);
  // A software output drawing into `software_device`.
  explicit OutputSurface(std::unique_ptr<SoftwareOutputDevice> software_device);
  OutputSurface(const OutputSurface&) = delete;
  OutputSurface& operator=(const OutputSurface&) = delete;
  virtual ~OutputSurface();

  virtual SkiaOutputSurface* AsSkiaOutputSurface();
  virtual HWND GetSurfaceHandle() const;
  virtual void BindToClient(OutputSurfaceClient* client) = 0;
  virtual void EnsureBackbuffer() = 0;
  virtual void DiscardBackbuffer() = 0;
  virtual void BindFramebuffer() = 0;
  virtual void SetDrawRectangle(const gfx::Rect& draw_rectangle);
  virtual void SetEnableDCLayers(bool enabled);
  virtual bool IsDisplayedAsOverlayPlane() const = 0;
  virtual uint32_t GetOverlayTextureId() const = 0;
  virtual gpu::Mailbox GetOverlayMailbox() const;
  virtual void Reshape(const gfx::Size& size, float device_scale_factor,
                       const gfx::ColorSpace& color_space, gfx::BufferFormat format,
                       bool use_stencil) = 0;
  virtual bool HasExternalStencilTest() const = 0;
  virtual void ApplyExternalStencil() = 0;
  // A GL format.
  virtual uint32_t GetFramebufferCopyTextureFormat() = 0;
  virtual void SwapBuffers(OutputSurfaceFrame frame) = 0;
  virtual gfx::Rect GetCurrentFramebufferDamage() const;
  virtual uint32_t UpdateGpuFence() = 0;
  virtual void SetUpdateVSyncParametersCallback(UpdateVSyncParametersCallback callback) = 0;
  virtual void SetGpuVSyncCallback(GpuVSyncCallback callback);
  virtual void SetGpuVSyncEnabled(bool enabled);
  virtual void SetDisplayTransformHint(gfx::OverlayTransform transform) = 0;
  virtual gfx::OverlayTransform GetDisplayTransform() = 0;
  // Keeps the back buffer while the runner lives.
  virtual base::ScopedClosureRunner GetCacheBackBufferCb();
  virtual void SetNeedsSwapSizeNotifications(bool needs_swap_size_notifications);
  virtual void SetNeedsMeasureNextDrawLatency();
  // Nanoseconds of drawing the output did since last asked that the renderer's thread did not
  // time as it issued it: on another thread, or at the swap.
  virtual int64_t TakeDeferredDrawNanoseconds();
  // Leaves in `times` what such drawing the output charged to the owners of what it drew since
  // last asked; none by default.
  virtual void TakeOwnedDrawTimes(std::vector<ClientDrawTime>* times);
  virtual void SetFrameRate(float frame_rate);
  // For outputs that draw the ink trail themselves; dropping the receiver closes the pipe.
  virtual void InitDelegatedInkPointRendererReceiver(
      weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> pending_receiver);

  // Stamps the swap's start and end into every record, in order; the end terminates them.
  static void UpdateLatencyInfoOnSwap(const gfx::SwapResponse& response,
                                      std::vector<ui::LatencyInfo>* latency_info);

  const Capabilities& capabilities() const { return capabilities_; }
  // Whether this output can draw a display of `size`: at most 16384 on each side, beyond any
  // screen, which keeps one software buffer within 1 GiB.
  bool CanDrawSize(const gfx::Size& size) const;
  ContextProvider* context_provider() const { return context_provider_.get(); }
  SoftwareOutputDevice* software_device() const { return software_device_.get(); }
  Type type() const { return type_; }
  const SkM44& color_matrix() const { return color_matrix_; }
  void set_color_matrix(const SkM44& color_matrix) { color_matrix_ = color_matrix; }

 protected:
  Capabilities capabilities_;
  base::scoped_refptr<ContextProvider> context_provider_;
  std::unique_ptr<SoftwareOutputDevice> software_device_;

 private:
  const Type type_;
  SkM44 color_matrix_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_OUTPUT_SURFACE_H_
