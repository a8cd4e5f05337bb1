#ifndef PLATFORM_BASE_CALLBACK_INTERNAL_H_
#define PLATFORM_BASE_CALLBACK_INTERNAL_H_

#include "platform/base/memory/ref_counted.h"

namespace base::internal {

// The type-erased state of a callback: the functor, the bound arguments and the function that
// runs them. One allocation per bound callback; copies of a repeating callback share it.
class BindStateBase : public RefCountedThreadSafe<BindStateBase> {
 public:
  // Born owned by the callback that binds it, which adopts that reference.
  static constexpr bool kRefCountStartsAtOne = true;

  // The invoker's real type depends on the run signature; callbacks cast it back.
  using InvokeFuncStorage = void (*)();

  BindStateBase(const BindStateBase&) = delete;
  BindStateBase& operator=(const BindStateBase&) = delete;

  InvokeFuncStorage invoke_func() const { return invoke_func_; }

  // True when running would do nothing, as for a method bound to an invalidated weak pointer.
  virtual bool IsCancelled() const = 0;

 protected:
  explicit BindStateBase(InvokeFuncStorage invoke_func) : invoke_func_(invoke_func) {}
  virtual ~BindStateBase() = default;

 private:
  friend class RefCountedThreadSafe<BindStateBase>;

  const InvokeFuncStorage invoke_func_;
};

}  // namespace base::internal

#endif  // PLATFORM_BASE_CALLBACK_INTERNAL_H_
