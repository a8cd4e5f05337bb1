#ifndef LOOM_CLIENT_FRAME_EVICTION_MANAGER_H_
#define LOOM_CLIENT_FRAME_EVICTION_MANAGER_H_

#include <cstddef>
#include <list>
#include <map>
#include <memory>

#include "loom/client/client_export.h"
#include "platform/base/memory/memory_pressure_listener.h"
#include "platform/base/memory/singleton.h"
#include "platform/base/sequence_checker.h"

namespace loom {

// A saved frame registered with the FrameEvictionManager.
class LOOM_CLIENT_EXPORT FrameEvictionManagerClient {
 public:
  virtual ~FrameEvictionManagerClient() = default;
  // Drops the saved frame. The client must unregister itself from inside this call, or the
  // cull that asked stops early.
  virtual void EvictCurrentFrame() = 0;
};

// Keeps the saved frames of hidden views of this process under one budget that follows the
// machine's memory and the current memory pressure. Locked (visible) frames count toward the
// budget but are never evicted; unlocked ones are evicted least recently used first. The
// manager keeps raw pointers: a client unregisters with RemoveFrame before it dies. It lives on
// the sequence that first asks for it (the client's main sequence) and is used only there.
class LOOM_CLIENT_EXPORT FrameEvictionManager {
 public:
  using MemoryPressureLevel = base::MemoryPressureListener::MemoryPressureLevel;

  // Defers culls while it lives, so that a caller can change several frames at once; when the
  // outermost scope ends, one cull runs with the limit last asked for.
  class ScopedPause {
   public:
    ScopedPause();
    ScopedPause(const ScopedPause&) = delete;
    ScopedPause& operator=(const ScopedPause&) = delete;
    ~ScopedPause();
  };

  static FrameEvictionManager* GetInstance();

  FrameEvictionManager(const FrameEvictionManager&) = delete;
  FrameEvictionManager& operator=(const FrameEvictionManager&) = delete;

  void AddFrame(FrameEvictionManagerClient* frame, bool locked);
  void RemoveFrame(FrameEvictionManagerClient* frame);
  // Locks nest: a frame locked twice needs two unlocks before it can be evicted.
  void LockFrame(FrameEvictionManagerClient* frame);
  void UnlockFrame(FrameEvictionManagerClient* frame);

  // The budget, shrunk for the pressure the installed monitor reports (never below 1).
  size_t GetMaxNumberOfSavedFrames() const;

  void OnMemoryPressure(MemoryPressureLevel level);
  void PurgeAllUnlockedFrames();

 private:
  friend struct base::DefaultSingletonTraits<FrameEvictionManager>;

  FrameEvictionManager();
  ~FrameEvictionManager();

  void PurgeMemory(int percentage);
  void CullUnlockedFrames(size_t limit);
  void CullUnlockedFramesNow(size_t limit);
  void Pause();
  void Unpause();

  std::unique_ptr<base::MemoryPressureListener> memory_pressure_listener_;
  std::map<FrameEvictionManagerClient*, size_t> locked_frames_;
  // Most recently added or unlocked first.
  std::list<FrameEvictionManagerClient*> unlocked_frames_;
  const size_t max_number_of_saved_frames_;
  int pause_count_ = 0;
  bool pending_unlocked_frame_cull_ = false;
  size_t pending_cull_limit_ = 0;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_CLIENT_FRAME_EVICTION_MANAGER_H_
