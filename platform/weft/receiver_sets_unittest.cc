// Self-owned receivers, receiver and remote sets, and the shared remote.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_until.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/weft/receiver_set.h"
#include "platform/weft/remote_set.h"
#include "platform/weft/self_owned_receiver.h"
#include "platform/weft/shared_remote.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace weft {
namespace {

// Counts calls; tells when it is destroyed.
class CountingClient : public toy::wire::ToyClient {
 public:
  // `destroyed` may be null when a test has no interest in it; otherwise the flag must outlive
  // this object, since the destructor writes to it.
  explicit CountingClient(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~CountingClient() override {
    if (destroyed_) *destroyed_ = true;
  }
  void OnEvent(std::string what) override { events.push_back(what); }

  std::vector<std::string> events;

 private:
  bool* destroyed_;
};

TEST(SelfOwnedReceiverTest, DeletesItselfAndTheImplementationWhenThePipeCloses) {
  base::test::TaskEnvironment task_environment;
  bool destroyed = false;
  Remote<toy::wire::ToyClient> remote;
  // The weak pointer only observes: the receiver owns itself and the implementation, so nothing
  // here has to delete them.
  base::WeakPtr<SelfOwnedReceiver<toy::wire::ToyClient>> receiver = MakeSelfOwnedReceiver(
      std::make_unique<CountingClient>(&destroyed), remote.BindNewPipeAndPassReceiver());
  remote->OnEvent("one");
  task_environment.RunUntilIdle();
  ASSERT_TRUE(receiver);
  // The cast holds because the implementation handed over above is a CountingClient.
  EXPECT_EQ(static_cast<CountingClient*>(receiver->impl())->events,
            std::vector<std::string>{"one"});
  // Closing the remote end is what ends the pair; the weak pointer turning null shows that the
  // receiver went along with its implementation.
  remote.reset();
  task_environment.RunUntilIdle();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(receiver);
}

TEST(ReceiverSetTest, DisconnectedReceiverLeavesAndIsNamed) {
  base::test::TaskEnvironment task_environment;
  bool first_destroyed = false;
  UniqueReceiverSet<toy::wire::ToyClient> set;
  Remote<toy::wire::ToyClient> first;
  Remote<toy::wire::ToyClient> second;
  // Ids start at 1, so this one is 1 and the second receiver gets 2.
  const ReceiverId first_id = set.Add(std::make_unique<CountingClient>(&first_destroyed),
                                      first.BindNewPipeAndPassReceiver());
  set.Add(std::make_unique<CountingClient>(), second.BindNewPipeAndPassReceiver());
  std::vector<ReceiverId> left;
  // When the handler runs, the entry is already erased and no receiver is dispatching.
  // current_receiver() answers from the id the set keeps for the length of this call, so it must
  // be asked here and not later.
  set.set_disconnect_handler(base::BindRepeating(
      [](UniqueReceiverSet<toy::wire::ToyClient>* set, std::vector<ReceiverId>* left) {
        left->push_back(set->current_receiver());
      },
      base::Unretained(&set), base::Unretained(&left)));
  first.reset();
  task_environment.RunUntilIdle();
  EXPECT_EQ(left, std::vector<ReceiverId>{first_id});
  EXPECT_TRUE(first_destroyed);
  EXPECT_EQ(set.size(), 1u);
}

TEST(ReceiverSetTest, ReportBadMessageClosesOnlyTheSendersPipe) {
  base::test::TaskEnvironment task_environment;
  ReceiverSet<toy::wire::ToyClient> set;
  class Reporting : public toy::wire::ToyClient {
   public:
    // One implementation serves both receivers and is not told which pipe a message came from. The
    // set finds the sender by looking for the receiver that is dispatching.
    explicit Reporting(ReceiverSet<toy::wire::ToyClient>* set) : set_(set) {}
    void OnEvent(std::string what) override {
      if (what == "bad") set_->ReportBadMessage("Duplicate FrameSinkId");
    }

   private:
    ReceiverSet<toy::wire::ToyClient>* set_;
  } impl(&set);
  Remote<toy::wire::ToyClient> good;
  Remote<toy::wire::ToyClient> bad;
  set.Add(&impl, good.BindNewPipeAndPassReceiver());
  set.Add(&impl, bad.BindNewPipeAndPassReceiver());
  // Both messages are sent before the loop runs, so the refusal of the first happens with the
  // other pipe in use. Only the entry of `bad` leaves, which brings the size from 2 to 1.
  bad->OnEvent("bad");
  good->OnEvent("fine");
  task_environment.RunUntilIdle();
  EXPECT_FALSE(bad.is_connected());
  EXPECT_TRUE(good.is_connected());
  EXPECT_EQ(set.size(), 1u);
}

TEST(AssociatedReceiverSetTest, GenericReceiverIsTypedByNameAndOwnedUntilDisconnect) {
  base::test::TaskEnvironment task_environment;
  AssociatedRemote<toy::wire::ToyClient> remote;
  GenericPendingAssociatedReceiver generic(remote.BindNewPipeAndPassReceiver());
  EXPECT_STREQ(generic.interface_name(), "toy.wire.ToyClient");
  // Asking for the wrong interface gives an invalid endpoint and must leave the generic one
  // intact, because the next line still takes the real endpoint out of it.
  EXPECT_FALSE(generic.As<toy::wire::Toy>().is_valid());
  PendingAssociatedReceiver<toy::wire::ToyClient> typed = generic.As<toy::wire::ToyClient>();
  ASSERT_TRUE(typed.is_valid());
  bool destroyed = false;
  UniqueAssociatedReceiverSet<toy::wire::ToyClient> set;
  auto impl = std::make_unique<CountingClient>(&destroyed);
  // The set takes ownership below, so this pointer may be read only until the remote is reset and
  // the implementation is destroyed.
  CountingClient* raw = impl.get();
  set.Add(std::move(impl), std::move(typed));
  remote->OnEvent("associated");
  task_environment.RunUntilIdle();
  EXPECT_EQ(raw->events, std::vector<std::string>{"associated"});
  remote.reset();
  task_environment.RunUntilIdle();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(set.empty());
}

TEST(RemoteSetTest, DisconnectedRemoteLeaves) {
  base::test::TaskEnvironment task_environment;
  CountingClient a_impl;
  CountingClient b_impl;
  RemoteSet<toy::wire::ToyClient> set;
  PendingRemote<toy::wire::ToyClient> a;
  PendingRemote<toy::wire::ToyClient> b;
  // Held by pointer so that the test can close this end alone, halfway through, while b_receiver
  // stays bound.
  auto a_receiver =
      std::make_unique<Receiver<toy::wire::ToyClient>>(&a_impl, a.InitWithNewPipeAndPassReceiver());
  Receiver<toy::wire::ToyClient> b_receiver(&b_impl, b.InitWithNewPipeAndPassReceiver());
  const RemoteSetElementId a_id = set.Add(std::move(a));
  set.Add(std::move(b));
  std::vector<RemoteSetElementId> left;
  // Unlike the receiver sets, this handler is passed the id of the element that left, so it need
  // not ask the set.
  set.set_disconnect_handler(base::BindRepeating(
      [](std::vector<RemoteSetElementId>* left, RemoteSetElementId id) { left->push_back(id); },
      base::Unretained(&left)));
  set.ForEach([](toy::wire::ToyClient* client) { client->OnEvent("all"); });
  task_environment.RunUntilIdle();
  EXPECT_EQ(a_impl.events, std::vector<std::string>{"all"});
  EXPECT_EQ(b_impl.events, std::vector<std::string>{"all"});
  // Destroying the receiver closes the pipe of the first remote. The set learns of it only when
  // the loop runs.
  a_receiver.reset();
  task_environment.RunUntilIdle();
  EXPECT_EQ(left, std::vector<RemoteSetElementId>{a_id});
  EXPECT_FALSE(set.Contains(a_id));
  EXPECT_EQ(set.size(), 1u);
}

class Echoer : public toy::wire::Toy {
 public:
  void Ping(int32_t value) override { pings.push_back(value); }
  void Add(int32_t a, int32_t b, AddCallback callback) override { std::move(callback).Run(a + b); }
  void Echo(std::string text, EchoCallback callback) override { std::move(callback).Run(text); }
  void Describe(toy::wire::Scene, DescribeCallback) override {}
  void BindChild(PendingReceiver<toy::wire::Toy>) override {}
  void SetClient(PendingRemote<toy::wire::ToyClient>) override {}
  void SendShape(toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>) override {}
  void SendLayers(std::vector<toy::wire::Layer>) override {}
  void SendLink(toy::wire::Link) override {}
  // The callback is dropped without being run, so a caller of SendEven, as of Describe, gets no
  // reply from this class.
  void SendEven(toy::EvenNumber, SendEvenCallback) override {}

  std::vector<int32_t> pings;
};

TEST(SharedRemoteTest, CallsFromAnyThreadKeepTheirOrderAndSyncCallsWait) {
  base::test::TaskEnvironment task_environment;
  // Three threads take part: `other` makes the calls, `io` holds the remote end of the pipe, and
  // the test's own thread runs the receiver and `impl`.
  base::Thread io("io");
  base::Thread other("other");
  ASSERT_TRUE(io.Start());
  ASSERT_TRUE(other.Start());
  Echoer impl;
  Remote<toy::wire::Toy> plain;
  Receiver<toy::wire::Toy> receiver(&impl, plain.BindNewPipeAndPassReceiver());
  // Made by unbinding a plain remote and rebinding it on the IO runner.
  SharedRemote<toy::wire::Toy> shared(plain.Unbind(), io.task_runner());
  std::string echoed;
  bool ok = false;
  // This event is polled with RunUntil() and not waited on: a blocking wait would stop the thread
  // that must serve Echo, and the sync call would never return.
  base::WaitableEvent done;
  other.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](SharedRemote<toy::wire::Toy>* shared, std::string* echoed, bool* ok,
                        base::WaitableEvent* done) {
                       // The pings get no reply, but Echo follows them on the same remote. Once
                       // Echo has returned, all five have been handled, if order is kept.
                       for (int i = 0; i < 5; ++i) (*shared)->Ping(i);
                       *ok = (*shared)->Echo("sync", echoed);
                       // Signalled last, after both results are written, so the test's thread
                       // reads finished values. The unretained pointers to its locals are no
                       // longer used after this.
                       done->Signal();
                     },
                     base::Unretained(&shared), base::Unretained(&echoed), base::Unretained(&ok),
                     base::Unretained(&done)));
  // The receiver lives on this thread: let it run until the other thread's sync call returns.
  ASSERT_TRUE(base::test::RunUntil([&] { return done.IsSignaled(); }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(echoed, "sync");
  EXPECT_EQ(impl.pings, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // The remote end is bound on the io runner, so it is let go while that thread can still run
  // tasks.
  shared.reset();
  other.Stop();
  io.Stop();
}

// Hands the endpoints of Forward, all optional, to the binding entry points.
class BindingCourier : public toy::wire::Courier {
 public:
  void Deliver(PlatformHandle, ScopedMessagePipeHandle, PendingRemote<toy::wire::ToyClient>,
               PendingReceiver<toy::wire::Toy>, DeliverCallback) override {}
  void Forward(PlatformHandle, ScopedMessagePipeHandle, PendingRemote<toy::wire::ToyClient> client,
               PendingReceiver<toy::wire::Toy> toy, ForwardCallback) override {
    // For an absent `toy`, Add() returns 0 and adds nothing. It also refuses the message being
    // dispatched, which is this Forward.
    receiver_id = receivers.Add(&impl, std::move(toy));
    remote_id = remotes.Add(std::move(client));
    // Absent like the message's `toy`.
    unique_receiver_id =
        unique_receivers.Add(std::make_unique<Echoer>(), PendingReceiver<toy::wire::Toy>());
    self_owned =
        MakeSelfOwnedReceiver(std::make_unique<Echoer>(), PendingReceiver<toy::wire::Toy>());
  }

  Echoer impl;
  ReceiverSet<toy::wire::Toy> receivers;
  UniqueReceiverSet<toy::wire::Toy> unique_receivers;
  RemoteSet<toy::wire::ToyClient> remotes;
  // The three ids start at 1 so that the 0 the test looks for can only have been stored by the
  // Add() calls; a Forward that never ran would leave 1.
  ReceiverId receiver_id = 1;
  ReceiverId unique_receiver_id = 1;
  RemoteSetElementId remote_id = 1;
  base::WeakPtr<SelfOwnedReceiver<toy::wire::Toy>> self_owned;
};

TEST(BindingEntryPointTest, InvalidEndpointFromAMessageRefusesItAndBindsNothing) {
  base::test::TaskEnvironment task_environment;
  test::ValidationErrorRecorder recorder;
  BindingCourier impl;
  // The pipe is made by hand so that the test keeps a raw end to write its own bytes into, which a
  // Remote would not allow.
  MessagePipe pipe = WeftCreateMessagePipe();
  Receiver<toy::wire::Courier> receiver(
      &impl, PendingReceiver<toy::wire::Courier>(std::move(pipe.handle0)));
  bool disconnected = false;
  receiver.set_disconnect_handler(base::BindOnce([](bool* d) { *d = true; }, &disconnected));
  // Forward (0x7C000002, expects a reply): params {32, 0} with every handle index invalid.
  test::WireWriter w;
  // The struct takes 32 bytes, header included, and its fields begin at offset 8. The loop below
  // marks the handles at 8, 12, 16 and 24 as absent.
  w.StructHeader(w.Alloc(32), 32);
  for (size_t at : {8, 12, 16, 24}) w.U32(at, 0xFFFFFFFF);
  // Flag 1 marks a request that expects a reply, as Forward does, and the last argument is the
  // request id. Without the flag the stub would refuse the message before Forward ran.
  ASSERT_TRUE(pipe.handle1.get()->Write(w.ToMessage(0x7C000002, 1, 0, 1)));
  task_environment.RunUntilIdle();

  EXPECT_EQ(impl.receiver_id, 0u);
  EXPECT_EQ(impl.unique_receiver_id, 0u);
  EXPECT_EQ(impl.remote_id, 0u);
  EXPECT_FALSE(impl.self_owned);
  EXPECT_TRUE(impl.receivers.empty());
  EXPECT_TRUE(impl.unique_receivers.empty());
  EXPECT_TRUE(impl.remotes.empty());
  EXPECT_TRUE(disconnected);
  // Forward makes four binding calls that each meet an invalid endpoint, so the number of reports
  // is left open and only the first is examined.
  ASSERT_FALSE(recorder.reports().empty());
  EXPECT_EQ(recorder.first_error(), internal::ValidationError::kBadMessage);
}

TEST(BindingEntryPointTest, InvalidEndpointOutsideDispatchBindsNothing) {
  base::test::TaskEnvironment task_environment;
  test::ValidationErrorRecorder recorder;
  Echoer impl;
  ReceiverSet<toy::wire::Toy> receivers;
  RemoteSet<toy::wire::ToyClient> remotes;
  // No message is being dispatched here, so there is nothing to refuse: the calls return 0 or
  // null, and the recorder stays empty, unlike in the test above.
  EXPECT_EQ(receivers.Add(&impl, PendingReceiver<toy::wire::Toy>()), 0u);
  EXPECT_EQ(remotes.Add(PendingRemote<toy::wire::ToyClient>()), 0u);
  // This overload takes a Remote that already exists; one that was never bound counts as invalid
  // too.
  EXPECT_EQ(remotes.Add(std::make_unique<Remote<toy::wire::ToyClient>>()), 0u);
  EXPECT_FALSE(
      MakeSelfOwnedReceiver(std::make_unique<Echoer>(), PendingReceiver<toy::wire::Toy>()));
  EXPECT_TRUE(receivers.empty());
  EXPECT_TRUE(remotes.empty());
  EXPECT_TRUE(recorder.reports().empty());
}

}  // namespace
}  // namespace weft
