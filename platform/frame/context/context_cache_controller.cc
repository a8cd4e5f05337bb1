/*
 * Counts visible and busy clients and frees the Skia context's resources when either count has
 * dropped to zero: at once for visibility, after kIdleCleanupDelay for busyness. Tokens carry no
 * state; the counts decide, and each token handed out must come back through the matching call.
 * Calls must stay on one sequence.
 */
#include "platform/frame/context/context_cache_controller.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/skia/gr_direct_context.h"

namespace loom {

ContextCacheController::ContextCacheController(
    gpu::ContextSupport* context_support,
    base::scoped_refptr<base::SequencedTaskRunner> task_runner)
    : context_support_(context_support), task_runner_(std::move(task_runner)) {}

ContextCacheController::~ContextCacheController() = default;

void ContextCacheController::SetGrContext(GrDirectContext* gr_context) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Held as a raw pointer and not owned; while it is null, FreeCaches does nothing.
  gr_context_ = gr_context;
}

std::unique_ptr<ContextCacheController::ScopedToken> ContextCacheController::ClientBecameVisible() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++visible_count_;
  return std::unique_ptr<ScopedToken>(new ScopedToken());
}

void ContextCacheController::ClientBecameNotVisible(std::unique_ptr<ScopedToken> token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(token && visible_count_ > 0) << "No visibility token to hand back";
  if (--visible_count_ == 0) FreeCaches();
}

void ContextCacheController::ClientBecameNotVisibleDuringShutdown(
    std::unique_ptr<ScopedToken> token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(token && visible_count_ > 0) << "No visibility token to hand back";
  --visible_count_;
}

std::unique_ptr<ContextCacheController::ScopedToken> ContextCacheController::ClientBecameBusy() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++busy_count_;
  // Makes any clean-up posted earlier stale. Going busy, idle, busy and idle again within the
  // delay posts tasks for generations 1 and 2, and only the second frees anything.
  ++idle_generation_;
  return std::unique_ptr<ScopedToken>(new ScopedToken());
}

void ContextCacheController::ClientBecameNotBusy(std::unique_ptr<ScopedToken> token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(token && busy_count_ > 0) << "No busy token to hand back";
  if (--busy_count_ > 0) return;
  // The generation is bound now, at posting, for OnIdle to compare with the one current when the
  // delay ends. The weak pointer turns the task into a no-op if the controller is destroyed first.
  task_runner_->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&ContextCacheController::OnIdle, weak_factory_.GetWeakPtr(), idle_generation_),
      kIdleCleanupDelay);
}

void ContextCacheController::OnIdle(uint64_t idle_generation) {
  if (idle_generation != idle_generation_ || busy_count_ > 0) return;
  FreeCaches();
}

void ContextCacheController::FreeCaches() {
  if (gr_context_) gr_context_->freeGpuResources();
}

}  // namespace loom
