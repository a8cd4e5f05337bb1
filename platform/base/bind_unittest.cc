/*
 * Exercises binding and running through the public callback types. Small helpers make effects
 * visible: Tracked counts destructions, Counter hands out weak pointers and SharedCounter is
 * reference counted. The tests cover when bound state is released, how bound and unbound arguments
 * combine, how each kind of receiver affects lifetime, and what null and cancelled callbacks do.
 */
#include "platform/base/bind.h"

#include <memory>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/weak_ptr.h"

namespace base {
namespace {

// Counts how often it was destroyed, to show when bound state goes away.
class Tracked {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() { ++*destroyed_; }

 private:
  int* destroyed_;
};

class Counter {
 public:
  void Add(int amount) { total_ += amount; }
  int Total() const { return total_; }
  WeakPtr<Counter> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  void InvalidateWeakPtrs() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  int total_ = 0;
  // Declared last so it is destroyed first, which invalidates the weak pointers before the other
  // members go.
  WeakPtrFactory<Counter> weak_factory_{this};
};

class SharedCounter : public RefCounted<SharedCounter> {
 public:
  void Add(int amount) { total += amount; }
  int total = 0;

 private:
  // The destructor is private, so deletion has to go through the reference count.
  friend class RefCounted<SharedCounter>;
  ~SharedCounter() = default;
};

int Subtract(int a, int b) { return a - b; }

TEST(BindTest, OnceRunsOnceAndBecomesNull) {
  int runs = 0;
  OnceClosure closure = BindOnce([](int* runs) { ++*runs; }, &runs);
  ASSERT_TRUE(closure);
  std::move(closure).Run();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(closure.is_null());
}

TEST(BindTest, OnceIsNullWhileItsRunIsInProgress) {
  OnceClosure closure;
  bool was_null_inside = false;
  // Binding the address of closure before it is assigned is fine, as it is read during the run.
  // Run moves the state out before invoking, so the functor already sees null.
  closure = BindOnce([](OnceClosure* self, bool* was_null) { *was_null = self->is_null(); },
                     &closure, &was_null_inside);
  std::move(closure).Run();
  EXPECT_TRUE(was_null_inside);
}

TEST(BindTest, OnceReleasesBoundStateAfterRunAndUnrunRunsNothing) {
  int destroyed = 0;
  int runs = 0;
  {
    OnceClosure unrun = BindOnce([](int* runs, std::unique_ptr<Tracked>) { ++*runs; }, &runs,
                                 std::make_unique<Tracked>(&destroyed));
  }
  // Leaving the scope destroyed the unrun closure and the Tracked bound in it.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(runs, 0);

  OnceClosure ran =
      BindOnce([](std::unique_ptr<Tracked> t) {}, std::make_unique<Tracked>(&destroyed));
  std::move(ran).Run();
  EXPECT_EQ(destroyed, 2);
}

TEST(BindTest, OnceMovesBoundArgumentsIntoTheCall) {
  OnceCallback<std::unique_ptr<int>()> take =
      BindOnce([](std::unique_ptr<int> value) { return value; }, std::make_unique<int>(7));
  // The bound pointer reaches the by-value parameter as an rvalue; a move-only type could not be
  // passed otherwise.
  std::unique_ptr<int> result = std::move(take).Run();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 7);
}

TEST(BindTest, PartialApplication) {
  // Bound values fill the leading parameters, so Run(3) computes 10 - 3.
  RepeatingCallback<int(int)> minus_from_ten = BindRepeating(&Subtract, 10);
  EXPECT_EQ(minus_from_ten.Run(3), 7);
  EXPECT_EQ(minus_from_ten.Run(4), 6);

  RepeatingCallback<int(int, int)> subtract = BindRepeating(&Subtract);
  // The inner bind leaves int(int) and the outer one int(), so the run computes 20 - 5.
  OnceCallback<int()> bound_twice = BindOnce(BindOnce(subtract, 20), 5);
  EXPECT_EQ(std::move(bound_twice).Run(), 15);

  OnceCallback<std::string(const std::string&)> greet =
      BindOnce([](const std::string& greeting, const std::string& name) { return greeting + name; },
               std::string("hi "));
  EXPECT_EQ(std::move(greet).Run("there"), "hi there");
}

TEST(BindTest, RepeatingIsCopyableAndConvertsToOnce) {
  Counter counter;
  RepeatingCallback<void(int)> add = BindRepeating(&Counter::Add, Unretained(&counter));
  RepeatingCallback<void(int)> copy = add;
  EXPECT_TRUE(copy == add);
  add.Run(1);
  copy.Run(2);
  // The conversion shares the bound state with add and copy, so running once must leave the stored
  // receiver intact.
  OnceCallback<void(int)> once = copy;
  std::move(once).Run(4);
  EXPECT_EQ(counter.Total(), 7);
  EXPECT_FALSE(copy.is_null());

  // An rvalue run drops this copy's reference, while add still holds the state. The total goes
  // from 7 to 15.
  std::move(copy).Run(8);
  EXPECT_TRUE(copy.is_null());
  EXPECT_EQ(counter.Total(), 15);
  EXPECT_EQ(BindRepeating(&Counter::Total, Unretained(&counter)).Run(), 15);
}

TEST(BindTest, OwnedIsDestroyedWithTheCallback) {
  int destroyed = 0;
  RepeatingCallback<void()> callback =
      BindRepeating([](Tracked*) {}, Owned(std::make_unique<Tracked>(&destroyed)));
  callback.Run();
  callback.Run();
  EXPECT_EQ(destroyed, 0);
  // This was the sole reference to the state, so the owned object goes with it.
  callback.Reset();
  EXPECT_EQ(destroyed, 1);
  // The unused callback is a temporary, destroyed with its owned object at the end of the
  // statement.
  BindOnce([](Tracked*) {}, Owned(new Tracked(&destroyed)));
  EXPECT_EQ(destroyed, 2);
}

TEST(BindTest, RefCountedReceiverIsKeptAlive) {
  scoped_refptr<SharedCounter> counter = MakeRefCounted<SharedCounter>();
  OnceClosure add = BindOnce(&SharedCounter::Add, counter, 3);
  // The bound copy of the scoped_refptr holds a second reference until the run releases the state.
  EXPECT_FALSE(counter->HasOneRef());
  std::move(add).Run();
  EXPECT_TRUE(counter->HasOneRef());
  EXPECT_EQ(counter->total, 3);
}

TEST(BindTest, WeakReceiverDoesNothingOnceInvalid) {
  auto counter = std::make_unique<Counter>();
  RepeatingCallback<void(int)> add = BindRepeating(&Counter::Add, counter->GetWeakPtr());
  OnceClosure add_five = BindOnce(&Counter::Add, counter->GetWeakPtr(), 5);
  add.Run(1);
  EXPECT_EQ(counter->Total(), 1);
  EXPECT_FALSE(add.IsCancelled());

  counter->InvalidateWeakPtrs();
  EXPECT_TRUE(add.IsCancelled());
  EXPECT_TRUE(add_five.IsCancelled());
  // Both calls find the receiver invalid and return before reaching Add, so the total stays 1.
  add.Run(1);
  std::move(add_five).Run();
  EXPECT_EQ(counter->Total(), 1);

  // A destroyed target is the usual case: the late call must not touch it.
  OnceClosure late = BindOnce(&Counter::Add, counter->GetWeakPtr(), 2);
  counter.reset();
  EXPECT_TRUE(late.IsCancelled());
  std::move(late).Run();
}

TEST(BindTest, CallbackWrappingACancelledCallbackIsCancelled) {
  Counter counter;
  // The outer functor is itself a callback, so IsCancelled is passed on to the inner one, which
  // holds the weak pointer.
  OnceClosure wrapped = BindOnce(BindRepeating(&Counter::Add, counter.GetWeakPtr()), 1);
  EXPECT_FALSE(wrapped.IsCancelled());
  counter.InvalidateWeakPtrs();
  EXPECT_TRUE(wrapped.IsCancelled());
}

TEST(BindTest, NullCallbacks) {
  OnceClosure once;
  RepeatingCallback<int(int)> repeating = nullptr;
  EXPECT_TRUE(once.is_null());
  EXPECT_FALSE(repeating);
  // A null callback has no state to ask and reports not cancelled, although it cannot be run.
  EXPECT_FALSE(once.IsCancelled());
  EXPECT_TRUE(RepeatingClosure() == RepeatingClosure());
}

TEST(BindDeathTest, RunningANullCallbackIsAnInvariantFailure) {
  // The temporary is already an rvalue, so Run compiles and reaches the CHECK in RunState.
  EXPECT_DEATH(OnceClosure().Run(), "null callback");
}

}  // namespace
}  // namespace base
