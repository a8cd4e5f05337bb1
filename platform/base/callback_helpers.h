#ifndef PLATFORM_BASE_CALLBACK_HELPERS_H_
#define PLATFORM_BASE_CALLBACK_HELPERS_H_

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/platform_export.h"

namespace base {

namespace internal {

class DoNothingBuilder {
 public:
  template <typename... Args>
  operator OnceCallback<void(Args...)>() const {
    return BindOnce([](Args...) {});
  }
  template <typename... Args>
  operator RepeatingCallback<void(Args...)>() const {
    return BindRepeating([](Args...) {});
  }
};

class NullCallbackBuilder {
 public:
  template <typename R, typename... Args>
  operator OnceCallback<R(Args...)>() const {
    return {};
  }
  template <typename R, typename... Args>
  operator RepeatingCallback<R(Args...)>() const {
    return {};
  }
};

}  // namespace internal

// A callback of any void signature that ignores its arguments.
inline internal::DoNothingBuilder DoNothing() { return {}; }

// A null callback of any signature, for parameters that take "no callback".
inline internal::NullCallbackBuilder NullCallback() { return {}; }

// Runs its closure when it goes out of scope, unless the closure was released first.
class [[nodiscard]] LOOM_PLATFORM_EXPORT ScopedClosureRunner {
 public:
  ScopedClosureRunner() = default;
  explicit ScopedClosureRunner(OnceClosure closure) : closure_(std::move(closure)) {}
  ScopedClosureRunner(ScopedClosureRunner&& other) = default;
  // Runs the closure this runner held before taking over `other`'s.
  ScopedClosureRunner& operator=(ScopedClosureRunner&& other);
  ~ScopedClosureRunner();

  explicit operator bool() const { return !closure_.is_null(); }

  // Runs the closure now (if any); the runner is then empty.
  void RunAndReset();
  // Hands the closure back unrun; the runner is then empty.
  [[nodiscard]] OnceClosure Release();

 private:
  OnceClosure closure_;
};

}  // namespace base

#endif  // PLATFORM_BASE_CALLBACK_HELPERS_H_
