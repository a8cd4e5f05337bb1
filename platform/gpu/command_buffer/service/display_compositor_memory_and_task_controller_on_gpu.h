#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_ON_GPU_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_ON_GPU_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/command_buffer/service/mailbox_manager.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"

namespace gpu {

// The GPU-side part of a display's memory and task controller: the display's command-buffer
// id, its memory tracker and the managers its GPU work uses. Made and destroyed on the
// display's GPU sequence. The managers must outlive it.
class LOOM_PLATFORM_EXPORT DisplayCompositorMemoryAndTaskControllerOnGpu {
 public:
  // For a display that draws with Skia.
  DisplayCompositorMemoryAndTaskControllerOnGpu(
      base::scoped_refptr<SharedContextState> shared_context_state, MailboxManager* mailbox_manager,
      ImageFactory* image_factory, SharedImageManager* shared_image_manager,
      SyncPointManager* sync_point_manager, const GpuPreferences& gpu_preferences,
      const GpuDriverBugWorkarounds& workarounds, const GpuFeatureInfo& gpu_feature_info);
  // For a display that draws with GL, over the executor of its command buffer.
  DisplayCompositorMemoryAndTaskControllerOnGpu(CommandBufferTaskExecutor* task_executor,
                                                ImageFactory* image_factory);
  DisplayCompositorMemoryAndTaskControllerOnGpu(
      const DisplayCompositorMemoryAndTaskControllerOnGpu&) = delete;
  DisplayCompositorMemoryAndTaskControllerOnGpu& operator=(
      const DisplayCompositorMemoryAndTaskControllerOnGpu&) = delete;
  ~DisplayCompositorMemoryAndTaskControllerOnGpu();

  CommandBufferId command_buffer_id() const { return command_buffer_id_; }
  MemoryTracker* memory_tracker() { return &memory_tracker_; }
  SharedContextState* shared_context_state() const { return shared_context_state_.get(); }
  MailboxManager* mailbox_manager() const { return mailbox_manager_; }
  ImageFactory* image_factory() const { return image_factory_; }
  // In the GL form, the executor's.
  SharedImageManager* shared_image_manager() const { return shared_image_manager_; }
  SyncPointManager* sync_point_manager() const { return sync_point_manager_; }
  const GpuPreferences& gpu_preferences() const { return gpu_preferences_; }
  const GpuDriverBugWorkarounds& workarounds() const { return workarounds_; }
  const GpuFeatureInfo& gpu_feature_info() const { return gpu_feature_info_; }

 private:
  const base::scoped_refptr<SharedContextState> shared_context_state_;
  MailboxManager* const mailbox_manager_;
  ImageFactory* const image_factory_;
  SharedImageManager* const shared_image_manager_;
  SyncPointManager* const sync_point_manager_;
  const GpuPreferences gpu_preferences_;
  const GpuDriverBugWorkarounds workarounds_;
  const GpuFeatureInfo gpu_feature_info_;
  const CommandBufferId command_buffer_id_;
  MemoryTracker memory_tracker_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_ON_GPU_H_
