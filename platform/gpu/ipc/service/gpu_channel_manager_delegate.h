#ifndef PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_MANAGER_DELEGATE_H_
#define PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_MANAGER_DELEGATE_H_

#include <string>

#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/error.h"
#include "platform/gpu/overlay_info.h"
#include "platform/url/gurl.h"

namespace gpu {

class DisplayContext;
class Scheduler;

// What the GPU channel manager, and the displays' GPU-side objects, ask of the GPU process:
// reports to the browser, the display-context list and the context-loss policy.
class GpuChannelManagerDelegate {
 public:
  virtual void RegisterDisplayContext(DisplayContext* display_context) = 0;
  virtual void UnregisterDisplayContext(DisplayContext* display_context) = 0;
  // Loses every display's context and every channel's.
  virtual void LoseAllContexts() = 0;
  virtual void DidCreateContextSuccessfully() = 0;
  virtual void DidCreateOffscreenContext(const GURL& active_url) = 0;
  virtual void DidDestroyChannel(int client_id) = 0;
  virtual void DidDestroyAllChannels() = 0;
  virtual void DidDestroyOffscreenContext(const GURL& active_url) = 0;
  virtual void DidLoseContext(bool offscreen, error::ContextLostReason reason,
                              const GURL& active_url) = 0;
  virtual void StoreShaderToDisk(int client_id, const std::string& key,
                                 const std::string& shader) = 0;
  // Ends the GPU process when its drivers cannot recover from a lost context.
  virtual void MaybeExitOnContextLost() = 0;
  // May be asked from any thread.
  virtual bool IsExiting() const = 0;
  virtual Scheduler* GetGpuScheduler() = 0;
  virtual void DidUpdateOverlayInfo(const OverlayInfo& overlay_info) = 0;
  virtual void DidUpdateHDRStatus(bool hdr_enabled) = 0;
  virtual void SendCreatedChildWindow(SurfaceHandle parent_window, SurfaceHandle child_window) = 0;

 protected:
  virtual ~GpuChannelManagerDelegate() = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_GPU_CHANNEL_MANAGER_DELEGATE_H_
