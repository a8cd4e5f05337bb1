/*
 * Binds a functor and its leading arguments into a heap-allocated state that a callback runs
 * later. MakeCallback decays both into a BindState, derives the remaining signature through
 * FunctorTraits and DropParams, and stores the matching Invoker::Run as a type-erased pointer. On
 * a run the callback casts that pointer back, and Run downcasts the state and calls the functor
 * with the bound values first and the caller's arguments after them. Whether a run may move the
 * bound values out is fixed at bind time by kIsOnce.
 */
#ifndef PLATFORM_BASE_BIND_INTERNAL_H_
#define PLATFORM_BASE_BIND_INTERNAL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/base/callback.h"
#include "platform/base/callback_internal.h"
#include "platform/base/memory/weak_ptr.h"

namespace base::internal {

// Does not own the pointee, which must outlive every run that uses it. Being a class type, it
// passes the raw-receiver check in MakeCallback.
template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* ptr) : ptr_(ptr) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

// Ties the pointee's lifetime to the bound state. The functor sees a raw pointer, so a repeating
// callback can pass the same object on each run.
template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(std::unique_ptr<T> ptr) : ptr_(std::move(ptr)) {}
  T* get() const { return ptr_.get(); }

 private:
  std::unique_ptr<T> ptr_;
};

// These traits match exact, unqualified types, which works because BindState stores decayed ones.
template <typename T>
inline constexpr bool kIsPointerWrapper = false;
template <typename T>
inline constexpr bool kIsPointerWrapper<UnretainedWrapper<T>> = true;
template <typename T>
inline constexpr bool kIsPointerWrapper<OwnedWrapper<T>> = true;

template <typename T>
inline constexpr bool kIsWeakPtr = false;
template <typename T>
inline constexpr bool kIsWeakPtr<WeakPtr<T>> = true;

template <typename T>
inline constexpr bool kIsOnceCallback = false;
template <typename Sig>
inline constexpr bool kIsOnceCallback<OnceCallback<Sig>> = true;

template <typename T>
inline constexpr bool kIsRepeatingCallback = false;
template <typename Sig>
inline constexpr bool kIsRepeatingCallback<RepeatingCallback<Sig>> = true;

template <typename T>
inline constexpr bool kIsCallback = kIsOnceCallback<T> || kIsRepeatingCallback<T>;

// The run signature of what can be bound, and whether it is a method (receiver first).
template <typename F>
struct FunctorTraits;

template <typename R, typename... A>
struct FunctorTraits<R (*)(A...)> {
  using RunType = R(A...);
  static constexpr bool kIsMethod = false;
};
// noexcept is part of a function's type, so these forms need their own specializations.
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...) noexcept> : FunctorTraits<R (*)(A...)> {};

// The receiver becomes an ordinary first parameter, so DropParams removes it like any other: void
// (C::*)(int) has the run type void(C*, int), and binding the receiver leaves void(int).
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...)> {
  using RunType = R(C*, A...);
  static constexpr bool kIsMethod = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const> {
  using RunType = R(const C*, A...);
  static constexpr bool kIsMethod = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) noexcept> : FunctorTraits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const noexcept> : FunctorTraits<R (C::*)(A...) const> {};

template <typename Sig>
struct FunctorTraits<OnceCallback<Sig>> {
  using RunType = Sig;
  static constexpr bool kIsMethod = false;
};
template <typename Sig>
struct FunctorTraits<RepeatingCallback<Sig>> {
  using RunType = Sig;
  static constexpr bool kIsMethod = false;
};

// Strips the class from a call operator's type. Unlike a bound method, the functor is itself the
// object, so no receiver parameter is added.
template <typename M>
struct CallOperatorRunType;
template <typename R, typename C, typename... A>
struct CallOperatorRunType<R (C::*)(A...)> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorRunType<R (C::*)(A...) const> : CallOperatorRunType<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct CallOperatorRunType<R (C::*)(A...) noexcept> : CallOperatorRunType<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct CallOperatorRunType<R (C::*)(A...) const noexcept> : CallOperatorRunType<R (C::*)(A...)> {};

// Lambdas and other objects with one, non-template call operator.
template <typename F>
requires requires { &F::operator(); }
struct FunctorTraits<F> {
  using RunType = typename CallOperatorRunType<decltype(&F::operator())>::Type;
  // A weak pointer bound first to a lambda is therefore a plain argument: its invalidation neither
  // cancels the callback nor skips the call.
  static constexpr bool kIsMethod = false;
};

// Yields void when nothing is bound, so the receiver checks still compile and come out false.
template <typename... T>
struct FirstOf {
  using Type = void;
};
template <typename First, typename... Rest>
struct FirstOf<First, Rest...> {
  using Type = First;
};

// The signature left after binding the first N parameters.
template <std::size_t N, typename Sig>
struct DropParams;
template <typename R, typename... A>
struct DropParams<0, R(A...)> {
  using Type = R(A...);
};
// Peels one parameter per step: DropParams<1, int(int, int)> becomes DropParams<0, int(int)>,
// giving int(int). Binding more arguments than there are parameters matches no specialization and
// fails to compile.
template <std::size_t N, typename R, typename First, typename... A>
requires(N > 0) struct DropParams<N, R(First, A...)> {
  using Type = typename DropParams<N - 1, R(A...)>::Type;
};

template <typename Functor, typename... Bound>
class BindState final : public BindStateBase {
 public:
  using Traits = FunctorTraits<Functor>;
  using First = typename FirstOf<Bound...>::Type;
  // A method bound to a weak pointer does nothing once the pointer is invalid.
  static constexpr bool kIsWeakMethod = Traits::kIsMethod && kIsWeakPtr<First>;

  // F and B are deduced separately from the stored types, so lvalues are copied into the state and
  // rvalues moved.
  template <typename F, typename... B>
  BindState(InvokeFuncStorage invoke_func, F&& functor, B&&... bound)
      : BindStateBase(invoke_func),
        functor_(std::forward<F>(functor)),
        bound_(std::forward<B>(bound)...) {}

  bool IsCancelled() const override {
    if constexpr (kIsWeakMethod) {
      return !std::get<0>(bound_);
    } else if constexpr (kIsCallback<Functor>) {
      // Asks the inner callback, so cancellation shows through any depth of nesting.
      return functor_.IsCancelled();
    } else {
      return false;
    }
  }

  Functor functor_;
  std::tuple<Bound...> bound_;
};

// Returns references, so nothing is copied here: T&& for a once callback, T& for a repeating one,
// whose stored value must survive for the next run.
template <bool kIsOnce, typename T>
decltype(auto) PassBound(T& value) {
  if constexpr (kIsPointerWrapper<T>) {
    // Comes before the once case, so an owned object stays in the state and is deleted with it,
    // after the call.
    return value.get();
  } else if constexpr (kIsOnce) {
    return std::move(value);
  } else {
    return (value);
  }
}

template <bool kIsOnce, typename Functor, typename... A>
decltype(auto) InvokeFunctor(Functor& functor, A&&... args) {
  if constexpr (kIsCallback<Functor>) {
    if constexpr (kIsOnce) {
      // Running as an rvalue is required by OnceCallback, whose lvalue Run is deleted.
      return std::move(functor).Run(std::forward<A>(args)...);
    } else {
      return functor.Run(std::forward<A>(args)...);
    }
  } else {
    // std::invoke also calls a method through a raw or smart pointer given as the first argument.
    return std::invoke(functor, std::forward<A>(args)...);
  }
}

template <typename State, bool kIsOnce, typename UnboundRunType>
struct Invoker;

template <typename State, bool kIsOnce, typename R, typename... Unbound>
struct Invoker<State, kIsOnce, R(Unbound...)> {
  // The parameter list must stay in step with InvokeFunc in callback.h, since the stored pointer
  // is cast back to that type before the call. The caller holds a reference to the state
  // throughout.
  static R Run(BindStateBase* base, Unbound&&... unbound) {
    State* state = static_cast<State*>(base);
    constexpr std::size_t kBoundCount = std::tuple_size_v<decltype(state->bound_)>;
    if constexpr (State::kIsWeakMethod) {
      // With the receiver gone there would be no value to return.
      static_assert(std::is_void_v<R>, "a method bound to a weak pointer must return void");
      auto* receiver = std::get<0>(state->bound_).get();
      if (!receiver) return;
      RunWithReceiver(state, receiver, std::make_index_sequence<kBoundCount - 1>(),
                      std::forward<Unbound>(unbound)...);
    } else {
      return RunBound(state, std::make_index_sequence<kBoundCount>(),
                      std::forward<Unbound>(unbound)...);
    }
  }

 private:
  template <std::size_t... I>
  static R RunBound(State* state, std::index_sequence<I...>, Unbound&&... unbound) {
    return InvokeFunctor<kIsOnce>(state->functor_,
                                  PassBound<kIsOnce>(std::get<I>(state->bound_))...,
                                  std::forward<Unbound>(unbound)...);
  }

  template <typename Receiver, std::size_t... I>
  static void RunWithReceiver(State* state, Receiver* receiver, std::index_sequence<I...>,
                              Unbound&&... unbound) {
    InvokeFunctor<kIsOnce>(state->functor_, receiver,
                           PassBound<kIsOnce>(std::get<I + 1>(state->bound_))...,
                           std::forward<Unbound>(unbound)...);
  }
};

template <template <typename> class CallbackType, typename F, typename... B>
auto MakeCallback(F&& functor, B&&... bound) {
  // Templates cannot be compared with std::is_same_v, so one instantiation stands for each. A
  // repeating callback later converted to a once callback keeps its repeating invoker, so copies
  // sharing the state keep their bound values.
  constexpr bool kIsOnce = std::is_same_v<CallbackType<void()>, OnceClosure>;
  using Functor = std::decay_t<F>;
  using Traits = FunctorTraits<Functor>;
  using State = BindState<Functor, std::decay_t<B>...>;
  static_assert(kIsOnce || !kIsOnceCallback<Functor>,
                "a once callback cannot be bound into a repeating one");
  static_assert(!Traits::kIsMethod || !std::is_pointer_v<typename State::First>,
                "bind a raw receiver through base::Unretained or a weak pointer");
  using UnboundRunType = typename DropParams<sizeof...(B), typename Traits::RunType>::Type;
  auto invoke = &Invoker<State, kIsOnce, UnboundRunType>::Run;
  // AdoptRef takes over the reference the state is born with; adding another would keep the count
  // from reaching zero.
  return CallbackType<UnboundRunType>(
      AdoptRef<BindStateBase>(new State(reinterpret_cast<BindStateBase::InvokeFuncStorage>(invoke),
                                        std::forward<F>(functor), std::forward<B>(bound)...)));
}

}  // namespace base::internal

#endif  // PLATFORM_BASE_BIND_INTERNAL_H_
