#ifndef LOOM_SERVICE_DISPLAY_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
#define LOOM_SERVICE_DISPLAY_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_

#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"

namespace loom {

// How a display that draws with Skia reaches the GPU service. Implemented by the GPU service's
// side; lives inside the display's memory and task controller.
class SkiaOutputSurfaceDependency {
 public:
  virtual ~SkiaOutputSurfaceDependency() = default;

  // A new sequence of the GPU scheduler for the display's GPU work.
  virtual std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() = 0;
  virtual gpu::SharedImageManager* GetSharedImageManager() = 0;
  virtual gpu::SyncPointManager* GetSyncPointManager() = 0;
  virtual const gpu::GpuDriverBugWorkarounds& GetGpuDriverBugWorkarounds() = 0;
  virtual base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() = 0;
  virtual const gpu::GpuPreferences& GetGpuPreferences() = 0;
  virtual const gpu::GpuFeatureInfo& GetGpuFeatureInfo() = 0;
  virtual gpu::MailboxManager* GetMailboxManager() = 0;
  // Null when the GPU service has none.
  virtual gpu::ImageFactory* GetGpuImageFactory() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_SKIA_OUTPUT_SURFACE_DEPENDENCY_H_
