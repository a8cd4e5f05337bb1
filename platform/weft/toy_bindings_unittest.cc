// The generated toy protocol end to end: a remote on one real thread, the implementation on
// another.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/toy.weft.h"

namespace weft {
namespace {

using toy::wire::Color;
using toy::wire::Point;
using toy::wire::Scene;
using toy::wire::Shape;

// Bounds the waits on events below, so a lost reply fails the test instead of hanging it.
constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

using base::test::RunOn;

// The serving side. It is created, called and destroyed on the impl thread, so its members need no
// lock.
class ToyImpl : public toy::wire::Toy {
 public:
  explicit ToyImpl(PendingReceiver<toy::wire::Toy> receiver)
      : receiver_(this, std::move(receiver)) {}

  void Ping(int32_t value) override {
    pings_.push_back(value);
    // Must stay the last statement: the closure may delete this object, and after that no member
    // may be touched.
    if (on_ping_) std::move(on_ping_).Run();
  }
  void Add(int32_t a, int32_t b, AddCallback callback) override { std::move(callback).Run(a + b); }
  void Echo(std::string text, EchoCallback callback) override {
    std::move(callback).Run(text + "!");
  }
  void Describe(Scene scene, DescribeCallback callback) override {
    // Counted before the call, because `scene` is moved from there and its points may be gone by
    // the time a second argument is evaluated.
    const uint32_t count = static_cast<uint32_t>(scene.points.size());
    std::move(callback).Run(std::move(scene), count);
  }
  void BindChild(PendingReceiver<toy::wire::Toy> child) override {
    // The parent owns its children, so destroying it also closes their pipes.
    children_.push_back(std::make_unique<ToyImpl>(std::move(child)));
  }
  void SetClient(PendingRemote<toy::wire::ToyClient> client) override {
    client_.Bind(std::move(client));
    // Reports how many pings were handled before this call, which lets a test check that calls on
    // one pipe keep their order.
    client_->OnEvent("pings: " + std::to_string(pings_.size()));
  }
  void SendShape(Shape shape, Color color, std::optional<Shape> extra) override {}
  void SendLayers(std::vector<toy::wire::Layer> layers) override {}
  void SendLink(toy::wire::Link link) override {}
  // Reached with even values only, since the reader in EvenNumber's traits refuses odd ones. The
  // reply therefore just confirms arrival.
  void SendEven(toy::EvenNumber even, SendEvenCallback callback) override {
    std::move(callback).Run(true);
  }

  // Runs inside the next Ping, which may destroy this implementation.
  void set_on_ping(base::OnceClosure on_ping) { on_ping_ = std::move(on_ping); }

 private:
  Receiver<toy::wire::Toy> receiver_;
  std::vector<int32_t> pings_;
  std::vector<std::unique_ptr<ToyImpl>> children_;
  Remote<toy::wire::ToyClient> client_;
  base::OnceClosure on_ping_;
};

// Receives events on the caller thread. `events_` is written and read there, while `event_` tells
// the test thread that something has arrived.
class ToyClientImpl : public toy::wire::ToyClient {
 public:
  void OnEvent(std::string what) override {
    // Stored before the signal, so that a woken waiter finds it in the list.
    events_.push_back(what);
    event_.Signal();
  }

  Receiver<toy::wire::ToyClient> receiver_{this};
  std::vector<std::string> events_;
  base::WaitableEvent event_;
};

// Holds both ends of one pipe, each on its own thread. The test body runs on a third thread and
// reaches the ends through RunOn. The tasks take pointers or references to fixture members and
// locals, so each must finish before the test goes on.
class ToyBindingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(impl_thread_.Start());
    ASSERT_TRUE(caller_thread_.Start());
    PendingRemote<toy::wire::Toy> pending;
    // The pipe is made on the test thread, but each end is bound on the thread that will use it.
    PendingReceiver<toy::wire::Toy> receiver = pending.InitWithNewPipeAndPassReceiver();
    ASSERT_TRUE(RunOn(
        impl(), base::BindOnce(
                    [](std::unique_ptr<ToyImpl>* impl, PendingReceiver<toy::wire::Toy> receiver) {
                      *impl = std::make_unique<ToyImpl>(std::move(receiver));
                    },
                    &impl_, std::move(receiver))));
    ASSERT_TRUE(RunOn(
        caller(), base::BindOnce(
                      [](Remote<toy::wire::Toy>* remote, PendingRemote<toy::wire::Toy> pending) {
                        remote->Bind(std::move(pending));
                      },
                      &remote_, std::move(pending))));
  }

  // Each end has to be destroyed on the thread where it was bound. Left to the fixture's
  // destructor, they would be destroyed on the test thread.
  void TearDown() override {
    EXPECT_TRUE(RunOn(
        impl(), base::BindOnce([](std::unique_ptr<ToyImpl>* impl) { impl->reset(); }, &impl_)));
    EXPECT_TRUE(RunOn(
        caller(), base::BindOnce(
                      [](Remote<toy::wire::Toy>* remote, std::unique_ptr<ToyClientImpl>* client) {
                        remote->reset();
                        client->reset();
                      },
                      &remote_, &client_)));
  }

  base::SingleThreadTaskRunner* impl() { return impl_thread_.task_runner().get(); }
  base::SingleThreadTaskRunner* caller() { return caller_thread_.task_runner().get(); }

  base::Thread impl_thread_{"toy impl"};
  base::Thread caller_thread_{"toy caller"};
  std::unique_ptr<ToyImpl> impl_;          // on the impl thread
  Remote<toy::wire::Toy> remote_;          // on the caller thread
  std::unique_ptr<ToyClientImpl> client_;  // on the caller thread
};

TEST_F(ToyBindingsTest, ReplyArrivesOnTheCallersThread) {
  base::WaitableEvent replied;
  int32_t sum = 0;
  bool on_caller_thread = false;
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      // A call without a reply goes first, to show that it does not upset the
                      // matching of the reply to Add.
                      remote_->Ping(1);
                      remote_->Add(2, 40, base::BindOnce([&](int32_t result) {
                                     sum = result;
                                     // Has to be asked inside the handler, as only there is the
                                     // current sequence the one that delivered the reply.
                                     on_caller_thread = caller()->RunsTasksInCurrentSequence();
                                     // Signalled last, because the test thread reads both results
                                     // as soon as it wakes.
                                     replied.Signal();
                                   }));
                    })));
  ASSERT_TRUE(replied.TimedWait(kTimeout));
  EXPECT_EQ(sum, 42);
  EXPECT_TRUE(on_caller_thread);
}

// Many calls in flight between the two threads, of sizes on both sides of a message's first
// buffer, while reply handlers make calls of their own: each reply reaches its own handler, in
// the order of the calls.
TEST_F(ToyBindingsTest, RepliesReachTheirOwnHandlersWhileManyAreInFlight) {
  constexpr int kCalls = 300;
  base::WaitableEvent all_replied;
  std::vector<std::string> echoes;
  int sums = 0;
  // True once 300 echoes and 300 / 10 = 30 correct sums are in. The last Add is sent by the
  // handler of the last echo, so it is a sum that completes the test.
  auto maybe_done = [&] {
    if (echoes.size() == kCalls && sums == kCalls / 10) all_replied.Signal();
  };
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      for (int i = 0; i < kCalls; ++i) {
                        // Lengths run from 0 to 299 * 3 = 897, so no two texts are equal and a
                        // swapped reply would show. Call 0 sends an empty string and gets back
                        // "!".
                        remote_->Echo(std::string(i * 3, 'a' + i % 26),
                                      base::BindOnce([&](std::string text) {
                                        echoes.push_back(std::move(text));
                                        // Every tenth echo starts another call from within a reply
                                        // handler, while later echoes may still be on their way.
                                        if (echoes.size() % 10 == 0) {
                                          remote_->Add(1, 2, base::BindOnce([&](int32_t sum) {
                                                         // Counts only correct answers; a wrong sum leaves
                                                         // the count short and the wait below times out.
                                                         sums += sum == 3;
                                                         maybe_done();
                                                       }));
                                        }
                                        maybe_done();
                                      }));
                      }
                    })));
  ASSERT_TRUE(all_replied.TimedWait(kTimeout));
  // Compared on the caller thread, where the handlers filled the list. The position in the list
  // shows that replies came in the order of the calls.
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      ASSERT_EQ(echoes.size(), static_cast<size_t>(kCalls));
                      for (int i = 0; i < kCalls; ++i)
                        EXPECT_EQ(echoes[i], std::string(i * 3, 'a' + i % 26) + "!");
                    })));
}

// A reply handler that destroys the remote it came through, and a method that destroys its
// implementation (and so the receiver dispatching it): neither end is touched afterwards.
TEST_F(ToyBindingsTest, EndsDestroyedByTheMessageTheyDispatchAreLeftAlone) {
  base::WaitableEvent remote_gone;
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      remote_->Add(1, 2, base::BindOnce([&](int32_t) {
                                     // The handler is still running when its remote goes away. The
                                     // signal after it uses a captured reference, so the closure
                                     // has to outlive the remote.
                                     remote_.reset();
                                     remote_gone.Signal();
                                   }));
                    })));
  ASSERT_TRUE(remote_gone.TimedWait(kTimeout));

  base::WaitableEvent impl_gone;
  PendingReceiver<toy::wire::Toy> receiver;
  ASSERT_TRUE(
      RunOn(caller(), base::BindOnce([&] { receiver = remote_.BindNewPipeAndPassReceiver(); })));
  ASSERT_TRUE(RunOn(impl(), base::BindOnce([&] {
                      // Replaces the implementation from SetUp, whose pipe lost its other end with
                      // the first remote.
                      impl_ = std::make_unique<ToyImpl>(std::move(receiver));
                      impl_->set_on_ping(base::BindOnce([&] {
                        // Deletes the ToyImpl while its Ping, and the receiver that called it, are
                        // still on the stack.
                        impl_.reset();
                        impl_gone.Signal();
                      }));
                    })));
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] { remote_->Ping(7); })));
  EXPECT_TRUE(impl_gone.TimedWait(kTimeout));
}

// Uses the overloads with output pointers, which hold the caller thread until the reply is in.
// This works because the implementation answers on a different thread.
TEST_F(ToyBindingsTest, SyncCallsBlockUntilTheReply) {
  std::string echoed;
  bool echo_ok = false;
  Scene scene;
  scene.name = "scene";
  scene.points = {Point(1, 2), Point(3, 4)};
  scene.named = {{"origin", Point(0, 0)}, {"far", Point(100, -100)}};
  // `shape` and `outline` hold different alternatives of the union, so both are encoded in one
  // message.
  scene.shape = Shape::NewBytes({9, 8, 7});
  scene.outline = Shape::NewPoint(Point(5, 6));
  // The empty middle row must come back as an empty row in the same place, not be dropped.
  scene.grid = {{1, 2, 3}, {}, {4}};
  scene.color = Color::kGreen;
  scene.visible = true;
  scene.palette = {Color::kBlue, Color::kRed};
  scene.scale = 0.5f;
  scene.tag = {1, 2, 3, 4};
  Scene described;
  uint32_t count = 0;
  bool describe_ok = false;
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      echo_ok = remote_->Echo("hi", &echoed);
                      // `scene` is passed without a move, because it is compared with the returned
                      // copy below.
                      describe_ok = remote_->Describe(scene, &described, &count);
                    })));
  EXPECT_TRUE(echo_ok);
  EXPECT_EQ(echoed, "hi!");
  EXPECT_TRUE(describe_ok);
  EXPECT_EQ(described, scene);
  // The implementation counts `points`, which has two entries.
  EXPECT_EQ(count, 2u);
}

TEST_F(ToyBindingsTest, PendingReceiverAndRemoteTravelInMessages) {
  // Declared on the test thread but bound, used and reset on the caller thread.
  Remote<toy::wire::Toy> child;
  base::WaitableEvent replied;
  int32_t sum = 0;
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      client_ = std::make_unique<ToyClientImpl>();
                      // Sent ahead of SetClient on the same pipe, so the implementation has
                      // counted one ping when it reports "pings: 1".
                      remote_->Ping(7);
                      remote_->SetClient(client_->receiver_.BindNewPipeAndPassRemote());
                      remote_->BindChild(child.BindNewPipeAndPassReceiver());
                      // Called before the other end can be known to be bound: the message waits in
                      // the new pipe until BindChild has been handled.
                      child->Add(1, 1, base::BindOnce([&](int32_t result) {
                                   sum = result;
                                   replied.Signal();
                                 }));
                    })));
  ASSERT_TRUE(replied.TimedWait(kTimeout));
  EXPECT_EQ(sum, 2);
  ASSERT_TRUE(client_->event_.TimedWait(kTimeout));
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      EXPECT_EQ(client_->events_, std::vector<std::string>{"pings: 1"});
                      // Reset here because the local's own destructor would run on the test
                      // thread.
                      child.reset();
                    })));
}

TEST_F(ToyBindingsTest, ClosingTheImplementationDisconnectsTheCaller) {
  base::WaitableEvent disconnected;
  // Starts as true, so the final check passes only if the call really returned false.
  bool sync_result = true;
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      remote_.set_disconnect_handler(base::BindOnce([&] {
                        EXPECT_TRUE(caller()->RunsTasksInCurrentSequence());
                        disconnected.Signal();
                      }));
                    })));
  // Destroying the implementation destroys its receiver, which closes that end of the pipe.
  ASSERT_TRUE(RunOn(impl(), base::BindOnce([&] { impl_.reset(); })));
  ASSERT_TRUE(disconnected.TimedWait(kTimeout));
  ASSERT_TRUE(RunOn(caller(), base::BindOnce([&] {
                      EXPECT_FALSE(remote_.is_connected());
                      // Filled in beforehand to show that a failed call leaves its output alone.
                      std::string out = "untouched";
                      // With the peer gone no reply can come, so the call has to return false
                      // instead of blocking the thread.
                      sync_result = remote_->Echo("x", &out);
                      EXPECT_EQ(out, "untouched");
                    })));
  EXPECT_FALSE(sync_result);
}

}  // namespace
}  // namespace weft
