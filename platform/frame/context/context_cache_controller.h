#ifndef PLATFORM_FRAME_CONTEXT_CONTEXT_CACHE_CONTROLLER_H_
#define PLATFORM_FRAME_CONTEXT_CONTEXT_CACHE_CONTROLLER_H_

#include <cstdint>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/time.h"

class GrDirectContext;

namespace gpu {
class ContextSupport;
}  // namespace gpu

namespace loom {

// Frees a context's caches when no client shows anything with it, and after it has been idle
// for a while: its users hold a visibility token while they are visible and a busy token
// while they draw.
class LOOM_PLATFORM_EXPORT ContextCacheController {
 public:
  // Proof that a client became visible or busy; handed back when that ends.
  class ScopedToken {
   public:
    ScopedToken(const ScopedToken&) = delete;
    ScopedToken& operator=(const ScopedToken&) = delete;
    ~ScopedToken() = default;

   private:
    friend class ContextCacheController;
    ScopedToken() = default;
  };

  // How long the context must stay idle before its caches are freed.
  static constexpr base::TimeDelta kIdleCleanupDelay = base::Seconds(1);

  ContextCacheController(gpu::ContextSupport* context_support,
                         base::scoped_refptr<base::SequencedTaskRunner> task_runner);
  ContextCacheController(const ContextCacheController&) = delete;
  ContextCacheController& operator=(const ContextCacheController&) = delete;
  virtual ~ContextCacheController();

  // The Skia context whose resources go with the caches; null: none.
  void SetGrContext(GrDirectContext* gr_context);

  virtual std::unique_ptr<ScopedToken> ClientBecameVisible();
  // With the last visibility token the caches are freed at once.
  virtual void ClientBecameNotVisible(std::unique_ptr<ScopedToken> token);
  // As above, but the context is going: nothing is freed.
  virtual void ClientBecameNotVisibleDuringShutdown(std::unique_ptr<ScopedToken> token);

  std::unique_ptr<ScopedToken> ClientBecameBusy();
  // With the last busy token an idle clean-up is scheduled, dropped if a client becomes busy
  // again first.
  void ClientBecameNotBusy(std::unique_ptr<ScopedToken> token);

 protected:
  // Frees the Skia context's resources.
  virtual void FreeCaches();

 private:
  void OnIdle(uint64_t idle_generation);

  // Kept for the context's own caches, which this context keeps none of beyond Skia's.
  [[maybe_unused]] gpu::ContextSupport* const context_support_;
  const base::scoped_refptr<base::SequencedTaskRunner> task_runner_;
  GrDirectContext* gr_context_ = nullptr;
  int visible_count_ = 0;
  int busy_count_ = 0;
  // Bumped whenever a client becomes busy, so that a pending idle clean-up knows it is stale.
  uint64_t idle_generation_ = 0;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<ContextCacheController> weak_factory_{this};
};

}  // namespace loom

#endif  // PLATFORM_FRAME_CONTEXT_CONTEXT_CACHE_CONTROLLER_H_
