#ifndef PLATFORM_BASE_CANCELABLE_CALLBACK_H_
#define PLATFORM_BASE_CANCELABLE_CALLBACK_H_

#include <type_traits>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/memory/weak_ptr.h"

// A callback that can be withdrawn after it was handed out:
//
//   task_.Reset(base::BindOnce(&Foo::OnTimeout, base::Unretained(this)));
//   runner->PostTask(FROM_HERE, task_.callback());
//   ...
//   task_.Cancel();  // the posted task now does nothing
//
// Callbacks handed out by callback() do nothing once Cancel() or Reset() was called or the
// cancelable is destroyed. Once-variants forward a single run: after one of the handed-out
// callbacks has run, the others do nothing. Use on one sequence.
namespace base {

namespace internal {

template <typename CallbackType>
class CancelableCallback;

template <template <typename> class CallbackType, typename... Args>
class CancelableCallback<CallbackType<void(Args...)>> {
 public:
  using Callback = CallbackType<void(Args...)>;
  static constexpr bool kIsOnce = std::is_same_v<Callback, OnceCallback<void(Args...)>>;

  CancelableCallback() = default;
  explicit CancelableCallback(Callback callback) : callback_(std::move(callback)) {}
  CancelableCallback(const CancelableCallback&) = delete;
  CancelableCallback& operator=(const CancelableCallback&) = delete;

  // Withdraws every handed-out callback and drops the wrapped one.
  void Cancel() {
    weak_factory_.InvalidateWeakPtrs();
    callback_.Reset();
  }

  // True when there is nothing (left) to run.
  bool IsCancelled() const { return callback_.is_null(); }

  // Withdraws every handed-out callback and wraps `callback` instead.
  void Reset(Callback callback) {
    Cancel();
    callback_ = std::move(callback);
  }

  // A callback that forwards to the wrapped one while this is not cancelled or reset.
  Callback callback() const {
    if constexpr (kIsOnce) {
      return BindOnce(&CancelableCallback::Forward, weak_factory_.GetWeakPtr());
    } else {
      return BindRepeating(&CancelableCallback::Forward, weak_factory_.GetWeakPtr());
    }
  }

 private:
  // May destroy `this` through the wrapped callback: touches no member after running it.
  void Forward(Args... args) {
    if constexpr (kIsOnce) {
      weak_factory_.InvalidateWeakPtrs();
      Callback callback = std::move(callback_);
      if (callback) std::move(callback).Run(std::forward<Args>(args)...);
    } else {
      if (callback_) callback_.Run(std::forward<Args>(args)...);
    }
  }

  Callback callback_;
  WeakPtrFactory<CancelableCallback> weak_factory_{this};
};

}  // namespace internal

template <typename Signature>
using CancelableOnceCallback = internal::CancelableCallback<OnceCallback<Signature>>;
using CancelableOnceClosure = CancelableOnceCallback<void()>;

template <typename Signature>
using CancelableRepeatingCallback = internal::CancelableCallback<RepeatingCallback<Signature>>;
using CancelableRepeatingClosure = CancelableRepeatingCallback<void()>;

}  // namespace base

#endif  // PLATFORM_BASE_CANCELABLE_CALLBACK_H_
