// Associated endpoints travel on their parent pipe: their messages keep the pipe's order, wait
// for a late binding, close with the pipe, and a refused interface id closes the pipe.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/run_until.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/weft/off_sequence_reader.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace weft {
namespace {

using internal::ValidationError;
using toy::wire::Host;
using toy::wire::Toy;

// Every call lands in one log shared by all toys and the host, so order across them shows.
class Log {
 public:
  // There is no lock: tests with a second thread read the entries after stopping that thread or in
  // a task on it.
  void Add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// Prefixes its entries with its name, so the shared log tells which endpoint got a call. The
// methods with empty bodies leave no entry and drop any callback without running it.
class LoggingToy : public Toy {
 public:
  LoggingToy(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  void Ping(int32_t value) override { log_->Add(name_ + ":" + std::to_string(value)); }
  void Add(int32_t a, int32_t b, AddCallback callback) override { std::move(callback).Run(a + b); }
  void Echo(std::string text, EchoCallback callback) override {
    // Logged before the reply is sent, so a caller that has its answer knows the entry is already
    // in the log.
    log_->Add(name_ + ":echo " + text);
    std::move(callback).Run(text);
  }
  void Describe(toy::wire::Scene, DescribeCallback) override {}
  void BindChild(PendingReceiver<Toy>) override {}
  void SetClient(PendingRemote<toy::wire::ToyClient>) override {}
  void SendShape(toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>) override {}
  void SendLayers(std::vector<toy::wire::Layer> layers) override {
    log_->Add(name_ + ":layers " + std::to_string(layers.size()));
  }
  void SendLink(toy::wire::Link) override {}
  void SendEven(toy::EvenNumber, SendEvenCallback) override {}

 private:
  const std::string name_;
  Log* const log_;
};

// The receiving side: binds the guests it is given, at once or when the test says.
class Guests : public Host {
 public:
  explicit Guests(Log* log) : log_(log) {}

  void AddGuest(PendingAssociatedReceiver<Toy> guest) override { Keep(std::move(guest)); }
  void AddGuests(PendingAssociatedReceiver<Toy> first,
                 PendingAssociatedReceiver<Toy> second) override {
    // The second is bound first: the pipe's order does not depend on the binding order.
    if (second) Keep(std::move(second));
    // With both guests present the second is therefore named g0 and the first g1; without a
    // second, the first is g0.
    Keep(std::move(first));
  }
  void Mark(int32_t value) override { log_->Add("host:" + std::to_string(value)); }

  // Names a guest by its arrival index. The same index finds its toy, receiver and pending end in
  // the three vectors, so all three must grow together before BindPending uses them. The toys are
  // held by pointer, which keeps their addresses stable for the receivers when the vector
  // reallocates.
  void Keep(PendingAssociatedReceiver<Toy> guest) {
    const std::string name = "g" + std::to_string(toys_.size());
    toys_.push_back(std::make_unique<LoggingToy>(name, log_));
    receivers_.push_back(std::make_unique<AssociatedReceiver<Toy>>(toys_.back().get()));
    pending_.push_back(std::move(guest));
    if (bind_at_once) BindPending(receivers_.size() - 1);
  }
  // Moves the pending end out of its place, so it is meant to run once for each index. It reads
  // reader_runner at this moment: setting the runner later does not affect a guest that is already
  // bound.
  void BindPending(size_t index) {
    receivers_[index]->Bind(std::move(pending_[index]));
    if (reader_runner) {
      receivers_[index]->ReadLargeRequestsOn(
          reader_runner, kLargeRequestBytes,
          std::make_shared<CapturingReader<Toy, toy::wire::ToyCapture>>(toys_[index].get()));
    }
    receivers_[index]->set_disconnect_with_reason_handler(base::BindOnce(
        [](Log* log, std::string name, uint32_t reason, const std::string& text) {
          // A reset with reason 7 and text "done" logs "g0:closed 7 done". A plain close logs
          // "g0:closed 0 ", where the trailing space comes before an empty text and is part of
          // what the tests expect.
          log->Add(name + ":closed " + std::to_string(reason) + " " + text);
        },
        log_, "g" + std::to_string(index)));
  }

  // The size limit given to ReadLargeRequestsOn; the tests count on a request with 400 layers
  // reaching it.
  static constexpr size_t kLargeRequestBytes = 4096;

  // When false, an arriving guest stays in pending_ until the test calls BindPending with its
  // index.
  bool bind_at_once = true;
  // Set: the guests read their large requests on this sequence.
  base::scoped_refptr<base::SequencedTaskRunner> reader_runner;
  // Declared before receivers_ so that the receivers, which point at the toys, are destroyed
  // first.
  std::vector<std::unique_ptr<LoggingToy>> toys_;
  std::vector<std::unique_ptr<AssociatedReceiver<Toy>>> receivers_;
  std::vector<PendingAssociatedReceiver<Toy>> pending_;

 private:
  Log* const log_;
};

// Joins both ends of a Host pipe on the test's own sequence. Member order matters: the task
// environment outlives all the others, and host_receiver_ goes before the guests_ it points to,
// which go before the log they write to.
class AssociatedEndpointTest : public testing::Test {
 protected:
  AssociatedEndpointTest() { host_receiver_.Bind(host_.BindNewPipeAndPassReceiver()); }

  base::test::TaskEnvironment task_environment_;
  test::ValidationErrorRecorder recorder_;
  Log log_;
  Guests guests_{&log_};
  Remote<Host> host_;
  Receiver<Host> host_receiver_{&guests_};
};

TEST_F(AssociatedEndpointTest, MessagesKeepThePipeOrderAcrossEndpoints) {
  AssociatedRemote<Toy> first;
  AssociatedRemote<Toy> second;
  // Taking the receiving end first allows calls on `first` while that end has not been sent yet.
  PendingAssociatedReceiver<Toy> first_receiver = first.BindNewPipeAndPassReceiver();
  // Written before the endpoint travels: it follows the message that carries it.
  first->Ping(0);
  host_->AddGuests(std::move(first_receiver), second.BindNewPipeAndPassReceiver());
  // From here the writes alternate between the two guests and the host, so a delivery that grouped
  // messages by endpoint would show up as a different log.
  second->Ping(1);
  host_->Mark(2);
  first->Ping(3);
  second->Ping(4);
  task_environment_.RunUntilIdle();
  // AddGuests binds the second guest first: g0 is `second`, g1 is `first`.
  EXPECT_EQ(log_.entries(),
            (std::vector<std::string>{"g1:0", "g0:1", "host:2", "g1:3", "g0:4"}));
}

// Read on another sequence, a guest's large request still keeps the pipe's order with the host's
// messages and the guest's own.
TEST_F(AssociatedEndpointTest, ALargeRequestReadElsewhereKeepsThePipeOrder) {
  // Set before the guest is sent, because the guest takes up the runner when it is bound.
  guests_.reader_runner = base::ThreadPool::CreateSequencedTaskRunner({});
  AssociatedRemote<Toy> guest;
  host_->AddGuest(guest.BindNewPipeAndPassReceiver());
  host_->Mark(1);
  guest->SendLayers(std::vector<toy::wire::Layer>(400));
  // This mark is small and for another endpoint, yet it has to wait until the layers written
  // before it have been read on the pool and handled.
  host_->Mark(2);
  guest->Ping(3);
  guest->SendLayers(std::vector<toy::wire::Layer>(400));
  host_->Mark(4);
  const std::vector<std::string> expected = {"host:1", "g0:layers 400", "host:2",
                                             "g0:3",   "g0:layers 400", "host:4"};
  // The reading happens on a pool sequence, so the test waits for the number of entries. Using >=
  // lets a surplus entry end the wait and then fail the exact comparison below.
  EXPECT_TRUE(base::test::RunUntil([&] { return log_.entries().size() >= expected.size(); }));
  EXPECT_EQ(log_.entries(), expected);
}

TEST_F(AssociatedEndpointTest, MessagesForAnEndpointBoundLateWaitInPipeOrder) {
  guests_.bind_at_once = false;
  AssociatedRemote<Toy> guest;
  host_->AddGuest(guest.BindNewPipeAndPassReceiver());
  guest->Ping(1);
  host_->Mark(2);
  guest->Ping(3);
  task_environment_.RunUntilIdle();
  // The host's mark does not wait for the unbound guest, although Ping(1) was written before it;
  // both pings are held back.
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"host:2"});

  // Binding releases the held pings in the order they were written, so the log continues with 1
  // and then 3.
  guests_.BindPending(0);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"host:2", "g0:1", "g0:3"}));
}

TEST_F(AssociatedEndpointTest, ClosingThePipeClosesEveryEndpoint) {
  AssociatedRemote<Toy> guest;
  host_->AddGuest(guest.BindNewPipeAndPassReceiver());
  // Lets the guest arrive and be bound first, so that both of its ends are in use when the pipe
  // closes.
  task_environment_.RunUntilIdle();
  bool guest_disconnected = false;
  guest.set_disconnect_handler(base::BindOnce([](bool* set) { *set = true; }, &guest_disconnected));

  // Only the host's remote is reset. The guest's remote has to notice through its handler, and the
  // guest's receiver through its log entry with reason 0 and no text.
  host_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(guest_disconnected);
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"g0:closed 0 "});
}

TEST_F(AssociatedEndpointTest, ClosingOneEndpointTellsItsPeerAfterItsMessages) {
  AssociatedRemote<Toy> guest;
  host_->AddGuest(guest.BindNewPipeAndPassReceiver());
  guest->Ping(1);
  // The close takes its own place in the pipe's order: after the ping written before it and ahead
  // of the mark written after it.
  guest.ResetWithReason(7, "done");
  host_->Mark(2);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"g0:1", "g0:closed 7 done", "host:2"}));
  // The pipe itself stays.
  EXPECT_TRUE(host_.is_connected());
}

TEST_F(AssociatedEndpointTest, AnEndpointClosedBeforeItTravelsArrivesClosed) {
  AssociatedRemote<Toy> guest;
  PendingAssociatedReceiver<Toy> receiver = guest.BindNewPipeAndPassReceiver();
  // The remote end goes away while the receiving end is still in the test's hands; that end is
  // sent and bound all the same, and must then report the close.
  guest.reset();
  host_->AddGuest(std::move(receiver));
  // Shows that the pipe still delivers after it has carried a closed endpoint.
  host_->Mark(1);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"g0:closed 0 ", "host:1"}));
}

// Sync calls on an associated endpoint wait on the shared pipe; while they wait, the pipe's other
// messages stay queued in order, and only sync requests may re-enter.
TEST(AssociatedEndpointSyncTest, SyncCallWhileTheParentPipeCarriesTraffic) {
  base::test::TaskEnvironment task_environment;
  Log log;
  // The host needs a thread of its own, since each Echo below blocks the test's thread until the
  // reply comes.
  base::Thread thread("host");
  thread.Start();
  Remote<Host> host;
  std::unique_ptr<Guests> guests;
  std::unique_ptr<Receiver<Host>> receiver;
  base::WaitableEvent bound;
  // The guests and the receiver are created on the host thread and later destroyed there. The task
  // writes through pointers to this function's locals, so the test waits for its signal before
  // going on.
  thread.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::unique_ptr<Guests>* guests, std::unique_ptr<Receiver<Host>>* receiver,
                        Log* log, PendingReceiver<Host> pending, base::WaitableEvent* bound) {
                       *guests = std::make_unique<Guests>(log);
                       *receiver = std::make_unique<Receiver<Host>>(guests->get(),
                                                                    std::move(pending));
                       bound->Signal();
                     },
                     &guests, &receiver, &log, host.BindNewPipeAndPassReceiver(), &bound));
  ASSERT_TRUE(bound.TimedWait(base::test::kThreadTimeout));

  AssociatedRemote<Toy> guest;
  host->AddGuest(guest.BindNewPipeAndPassReceiver());
  for (int i = 0; i < 50; ++i) {
    // The mark does not wait for an answer while the echo does, so a round ends with both of its
    // entries logged, the mark first.
    host->Mark(i);
    std::string out;
    ASSERT_TRUE(guest->Echo("x" + std::to_string(i), &out));
    EXPECT_EQ(out, "x" + std::to_string(i));
  }

  base::WaitableEvent done;
  thread.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::unique_ptr<Guests>* guests, std::unique_ptr<Receiver<Host>>* receiver,
                        base::WaitableEvent* done) {
                       // The receiver goes first because it points at the guests.
                       receiver->reset();
                       guests->reset();
                       done->Signal();
                     },
                     &guests, &receiver, &done));
  ASSERT_TRUE(done.TimedWait(base::test::kThreadTimeout));
  // Stopping the thread before the log is read means nothing can still be writing to it.
  thread.Stop();
  // Each echo was handled after the mark written before it.
  ASSERT_EQ(log.entries().size(), 100u);
  // The size check above, 50 marks plus 50 echoes, keeps the indexes in range. Round 3, for
  // example, owns entry 6, "host:3", and entry 7, "g0:echo x3".
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(log.entries()[2 * i], "host:" + std::to_string(i));
    EXPECT_EQ(log.entries()[2 * i + 1], "g0:echo x" + std::to_string(i));
  }
}

// A receiver bound on a thread of its own, a primary interface and a guest: both read their
// large requests on `reader`.
struct Home {
  explicit Home(base::scoped_refptr<base::SequencedTaskRunner> reader)
      : toy("toy", &log), toy_receiver(&toy, toy_remote.BindNewPipeAndPassReceiver()) {
    toy_receiver.ReadLargeRequestsOn(
        reader, Guests::kLargeRequestBytes,
        std::make_shared<CapturingReader<Toy, toy::wire::ToyCapture>>(&toy));
    // Has to be set before the guest's message is delivered, as the guest is bound during that
    // delivery. The toy's receiver already took its copy, so the runner can be moved here.
    guests.reader_runner = std::move(reader);
    host_receiver.Bind(host.BindNewPipeAndPassReceiver());
    host->AddGuest(guest.BindNewPipeAndPassReceiver());
  }

  // Members are initialized in this order and destroyed in reverse. The log precedes the objects
  // that write to it, toy_remote precedes the receiver made from it, and each receiver follows the
  // implementation it points to.
  Log log;
  LoggingToy toy;
  Remote<Toy> toy_remote;
  Receiver<Toy> toy_receiver;
  Guests guests{&log};
  Remote<Host> host;
  Receiver<Host> host_receiver{&guests};
  AssociatedRemote<Toy> guest;
};

// The end of a large request read elsewhere is posted to the receiver's thread; a sync call to
// that receiver made on its thread meanwhile still returns, after the request's call.
TEST(AssociatedEndpointSyncTest, ASyncCallWaitsForALargeRequestReadElsewhereOnTheSameThread) {
  // Runs the same steps against a primary interface and an associated one. The name is also the
  // prefix that the endpoint's log entries carry, and the final comparison uses it.
  struct Case {
    const char* name;
    Toy* (*remote)(Home&);
  };
  const Case cases[] = {
      {"toy", [](Home& home) -> Toy* { return home.toy_remote.get(); }},
      {"g0", [](Home& home) -> Toy* { return home.guest.get(); }},
  };
  base::test::TaskEnvironment task_environment;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Thread thread("home");
    thread.Start();
    base::scoped_refptr<base::SequencedTaskRunner> reader =
        base::ThreadPool::CreateSequencedTaskRunner({});
    base::WaitableEvent release;
    // Occupies the reader's sequence until `release` is signaled, so the read of the layers cannot
    // start too early.
    reader->PostTask(FROM_HERE,
                     base::BindOnce(&base::WaitableEvent::Wait, base::Unretained(&release)));
    std::unique_ptr<Home> home;
    // Handed to the reader, which is held, by the delivery the next task follows.
    ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), base::BindOnce([&] {
                                    // Home is built, used and destroyed in tasks on this thread,
                                    // so its receivers are bound here. The layers are only written
                                    // in this task; their delivery comes in a later one.
                                    home = std::make_unique<Home>(reader);
                                    c.remote(*home)->SendLayers(std::vector<toy::wire::Layer>(400));
                                  })));
    bool replied = false;
    std::string out;
    // Whenever the read ends, its end is posted behind this task.
    ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), base::BindOnce([&] {
                                    // Signaling and calling in one task is the point of the test:
                                    // the thread cannot run another task until Echo returns, so
                                    // the call itself has to let the end of the read through.
                                    release.Signal();
                                    replied = c.remote(*home)->Echo("x", &out);
                                  })));
    EXPECT_TRUE(replied);
    EXPECT_EQ(out, "x");
    std::vector<std::string> entries;
    // The entries are copied out and Home is destroyed on the thread where it was used.
    ASSERT_TRUE(base::test::RunOn(thread.task_runner().get(), base::BindOnce([&] {
                                    entries = home->log.entries();
                                    home.reset();
                                  })));
    const std::string name = c.name;
    // The echo was written after the layers and must be handled after them, even though the read
    // was held up.
    EXPECT_EQ(entries, (std::vector<std::string>{name + ":layers 400", name + ":echo x"}));
  }
}

// Uses push_back with moves, since a braced initializer list would copy the messages into the
// vector.
template <typename... M>
std::vector<Message> Vec(M... messages) {
  std::vector<Message> list;
  (list.push_back(std::move(messages)), ...);
  return list;
}

// Raw messages at a bound Host: interface ids the pipe does not know or has seen are refused.
class AssociatedRefusalTest : public testing::Test {
 protected:
  static constexpr uint32_t kAddGuest = 0x7D000001;
  static constexpr uint32_t kAddGuests = 0x7D000002;
  static constexpr uint32_t kMark = 0x7D000003;

  // AddGuest {16}: the associated endpoint slot at 8.
  static Message AddGuest(uint32_t slot, std::vector<uint32_t> ids, uint32_t interface_id = 0) {
    test::WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    // The payload holds an index into the message's list of interface ids, not the id itself: slot
    // 0 with ids {1} names id 1, while slot 1 with the same list points past its end.
    w.U32(8, slot);
    Message message = w.ToMessage(kAddGuest, 0);
    *message.mutable_interface_ids() = std::move(ids);
    // 0, the default, addresses the host itself; a guest is addressed by the id it was announced
    // with.
    message.set_interface_id(interface_id);
    return message;
  }
  // AddGuests {16}: slots at 8 and 12.
  static Message AddGuests(uint32_t first, uint32_t second, std::vector<uint32_t> ids) {
    test::WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    w.U32(8, first);
    w.U32(12, second);
    Message message = w.ToMessage(kAddGuests, 0);
    *message.mutable_interface_ids() = std::move(ids);
    return message;
  }
  // Ping {16}: int32 at 8, for interface `id`.
  static Message Ping(uint32_t id, int32_t value) {
    test::WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    // The cast keeps the bits of a negative value.
    w.U32(8, static_cast<uint32_t>(value));
    Message message = w.ToMessage(0x7A000001, 0);
    // Sends the call to the guest announced under this id; without it the message would go to the
    // host, which is the pipe's primary interface.
    message.set_interface_id(id);
    return message;
  }

  base::test::TaskEnvironment task_environment_;
};

TEST_F(AssociatedRefusalTest, RefusalTable) {
  // The slot value that stands for no endpoint. The table expects it to be refused for AddGuest
  // and accepted as the second slot of AddGuests.
  static constexpr uint32_t kNone = internal::kInvalidHandleIndex;
  // This raw peer is the pipe's second end: its ids have the top bit clear.
  struct Case {
    const char* what;
    // A function and not a ready list, because writing a message moves it away; each case builds
    // its own when it runs.
    std::vector<Message> (*messages)();
    bool closed;
    ValidationError error;
  };
  // Slots and ids are checked separately: {2, 2} with slots 0 and 1 gives two entries with the
  // same id, while slots 0 and 0 over {1} use one entry twice. The accepted cases end with a ping
  // to id 1, which shows that an announced id can be addressed, unlike id 3, which no message
  // announced.
  const Case cases[] = {
      {"a new id", [] { return Vec(AddGuest(0, {1}), Ping(1, 5)); }, false, ValidationError::kNone},
      {"message for an id never announced",
       [] { return Vec(Ping(3, 5)); }, true, ValidationError::kIllegalInterfaceId},
      {"id announced twice on the pipe", [] { return Vec(AddGuest(0, {1}), AddGuest(0, {1})); },
       true, ValidationError::kIllegalInterfaceId},
      {"id twice in one message", [] { return Vec(AddGuests(0, 1, {2, 2})); }, true,
       ValidationError::kIllegalInterfaceId},
      {"id of the other end's range", [] { return Vec(AddGuest(0, {0x80000001})); }, true,
       ValidationError::kIllegalInterfaceId},
      {"id 0", [] { return Vec(AddGuest(0, {0})); }, true, ValidationError::kIllegalInterfaceId},
      {"slot past the list", [] { return Vec(AddGuest(1, {1})); }, true,
       ValidationError::kIllegalInterfaceId},
      {"two slots naming one entry", [] { return Vec(AddGuests(0, 0, {1})); }, true,
       ValidationError::kIllegalInterfaceId},
      {"required slot empty", [] { return Vec(AddGuest(kNone, {})); }, true,
       ValidationError::kMissingValue},
      {"optional slot empty", [] { return Vec(AddGuests(0, kNone, {1}), Ping(1, 2)); }, false,
       ValidationError::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created anew for each case, before any message is written, so that reports from one case do
    // not count in the next.
    test::ValidationErrorRecorder recorder;
    // The receiver gets one end and the test writes to the other directly, which lets it send ids
    // and slots of its own choosing instead of those a Remote would assign.
    MessagePipe pipe = WeftCreateMessagePipe();
    Log log;
    Guests guests(&log);
    Receiver<Host> receiver(&guests, PendingReceiver<Host>(std::move(pipe.handle0)));
    for (Message& message : c.messages()) {
      EXPECT_TRUE(pipe.handle1.get()->Write(std::move(message)));
      // Running after each write gives the receiver a chance to refuse this message before the
      // next one is sent.
      task_environment_.RunUntilIdle();
      // Stops at the refusal, as a closed peer takes no more messages. For an id announced twice,
      // the first message passes and the second one closes the pipe.
      if (pipe.handle1.get()->IsPeerClosed()) break;
    }
    EXPECT_EQ(pipe.handle1.get()->IsPeerClosed(), c.closed);
    if (c.error == ValidationError::kNone) {
      EXPECT_TRUE(recorder.reports().empty());
    } else {
      // One refusal must give exactly one report; the assertion also guards the access to the
      // first element.
      ASSERT_EQ(recorder.reports().size(), 1u);
      EXPECT_EQ(recorder.reports()[0].error, c.error);
    }
  }
}

}  // namespace
}  // namespace weft
