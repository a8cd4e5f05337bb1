// Linked into every test binary that links the platform fakes (see testing/CMakeLists.txt), so
// that its hook is in place before any test runs.
#include "testing/gpu/gl_error_expectation.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

#include "platform/gpu/command_buffer/service/gl_failure.h"

namespace gpu {
namespace {

// What the hook and the scopes share. `lock` guards both other fields, since failures may come
// from any thread; each entry of `heard` pairs the failed call with its description.
struct ExpectedGLFailures {
  std::mutex lock;
  bool expecting = false;
  std::vector<std::pair<std::string, std::string>> heard;
};

ExpectedGLFailures& GLFailureLog() {
  // Made on first use, so it is ready whenever the hook first fires, and never deleted, so a
  // thread that reports during process exit still finds a live mutex.
  static ExpectedGLFailures* const log = new ExpectedGLFailures;
  return *log;
}

void HearGLFailure(const char* call, const std::string& failure) {
  ExpectedGLFailures& log = GLFailureLog();
  {
    // The inner block frees the lock before ADD_FAILURE(), so only the check of `expecting` and
    // the append are done under it.
    std::lock_guard<std::mutex> hold(log.lock);
    if (log.expecting) {
      log.heard.emplace_back(call, failure);
      return;
    }
  }
  ADD_FAILURE() << call << " failed on a GL context: " << failure;
}

// The initializer is there for its side effect: it installs the hook during static initialization,
// before main().
[[maybe_unused]] const bool gl_failure_hook_installed = [] {
  SetGLFailureHookForTesting(&HearGLFailure);
  return true;
}();

}  // namespace

ScopedExpectGLFailures::ScopedExpectGLFailures() {
  ExpectedGLFailures& log = GLFailureLog();
  std::lock_guard<std::mutex> hold(log.lock);
  EXPECT_FALSE(log.expecting) << "one ScopedExpectGLFailures at a time";
  log.expecting = true;
  log.heard.clear();
}

// Whatever was collected goes with the scope, so a test must read calls() or failures() before it
// ends. Later failures count against the running test again.
ScopedExpectGLFailures::~ScopedExpectGLFailures() {
  ExpectedGLFailures& log = GLFailureLog();
  std::lock_guard<std::mutex> hold(log.lock);
  log.expecting = false;
  log.heard.clear();
}

// Copied under the lock, as other threads may still be adding. Entry i here belongs to entry i of
// failures().
std::vector<std::string> ScopedExpectGLFailures::calls() const {
  ExpectedGLFailures& log = GLFailureLog();
  std::lock_guard<std::mutex> hold(log.lock);
  std::vector<std::string> calls;
  for (const auto& entry : log.heard) calls.push_back(entry.first);
  return calls;
}

std::vector<std::string> ScopedExpectGLFailures::failures() const {
  ExpectedGLFailures& log = GLFailureLog();
  std::lock_guard<std::mutex> hold(log.lock);
  std::vector<std::string> failures;
  for (const auto& entry : log.heard) failures.push_back(entry.second);
  return failures;
}

}  // namespace gpu
