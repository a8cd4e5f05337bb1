#ifndef PLATFORM_GPU_IPC_SERVICE_IMAGE_TRANSPORT_SURFACE_DELEGATE_H_
#define PLATFORM_GPU_IPC_SERVICE_IMAGE_TRANSPORT_SURFACE_DELEGATE_H_

#include "platform/base/callback.h"
#include "platform/base/time/time.h"
#include "platform/gfx/gpu_fence_handle.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/swap_buffers_complete_params.h"

namespace gpu {

// A GPU vsync tick: its time and the interval to the next.
using GpuVSyncCallback = base::RepeatingCallback<void(base::TimeTicks, base::TimeDelta)>;

// How a GL surface made for a window reaches back to whoever asked for it. Called on the GPU
// sequence that made the surface.
class ImageTransportSurfaceDelegate {
 public:
  virtual void DidCreateAcceleratedSurfaceChildWindow(SurfaceHandle parent_window,
                                                      SurfaceHandle child_window) = 0;
  virtual void DidSwapBuffersComplete(SwapBuffersCompleteParams params,
                                      gfx::GpuFenceHandle release_fence) = 0;
  virtual const gles2::FeatureInfo* GetFeatureInfo() const = 0;
  virtual const GpuPreferences& GetGpuPreferences() const = 0;
  virtual void BufferPresented(const gfx::PresentationFeedback& feedback) = 0;
  virtual GpuVSyncCallback GetGpuVSyncCallback() = 0;
  virtual base::TimeDelta GetGpuBlockedTimeSinceLastSwap() = 0;

 protected:
  virtual ~ImageTransportSurfaceDelegate() = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_IMAGE_TRANSPORT_SURFACE_DELEGATE_H_
