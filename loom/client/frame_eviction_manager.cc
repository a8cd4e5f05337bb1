/*
 * Holds each registered frame in one of two containers, a map of lock counts or a list in order of
 * recency, and evicts from the back of the list while both together exceed a limit. Adding a
 * frame, dropping its last lock, a pressure signal and a purge all lead to the same cull, which
 * runs at once or, while a pause is open, waits for the last pause to end. Eviction calls back
 * into the client, which is expected to remove its frame during that call, so the loop keeps no
 * iterator across it.
 */
#include "loom/client/frame_eviction_manager.h"

#include <algorithm>

#include "platform/base/bind.h"
#include "platform/base/memory/memory_pressure_monitor.h"
#include "platform/base/system/sys_info.h"

namespace loom {
namespace {

// Two frames at least, one more for each 256 MiB of memory, five at most.
size_t ComputeMaxNumberOfSavedFrames() {
  const int physical_memory_mb = base::SysInfo::AmountOfPhysicalMemoryMB();
  // Integer division drops a partial step: 300 MiB gives 2 + 1 = 3 frames, and the cap is reached
  // at 768 MiB.
  return static_cast<size_t>(2 + std::min(physical_memory_mb / 256, 3));
}

// The result is the share of the budget to keep, not the share to evict.
int PercentageFor(FrameEvictionManager::MemoryPressureLevel level) {
  switch (level) {
    case base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL:
      return 10;
    case base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE:
      return 50;
    case base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_NONE:
      break;
  }
  return 100;
}

}  // namespace

FrameEvictionManager::ScopedPause::ScopedPause() { GetInstance()->Pause(); }

FrameEvictionManager::ScopedPause::~ScopedPause() { GetInstance()->Unpause(); }

// static
FrameEvictionManager* FrameEvictionManager::GetInstance() {
  return base::Singleton<FrameEvictionManager>::get();
}

FrameEvictionManager::FrameEvictionManager()
    : memory_pressure_listener_(std::make_unique<base::MemoryPressureListener>(
          base::BindRepeating(&FrameEvictionManager::OnMemoryPressure, base::Unretained(this)))),
      max_number_of_saved_frames_(ComputeMaxNumberOfSavedFrames()) {}

FrameEvictionManager::~FrameEvictionManager() = default;

void FrameEvictionManager::AddFrame(FrameEvictionManagerClient* frame, bool locked) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Removing first keeps a frame from sitting in both containers and discards any old lock count
  // when it is added again.
  RemoveFrame(frame);
  if (locked)
    locked_frames_[frame] = 1;
  else
    unlocked_frames_.push_front(frame);
  // This can evict the frame just added: with five locked frames and a limit of 5, a new unlocked
  // one goes before AddFrame returns.
  CullUnlockedFrames(GetMaxNumberOfSavedFrames());
}

void FrameEvictionManager::RemoveFrame(FrameEvictionManagerClient* frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  locked_frames_.erase(frame);
  unlocked_frames_.remove(frame);
}

void FrameEvictionManager::LockFrame(FrameEvictionManagerClient* frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto unlocked = std::find(unlocked_frames_.begin(), unlocked_frames_.end(), frame);
  if (unlocked == unlocked_frames_.end()) {
    ++locked_frames_[frame];
    return;
  }
  // Moving a frame from the list to the map leaves the total unchanged, so no cull is needed.
  unlocked_frames_.erase(unlocked);
  locked_frames_[frame] = 1;
}

void FrameEvictionManager::UnlockFrame(FrameEvictionManagerClient* frame) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The lookup inserts a count of 0 for a frame that is not locked. RemoveFrame below erases that
  // entry, so an already unlocked frame just moves to the front.
  size_t& lock_count = locked_frames_[frame];
  if (lock_count >= 2) {
    --lock_count;
    return;
  }
  RemoveFrame(frame);
  unlocked_frames_.push_front(frame);
  CullUnlockedFrames(GetMaxNumberOfSavedFrames());
}

size_t FrameEvictionManager::GetMaxNumberOfSavedFrames() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const base::MemoryPressureMonitor* monitor = base::MemoryPressureMonitor::Get();
  if (!monitor) return max_number_of_saved_frames_;
  const size_t percentage = PercentageFor(monitor->GetCurrentPressureLevel());
  // A budget of 5 at 50 percent gives 250 / 100 = 2; a budget of 2 at 10 percent gives 0, which is
  // raised to 1.
  return std::max<size_t>(1, max_number_of_saved_frames_ * percentage / 100);
}

void FrameEvictionManager::OnMemoryPressure(MemoryPressureLevel level) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (level != base::MemoryPressureListener::MEMORY_PRESSURE_LEVEL_NONE)
    PurgeMemory(PercentageFor(level));
}

void FrameEvictionManager::PurgeAllUnlockedFrames() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CullUnlockedFrames(0);
}

// Starts from the unadjusted budget, which is at least 2.
void FrameEvictionManager::PurgeMemory(int percentage) {
  // GetMaxNumberOfSavedFrames may already be shrunk for the same pressure, and starting from it
  // would apply the percentage twice: 5 would become 2 and then 1.
  const int budget = static_cast<int>(max_number_of_saved_frames_);
  CullUnlockedFrames(static_cast<size_t>(std::max(1, budget * percentage / 100)));
}

void FrameEvictionManager::CullUnlockedFrames(size_t limit) {
  if (pause_count_ != 0) {
    pending_unlocked_frame_cull_ = true;
    pending_cull_limit_ = limit;
    return;
  }
  CullUnlockedFramesNow(limit);
}

void FrameEvictionManager::CullUnlockedFramesNow(size_t limit) {
  // Both sizes are read again each round because the eviction changes them through RemoveFrame.
  // Locked frames alone may exceed the limit; the loop then ends with an empty list.
  while (!unlocked_frames_.empty() && locked_frames_.size() + unlocked_frames_.size() > limit) {
    const size_t unlocked_before = unlocked_frames_.size();
    unlocked_frames_.back()->EvictCurrentFrame();
    // A client that stays registered would be asked again and again.
    if (unlocked_frames_.size() == unlocked_before) break;
  }
}

void FrameEvictionManager::Pause() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  ++pause_count_;
}

void FrameEvictionManager::Unpause() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  --pause_count_;
  if (pause_count_ != 0 || !pending_unlocked_frame_cull_) return;
  // Cleared before the cull, so that a pause opened and closed by a client during its eviction
  // does not start the same cull again.
  pending_unlocked_frame_cull_ = false;
  CullUnlockedFramesNow(pending_cull_limit_);
}

}  // namespace loom
