#include "platform/base/callback_helpers.h"

namespace base {

ScopedClosureRunner& ScopedClosureRunner::operator=(ScopedClosureRunner&& other) {
  if (this != &other) {
    // Take the new closure first: the replaced one may destroy `other`.
    OnceClosure replaced = std::exchange(closure_, other.Release());
    if (replaced) std::move(replaced).Run();
  }
  return *this;
}

ScopedClosureRunner::~ScopedClosureRunner() { RunAndReset(); }

void ScopedClosureRunner::RunAndReset() {
  if (closure_) std::move(closure_).Run();
}

OnceClosure ScopedClosureRunner::Release() { return std::move(closure_); }

}  // namespace base
