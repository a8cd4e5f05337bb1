#ifndef PLATFORM_BASE_CALLBACK_H_
#define PLATFORM_BASE_CALLBACK_H_

#include <cstddef>
#include <utility>

#include "platform/base/callback_internal.h"
#include "platform/base/check.h"
#include "platform/base/memory/scoped_refptr.h"

// Callbacks made by BindOnce / BindRepeating (bind.h).
//
// OnceCallback is move-only and runs at most once: `std::move(cb).Run(args)` leaves `cb` null,
// even while the call is still running. Destroying an unrun callback runs nothing.
// RepeatingCallback is copyable and runs any number of times; it converts to a OnceCallback.
namespace base {

template <typename Signature>
class OnceCallback;
template <typename Signature>
class RepeatingCallback;

using OnceClosure = OnceCallback<void()>;
using RepeatingClosure = RepeatingCallback<void()>;

namespace internal {

template <typename R, typename... Args>
using InvokeFunc = R (*)(BindStateBase*, Args&&...);

template <typename R, typename... Args>
R RunState(scoped_refptr<BindStateBase> state, Args&&... args) {
  CHECK(state) << "running a null callback";
  auto invoke = reinterpret_cast<InvokeFunc<R, Args...>>(state->invoke_func());
  return invoke(state.get(), std::forward<Args>(args)...);
}

}  // namespace internal

template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using ResultType = R;
  using RunType = R(Args...);

  constexpr OnceCallback() = default;
  constexpr OnceCallback(std::nullptr_t) {}
  explicit OnceCallback(scoped_refptr<internal::BindStateBase> state) : state_(std::move(state)) {}
  OnceCallback(RepeatingCallback<R(Args...)> other) : state_(std::move(other).TakeState()) {}

  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !is_null(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }
  void Reset() { state_ = nullptr; }

  // The bound state is released when the call returns.
  R Run(Args... args) && {
    return internal::RunState<R, Args...>(std::move(state_), std::forward<Args>(args)...);
  }
  // A once callback is run as an rvalue: `std::move(cb).Run(...)`.
  R Run(Args... args) & = delete;
  R Run(Args... args) const& = delete;

 private:
  scoped_refptr<internal::BindStateBase> state_;
};

template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using ResultType = R;
  using RunType = R(Args...);

  constexpr RepeatingCallback() = default;
  constexpr RepeatingCallback(std::nullptr_t) {}
  explicit RepeatingCallback(scoped_refptr<internal::BindStateBase> state)
      : state_(std::move(state)) {}

  RepeatingCallback(const RepeatingCallback&) = default;
  RepeatingCallback& operator=(const RepeatingCallback&) = default;
  RepeatingCallback(RepeatingCallback&&) noexcept = default;
  RepeatingCallback& operator=(RepeatingCallback&&) noexcept = default;
  RepeatingCallback& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !is_null(); }
  bool IsCancelled() const { return state_ && state_->IsCancelled(); }
  void Reset() { state_ = nullptr; }

  R Run(Args... args) const& {
    return internal::RunState<R, Args...>(state_, std::forward<Args>(args)...);
  }
  // Runs and leaves this callback null.
  R Run(Args... args) && {
    return internal::RunState<R, Args...>(std::move(state_), std::forward<Args>(args)...);
  }

  // Whether both share one bound state (copies of each other), or both are null.
  bool operator==(const RepeatingCallback& other) const { return state_ == other.state_; }

 private:
  friend class OnceCallback<R(Args...)>;

  scoped_refptr<internal::BindStateBase> TakeState() && { return std::move(state_); }

  scoped_refptr<internal::BindStateBase> state_;
};

}  // namespace base

#endif  // PLATFORM_BASE_CALLBACK_H_
