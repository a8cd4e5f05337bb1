#ifndef PLATFORM_BASE_BIND_H_
#define PLATFORM_BASE_BIND_H_

#include <memory>
#include <utility>

#include "platform/base/bind_internal.h"
#include "platform/base/callback.h"

// Binding arguments into callbacks:
//
//   base::BindOnce(&Foo::Bar, weak_factory_.GetWeakPtr(), 3)   // does nothing once invalid
//   base::BindRepeating(&Foo::Bar, base::Unretained(this))     // caller keeps `this` alive
//   base::BindOnce(&Free, base::Owned(std::move(data)))        // the callback owns `data`
//   base::BindOnce(std::move(callback), 1)                     // partial application
//
// Any leading parameters may be bound; the rest become the callback's parameters. A once
// callback moves its bound arguments into the call; a repeating one passes them as lvalues.
// A method's receiver is bound through Unretained, a WeakPtr or a scoped_refptr, never as a
// bare pointer.
namespace base {

template <typename F, typename... Bound>
auto BindOnce(F&& functor, Bound&&... bound) {
  return internal::MakeCallback<OnceCallback>(std::forward<F>(functor),
                                              std::forward<Bound>(bound)...);
}

template <typename F, typename... Bound>
auto BindRepeating(F&& functor, Bound&&... bound) {
  return internal::MakeCallback<RepeatingCallback>(std::forward<F>(functor),
                                                   std::forward<Bound>(bound)...);
}

// Binds a pointer without ownership; whoever binds it keeps the object alive.
template <typename T>
internal::UnretainedWrapper<T> Unretained(T* ptr) {
  return internal::UnretainedWrapper<T>(ptr);
}

// Binds a pointer that the callback owns and deletes with its bound state.
template <typename T>
internal::OwnedWrapper<T> Owned(T* ptr) {
  return internal::OwnedWrapper<T>(std::unique_ptr<T>(ptr));
}
template <typename T>
internal::OwnedWrapper<T> Owned(std::unique_ptr<T> ptr) {
  return internal::OwnedWrapper<T>(std::move(ptr));
}

}  // namespace base

#endif  // PLATFORM_BASE_BIND_H_
