#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_CONTEXT_STATE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_CONTEXT_STATE_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/sequence_checker.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/error.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gl {
class GLSurface;
}  // namespace gl

namespace gpu {

// The GPU context that the display compositor and the GPU service's own work share: its Skia
// context, whether it is current, and its loss. Lives on the GPU sequence.
class SharedContextState : public base::RefCountedThreadSafe<SharedContextState> {
 public:
  // Told of the loss on the GPU sequence, once.
  class ContextLostObserver {
   public:
    virtual void OnContextLost() = 0;

   protected:
    virtual ~ContextLostObserver() = default;
  };

  // Run once when the context is lost: (synthetic loss, reason).
  using ContextLostCallback = base::OnceCallback<void(bool, error::ContextLostReason)>;

  SharedContextState(ContextLostCallback context_lost_callback, GrContextType gr_context_type,
                     MemoryTracker::Observer* peak_memory_monitor,
                     bool created_on_compositor_gpu_thread);
  SharedContextState(const SharedContextState&) = delete;
  SharedContextState& operator=(const SharedContextState&) = delete;

  // Records the preferences and features the context runs with.
  [[nodiscard]] bool InitializeGL(const GpuPreferences& gpu_preferences,
                                  const GpuFeatureInfo& gpu_feature_info);
  // Makes the Skia context. False for a context type this service cannot draw with, or when
  // the context is lost.
  [[nodiscard]] bool InitializeGrContext(const GpuPreferences& gpu_preferences,
                                         const GpuDriverBugWorkarounds& workarounds);

  // False once the context is lost; the reason is recorded then.
  [[nodiscard]] bool MakeCurrent(gl::GLSurface* surface, bool needs_gl = false);
  void ReleaseCurrent(gl::GLSurface* surface);
  bool IsCurrent(gl::GLSurface* surface);
  // Whether the context was found lost (and the observers told).
  bool CheckResetStatus(bool needs_gl);
  // Loses the context: the Skia context is abandoned, observers and the callback are told once.
  void MarkContextLost(error::ContextLostReason reason = error::kUnknown);
  bool context_lost() const { return context_lost_reason_.has_value(); }
  std::optional<error::ContextLostReason> context_lost_reason() const {
    return context_lost_reason_;
  }

  void AddContextLostObserver(ContextLostObserver* observer);
  void RemoveContextLostObserver(ContextLostObserver* observer);

  GrDirectContext* gr_context() const { return gr_context_.get(); }
  GrContextType gr_context_type() const { return gr_context_type_; }
  bool GrContextIsGL() const { return gr_context_type_ == GrContextType::kGL; }
  const GpuFeatureInfo& feature_info() const { return gpu_feature_info_; }
  MemoryTracker* memory_tracker() { return &memory_tracker_; }
  bool created_on_compositor_gpu_thread() const { return created_on_compositor_gpu_thread_; }

  // Whether the next user must reset the GL state Skia may have changed; the simulated context
  // caches none, so only a request sets it.
  bool need_context_state_reset() const { return need_context_state_reset_; }
  void set_need_context_state_reset(bool reset) { need_context_state_reset_ = reset; }

  // Counts the bytes Skia holds for its own use. The simulated Skia context keeps nothing
  // beyond its clients' textures, which their owners count, so nothing changes.
  void UpdateSkiaOwnedMemorySize() {}
  // Frees what the Skia context keeps for reuse, once the current work is done.
  void ScheduleGrContextCleanup();

 private:
  friend class base::RefCountedThreadSafe<SharedContextState>;
  ~SharedContextState();

  ContextLostCallback context_lost_callback_;
  const GrContextType gr_context_type_;
  MemoryTracker memory_tracker_;
  const bool created_on_compositor_gpu_thread_;
  GpuPreferences gpu_preferences_;
  GpuFeatureInfo gpu_feature_info_;
  sk_sp<GrDirectContext> gr_context_;
  bool current_ = false;
  bool need_context_state_reset_ = false;
  std::optional<error::ContextLostReason> context_lost_reason_;
  std::vector<ContextLostObserver*> context_lost_observers_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_CONTEXT_STATE_H_
