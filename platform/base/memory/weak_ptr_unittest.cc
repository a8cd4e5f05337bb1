/*
 * Follows weak pointers through invalidation, destruction of their target, copying, moving and
 * resetting. Targets own their factory, and the pointers observe it through a shared flag that
 * outlives the factory while a pointer still refers to it.
 */
#include "platform/base/memory/weak_ptr.h"

#include <memory>

#include "gtest/gtest.h"

namespace base {
namespace {

struct Base {
  virtual ~Base() = default;
  int value = 1;
};

struct Derived : Base {
  WeakPtrFactory<Derived> weak_factory{this};
};

TEST(WeakPtrTest, ReadsAsNullAfterInvalidationOrDestruction) {
  auto target = std::make_unique<Derived>();
  WeakPtr<Derived> weak = target->weak_factory.GetWeakPtr();
  // The converted pointer shares the flag of `weak`, so one invalidation clears both.
  WeakPtr<Base> as_base = weak;
  ASSERT_TRUE(weak);
  EXPECT_EQ(weak.get(), target.get());
  EXPECT_EQ(as_base->value, 1);
  EXPECT_TRUE(target->weak_factory.HasWeakPtrs());

  target->weak_factory.InvalidateWeakPtrs();
  EXPECT_FALSE(weak);
  EXPECT_EQ(as_base.get(), nullptr);
  EXPECT_TRUE(weak == nullptr);
  EXPECT_FALSE(target->weak_factory.HasWeakPtrs());

  // Pointers made after an invalidation are valid until the target goes.
  WeakPtr<Derived> later = target->weak_factory.GetWeakPtr();
  // The factory dropped its old flag when it invalidated, so this pointer has a new one and `weak`
  // stays null.
  EXPECT_TRUE(later);
  EXPECT_TRUE(target->weak_factory.HasWeakPtrs());
  target.reset();
  EXPECT_FALSE(later);
}

TEST(WeakPtrTest, CopiesMovesAndReset) {
  Derived target;
  WeakPtr<Derived> weak = target.weak_factory.GetWeakPtr();
  WeakPtr<Derived> copy = weak;
  WeakPtr<Derived> moved = std::move(weak);
  EXPECT_EQ(copy.get(), &target);
  EXPECT_EQ(moved.get(), &target);
  moved.reset();
  copy.reset();
  EXPECT_FALSE(copy);
  // `weak` is still in scope, so this also shows that moving from it gave up its reference to the
  // flag.
  EXPECT_FALSE(target.weak_factory.HasWeakPtrs());
  EXPECT_FALSE(WeakPtr<Derived>());
}

TEST(WeakPtrDeathTest, DereferencingAnInvalidPointerIsAnInvariantFailure) {
  WeakPtr<Derived> weak;
  {
    Derived target;
    weak = target.weak_factory.GetWeakPtr();
  }
  EXPECT_DEATH((void)weak->value, "invalid weak pointer");
}

}  // namespace
}  // namespace base
