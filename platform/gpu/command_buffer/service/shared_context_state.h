#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_CONTEXT_STATE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_CONTEXT_STATE_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_share_group.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/service/feature_info.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/error.h"
#include "platform/gpu/gpu_driver_bug_workarounds.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/skia/gr_direct_context.h"
#include "platform/skia/sk_ref_cnt.h"

namespace gpu {

// The GPU context that the display compositor and the GPU service's own work share: the GL
// context with the surface it is made current on, its Skia context, and its loss. Lives on the
// GPU sequence.
class LOOM_PLATFORM_EXPORT SharedContextState
    : public base::RefCountedThreadSafe<SharedContextState> {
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

  // `context` draws into `surface`; both may be null where nothing is drawn with GL (the
  // simulated Skia backend needs no GL context), and making current then only keeps count.
  // `peak_memory_monitor` hears of the state's allocations while it lives.
  SharedContextState(base::scoped_refptr<gl::GLShareGroup> share_group,
                     base::scoped_refptr<gl::GLSurface> surface,
                     base::scoped_refptr<gl::GLContext> context,
                     bool use_virtualized_gl_contexts, ContextLostCallback context_lost_callback,
                     GrContextType gr_context_type,
                     base::WeakPtr<MemoryTracker::Observer> peak_memory_monitor,
                     bool created_on_compositor_gpu_thread);
  SharedContextState(const SharedContextState&) = delete;
  SharedContextState& operator=(const SharedContextState&) = delete;

  // Records the preferences and features the context runs with. False when the context is lost
  // or cannot be made current.
  [[nodiscard]] bool InitializeGL(const GpuPreferences& gpu_preferences,
                                  base::scoped_refptr<gles2::FeatureInfo> feature_info);
  // Makes the Skia context. False for a context type this service cannot draw with, or when
  // the context is lost.
  [[nodiscard]] bool InitializeGrContext(const GpuPreferences& gpu_preferences,
                                         const GpuDriverBugWorkarounds& workarounds);

  // Makes the GL context current on `surface`, or on the state's own surface when it is null.
  // False once the context is lost; a failure of the GL layer loses it with
  // `kMakeCurrentFailed`.
  [[nodiscard]] bool MakeCurrent(gl::GLSurface* surface, bool needs_gl = false);
  void ReleaseCurrent(gl::GLSurface* surface);
  bool IsCurrent(gl::GLSurface* surface);
  // Whether the context is lost; asks the driver when the GL context is current, and a reset
  // it reports loses the context (not by choice of the service).
  bool CheckResetStatus(bool needs_gl);
  // Loses the context: the Skia context is abandoned, observers and the callback are told once.
  void MarkContextLost(error::ContextLostReason reason = error::kUnknown);
  // Reads the errors GL raised on the context since they were last read, after GL work done on
  // it outside the GL adapter (the Skia output's): each is reported as a failure of `operation`,
  // as the adapter reports its own, and any loses the context, for outside data (a size GL
  // refuses) can cause one. False when one was raised or the context is lost; true, reading
  // nothing, while the GL context is not current.
  [[nodiscard]] bool CheckForGLErrors(const char* operation);
  bool context_lost() const { return context_lost_reason_.has_value(); }
  std::optional<error::ContextLostReason> context_lost_reason() const {
    return context_lost_reason_;
  }

  void AddContextLostObserver(ContextLostObserver* observer);
  void RemoveContextLostObserver(ContextLostObserver* observer);

  GrDirectContext* gr_context() const { return gr_context_.get(); }
  GrContextType gr_context_type() const { return gr_context_type_; }
  bool GrContextIsGL() const { return gr_context_type_ == GrContextType::kGL; }
  gl::GLShareGroup* share_group() const { return share_group_.get(); }
  gl::GLSurface* surface() const { return surface_.get(); }
  gl::GLContext* context() const { return context_.get(); }
  bool use_virtualized_gl_contexts() const { return use_virtualized_gl_contexts_; }
  // Null until InitializeGL.
  gles2::FeatureInfo* feature_info() const { return feature_info_.get(); }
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

  // `synthetic`: the service chose to lose the context, rather than the driver losing it.
  void LoseContext(error::ContextLostReason reason, bool synthetic);

  // Forwards the tracker's changes to the peak-memory monitor while that lives.
  class MemoryObserverForwarder : public MemoryTracker::Observer {
   public:
    explicit MemoryObserverForwarder(base::WeakPtr<MemoryTracker::Observer> observer)
        : observer_(std::move(observer)) {}
    void OnMemoryAllocatedChange(CommandBufferId id, uint64_t old_size, uint64_t new_size,
                                 GpuPeakMemoryAllocationSource source) override;

   private:
    base::WeakPtr<MemoryTracker::Observer> observer_;
  };

  const base::scoped_refptr<gl::GLShareGroup> share_group_;
  const base::scoped_refptr<gl::GLSurface> surface_;
  const base::scoped_refptr<gl::GLContext> context_;
  const bool use_virtualized_gl_contexts_;
  ContextLostCallback context_lost_callback_;
  const GrContextType gr_context_type_;
  MemoryObserverForwarder memory_observer_;
  MemoryTracker memory_tracker_;
  const bool created_on_compositor_gpu_thread_;
  GpuPreferences gpu_preferences_;
  base::scoped_refptr<gles2::FeatureInfo> feature_info_;
  sk_sp<GrDirectContext> gr_context_;
  // Whether made current without a GL context (counted, nothing to bind).
  bool current_without_gl_ = false;
  bool need_context_state_reset_ = false;
  std::optional<error::ContextLostReason> context_lost_reason_;
  std::vector<ContextLostObserver*> context_lost_observers_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SHARED_CONTEXT_STATE_H_
