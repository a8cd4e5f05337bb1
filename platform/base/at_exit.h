#ifndef PLATFORM_BASE_AT_EXIT_H_
#define PLATFORM_BASE_AT_EXIT_H_

#include <vector>

#include "platform/base/platform_export.h"

namespace base {

// Runs registered callbacks, last registered first, when it is destroyed. A process makes one
// at the top of main(); callbacks registered while none exists run at process exit instead.
// A test may stack a ShadowingAtExitManager on top, which takes the registrations made during
// its lifetime and runs them when it goes (so that singletons start afresh).
class LOOM_PLATFORM_EXPORT AtExitManager {
 public:
  using Callback = void (*)(void*);
  struct Entry {
    Callback callback;
    void* param;
  };

  AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;
  ~AtExitManager();

  // Any thread.
  static void RegisterCallback(Callback callback, void* param);
  // Runs the innermost manager's callbacks now.
  static void ProcessCallbacksNow();

 protected:
  explicit AtExitManager(bool shadow);

 private:
  std::vector<Entry> callbacks_;
  AtExitManager* next_ = nullptr;
};

class ShadowingAtExitManager : public AtExitManager {
 public:
  ShadowingAtExitManager() : AtExitManager(/*shadow=*/true) {}
};

}  // namespace base

#endif  // PLATFORM_BASE_AT_EXIT_H_
