/*
 * Keeps a stack of managers, linked through next_ from g_top_manager, and a separate list for
 * callbacks registered while the stack is empty. Registration appends to the innermost manager's
 * list, which is drained by its destructor or by ProcessCallbacksNow; the separate list is drained
 * at process exit. One lock guards the stack and the lists and is released while callbacks run.
 */
#include "platform/base/at_exit.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/no_destructor.h"

namespace base {
namespace {

std::mutex& Lock() {
  static NoDestructor<std::mutex> lock;
  return *lock;
}

// Guarded by Lock().
AtExitManager* g_top_manager = nullptr;

// Last registered first; callbacks may register more, which run too.
void RunAtExitCallbacks(std::vector<AtExitManager::Entry>& callbacks) {
  while (true) {
    std::vector<AtExitManager::Entry> batch;
    {
      std::lock_guard<std::mutex> lock(Lock());
      // Taking the whole list lets the batch run unlocked, so a callback can register another
      // without deadlock; the next pass picks that up.
      std::swap(batch, callbacks);
    }
    if (batch.empty()) return;
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) it->callback(it->param);
  }
}

std::vector<AtExitManager::Entry>& ProcessExitCallbacks() {
  static NoDestructor<std::vector<AtExitManager::Entry>> callbacks;
  return *callbacks;
}

void RunProcessExitCallbacks() { RunAtExitCallbacks(ProcessExitCallbacks()); }

}  // namespace

AtExitManager::AtExitManager() : AtExitManager(/*shadow=*/false) {}

AtExitManager::AtExitManager(bool shadow) {
  std::lock_guard<std::mutex> lock(Lock());
  CHECK(shadow || !g_top_manager) << "only a shadowing AtExitManager may stack on another";
  next_ = g_top_manager;
  g_top_manager = this;
}

AtExitManager::~AtExitManager() {
  // Runs while this manager is still on top, so registrations made by its callbacks land in
  // callbacks_ and run too.
  RunAtExitCallbacks(callbacks_);
  std::lock_guard<std::mutex> lock(Lock());
  CHECK(g_top_manager == this) << "AtExitManagers must be destroyed in reverse order";
  g_top_manager = next_;
}

void AtExitManager::RegisterCallback(Callback callback, void* param) {
  std::lock_guard<std::mutex> lock(Lock());
  if (g_top_manager) {
    g_top_manager->callbacks_.push_back({callback, param});
    return;
  }
  // Initialised once, so the exit hook is installed a single time however many callbacks follow.
  static const bool registered = std::atexit(&RunProcessExitCallbacks) == 0;
  CHECK(registered);
  ProcessExitCallbacks().push_back({callback, param});
}

void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* top;
  {
    std::lock_guard<std::mutex> lock(Lock());
    top = g_top_manager;
  }
  CHECK(top) << "no AtExitManager";
  // Called after the lock is released, because RunAtExitCallbacks takes it itself and std::mutex
  // is not recursive.
  RunAtExitCallbacks(top->callbacks_);
}

}  // namespace base
