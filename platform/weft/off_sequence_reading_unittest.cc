// A receiver that reads its large requests on another sequence: the calls still run on its own
// sequence, in the order the requests were sent.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/base/test/run_until.h"
#include "platform/weft/off_sequence_reader.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/validation_error_recorder.h"

namespace weft {
namespace {

using toy::wire::Toy;

// Where the reader read requests: one test at a time.
struct ReadCounts {
  std::atomic<int> elsewhere{0};
  std::atomic<int> on_bound_thread{0};
  std::thread::id bound_thread = std::this_thread::get_id();
};
ReadCounts* g_read_counts = nullptr;

// Records each call, with whether it ran on the thread that bound it.
class RecordingToy : public Toy {
 public:
  RecordingToy(PendingReceiver<Toy> receiver, size_t min_bytes_read_elsewhere,
               base::scoped_refptr<base::SequencedTaskRunner> reader_runner);

  void Ping(int32_t value) override {
    Record("ping " + std::to_string(value));
    if (value == kPauseValue) receiver_.PauseDispatch();
    if (value == kBadValue) receiver_.ReportBadMessage("bad ping");
  }
  void Add(int32_t a, int32_t b, AddCallback callback) override {
    Record("add");
    std::move(callback).Run(a + b);
  }
  void Echo(std::string text, EchoCallback callback) override {
    Record("echo " + std::to_string(text.size()));
    if (on_echo) on_echo.Run();
    std::move(callback).Run(text);
  }
  void Describe(toy::wire::Scene scene, DescribeCallback callback) override {
    std::move(callback).Run(std::move(scene), 0);
  }
  void BindChild(PendingReceiver<Toy>) override {}
  void SetClient(PendingRemote<toy::wire::ToyClient>) override {}
  void SendShape(toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>) override {}
  void SendLayers(std::vector<toy::wire::Layer> layers) override {
    Record("layers " + std::to_string(layers.size()));
    if (on_layers) on_layers.Run();
  }
  void SendLink(toy::wire::Link) override {}
  void SendEven(toy::EvenNumber, SendEvenCallback callback) override {
    Record("even");
    std::move(callback).Run(true);
  }

  static constexpr int32_t kPauseValue = 100;
  static constexpr int32_t kBadValue = -1;

  // Unbinds and binds the same pipe again, reading as before.
  void Rebind() {
    receiver_.Bind(receiver_.Unbind());
    ReadLargeRequestsElsewhere();
  }

  // Run by the calls, after recording them.
  base::RepeatingClosure on_echo;
  base::RepeatingClosure on_layers;

  Receiver<Toy>& receiver() { return receiver_; }
  const std::vector<std::string>& seen() const { return seen_; }
  bool all_on_bound_thread() const { return all_on_bound_thread_; }

 private:
  void ReadLargeRequestsElsewhere();

  void Record(std::string what) {
    all_on_bound_thread_ &= std::this_thread::get_id() == g_read_counts->bound_thread;
    seen_.push_back(std::move(what));
  }

  const size_t min_bytes_read_elsewhere_;
  const base::scoped_refptr<base::SequencedTaskRunner> reader_runner_;
  Receiver<Toy> receiver_;
  std::vector<std::string> seen_;
  bool all_on_bound_thread_ = true;
};

// The generated capture, counting where it read; it keeps no call for a forgotten ping.
class ToyCapture : public toy::wire::ToyCapture {
 public:
  using toy::wire::ToyCapture::ToyCapture;

  static constexpr int32_t kForgottenValue = 7;

  void Ping(int32_t value) override {
    if (value != kForgottenValue) toy::wire::ToyCapture::Ping(value);
  }
  // Hides the keeper's: the reader takes each call through this capture's type.
  base::OnceClosure TakeCall() {
    ++g_read_counts->elsewhere;
    if (std::this_thread::get_id() == g_read_counts->bound_thread) ++g_read_counts->on_bound_thread;
    return toy::wire::ToyCapture::TakeCall();
  }
};

RecordingToy::RecordingToy(PendingReceiver<Toy> receiver, size_t min_bytes_read_elsewhere,
                           base::scoped_refptr<base::SequencedTaskRunner> reader_runner)
    : min_bytes_read_elsewhere_(min_bytes_read_elsewhere),
      reader_runner_(std::move(reader_runner)),
      receiver_(this, std::move(receiver)) {
  receiver_.set_disconnect_handler(
      base::BindOnce([](std::vector<std::string>* seen) { seen->push_back("closed"); }, &seen_));
  ReadLargeRequestsElsewhere();
}

void RecordingToy::ReadLargeRequestsElsewhere() {
  receiver_.ReadLargeRequestsOn(reader_runner_, min_bytes_read_elsewhere_,
                                std::make_shared<CapturingReader<Toy, ToyCapture>>(this));
}

std::vector<toy::wire::Layer> ManyLayers(size_t count) {
  std::vector<toy::wire::Layer> layers(count);
  for (toy::wire::Layer& layer : layers) layer.transform.assign(16, 1.0f);
  return layers;
}

// Keeps the one message a proxy wrote.
class Capture : public MessageReceiverWithResponder {
 public:
  bool Accept(Message* message) override {
    sent = std::move(*message);
    return true;
  }
  bool AcceptWithResponder(Message* message, std::unique_ptr<MessageReceiver>) override {
    return Accept(message);
  }
  Message sent;
};

// The request `call` writes on a proxy, for a test to send as it likes.
template <typename Call>
Message Written(Call call) {
  Capture capture;
  toy::wire::ToyProxy proxy(&capture);
  call(proxy);
  return std::move(capture.sent);
}

class OffSequenceReadingTest : public testing::Test {
 protected:
  OffSequenceReadingTest() { g_read_counts = &read_counts_; }
  ~OffSequenceReadingTest() override { g_read_counts = nullptr; }

  void Bind(size_t min_bytes) { BindTo(remote_.BindNewPipeAndPassReceiver(), min_bytes); }
  void BindTo(PendingReceiver<Toy> receiver, size_t min_bytes) {
    toy_ = std::make_unique<RecordingToy>(std::move(receiver), min_bytes, reader_runner_);
  }

  // Runs this thread's tasks until `toy_` has seen `count` calls (or its closing); each test
  // checks what it saw.
  void RunUntilSeen(size_t count) {
    std::ignore = base::test::RunUntil([&] { return toy_->seen().size() >= count; });
  }

  // Waits until the reader's sequence has run everything posted to it so far.
  void FlushReader() {
    base::WaitableEvent done;
    reader_runner_->PostTask(FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal,
                                                       base::Unretained(&done)));
    done.Wait();
  }

  ReadCounts read_counts_;
  base::test::TaskEnvironment task_environment_;
  base::scoped_refptr<base::SequencedTaskRunner> reader_runner_ =
      base::ThreadPool::CreateSequencedTaskRunner({});
  Remote<Toy> remote_;
  std::unique_ptr<RecordingToy> toy_;
};

class OffSequenceReadingOnAStoppedThreadTest : public OffSequenceReadingTest {
 protected:
  OffSequenceReadingOnAStoppedThreadTest() {
    reader_thread_.Start();
    reader_runner_ = reader_thread_.task_runner();
    reader_thread_.Stop();
  }

  base::Thread reader_thread_{"reader"};
};

// A reader's sequence that takes each read and destroys it unrun on its thread, as a pool does
// with its pending work when it shuts down.
class DroppingRunner : public base::SequencedTaskRunner {
 public:
  explicit DroppingRunner(base::scoped_refptr<base::SingleThreadTaskRunner> thread)
      : thread_(std::move(thread)) {}

  bool PostDelayedTask(const base::Location& from_here, base::OnceClosure task,
                       base::TimeDelta delay) override {
    return thread_->PostDelayedTask(
        from_here, base::BindOnce([](base::OnceClosure dropped) {}, std::move(task)), delay);
  }
  bool RunsTasksInCurrentSequence() const override { return thread_->RunsTasksInCurrentSequence(); }

 private:
  const base::scoped_refptr<base::SingleThreadTaskRunner> thread_;
};

class OffSequenceReadingWithDroppedReadsTest : public OffSequenceReadingTest {
 protected:
  OffSequenceReadingWithDroppedReadsTest() {
    reader_thread_.Start();
    reader_runner_ = base::MakeRefCounted<DroppingRunner>(reader_thread_.task_runner());
  }

  base::Thread reader_thread_{"reader"};
};

using Seen = std::vector<std::string>;

TEST_F(OffSequenceReadingTest, LargeRequestsAreReadElsewhereAndCalledHereInTheirTurn) {
  Bind(/*min_bytes=*/4096);
  std::optional<int32_t> sum;
  remote_->Ping(1);
  remote_->SendLayers(ManyLayers(200));
  remote_->Ping(2);
  remote_->Add(2, 3, base::BindOnce([](std::optional<int32_t>* out, int32_t s) { *out = s; }, &sum));
  remote_->SendLayers(ManyLayers(300));
  remote_->Ping(3);
  RunUntilSeen(6);
  ASSERT_TRUE(base::test::RunUntil([&] { return sum.has_value(); }));

  EXPECT_EQ(toy_->seen(), (Seen{"ping 1", "layers 200", "ping 2", "add", "layers 300", "ping 3"}));
  EXPECT_TRUE(toy_->all_on_bound_thread());
  EXPECT_EQ(read_counts_.elsewhere, 2);
  EXPECT_EQ(read_counts_.on_bound_thread, 0);
  EXPECT_EQ(*sum, 5);
}

TEST_F(OffSequenceReadingTest, RepliesOfRequestsReadElsewhereReachTheCaller) {
  Bind(/*min_bytes=*/0);
  std::vector<int32_t> sums;
  for (int32_t i = 0; i < 20; ++i) {
    remote_->Add(i, 1, base::BindOnce([](std::vector<int32_t>* out, int32_t s) { out->push_back(s); },
                                      &sums));
  }
  RunUntilSeen(20);
  ASSERT_TRUE(base::test::RunUntil([&] { return sums.size() == 20; }));
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(sums[i], i + 1);
  EXPECT_EQ(read_counts_.elsewhere, 20);
}

TEST_F(OffSequenceReadingTest, ARefusalClosesThePipeAndNothingAfterItIsCalled) {
  struct Case {
    const char* name;
    void (*send)(Remote<Toy>&);
    Seen seen;
    internal::ValidationError report;
    const char* text;
  };
  const Case cases[] = {
      {"the reader refuses an odd number",
       [](Remote<Toy>& r) { r->SendEven(toy::EvenNumber{3}, base::DoNothing()); },
       {"ping 1", "closed"},
       internal::ValidationError::kReadFailed,
       ""},
      {"the implementation reports the call it was handed",
       [](Remote<Toy>& r) { r->Ping(RecordingToy::kBadValue); },
       {"ping 1", "ping -1", "closed"},
       internal::ValidationError::kBadMessage,
       "bad ping"},
      {"the capture keeps no call",
       [](Remote<Toy>& r) { r->Ping(ToyCapture::kForgottenValue); },
       {"ping 1", "closed"},
       internal::ValidationError::kBadMessage,
       "request read elsewhere made no call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remote_.reset();
    test::ValidationErrorRecorder recorder;
    Bind(/*min_bytes=*/0);
    remote_->Ping(1);
    c.send(remote_);
    remote_->Ping(2);
    RunUntilSeen(c.seen.size());
    FlushReader();
    task_environment_.RunUntilIdle();
    EXPECT_EQ(toy_->seen(), c.seen);
    const std::vector<internal::ValidationErrorReport> reports = recorder.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].error, c.report);
    EXPECT_EQ(reports[0].text, c.text);
  }
}

TEST_F(OffSequenceReadingTest, APauseDuringACallReadElsewhereHoldsTheNextRequest) {
  Bind(/*min_bytes=*/0);
  remote_->Ping(RecordingToy::kPauseValue);
  remote_->Ping(2);
  RunUntilSeen(1);
  FlushReader();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"ping 100"}));

  toy_->receiver().ResumeDispatch();
  RunUntilSeen(2);
  EXPECT_EQ(toy_->seen(), (Seen{"ping 100", "ping 2"}));
}

// A reader that takes no more work closes the pipe rather than leave it waiting.
TEST_F(OffSequenceReadingOnAStoppedThreadTest, ARequestNoReaderTakesClosesThePipe) {
  Bind(/*min_bytes=*/4096);
  remote_->Ping(1);
  remote_->SendLayers(ManyLayers(200));
  remote_->Ping(2);
  RunUntilSeen(2);
  EXPECT_EQ(toy_->seen(), (Seen{"ping 1", "closed"}));
  EXPECT_EQ(read_counts_.elsewhere, 0);
}

// A read destroyed unrun closes the pipe, as a reader that takes no more work does: nothing
// after the request is called, and the disconnection is heard whether or not the sender went.
TEST_F(OffSequenceReadingWithDroppedReadsTest, AReadDroppedUnrunClosesThePipe) {
  for (const bool sender_goes : {true, false}) {
    SCOPED_TRACE(sender_goes ? "the sender goes after" : "the sender stays");
    remote_.reset();
    Bind(/*min_bytes=*/4096);
    remote_->Ping(1);
    remote_->SendLayers(ManyLayers(200));
    remote_->Ping(2);
    if (sender_goes) remote_.reset();
    RunUntilSeen(2);
    task_environment_.RunUntilIdle();
    EXPECT_EQ(toy_->seen(), (Seen{"ping 1", "closed"}));
    EXPECT_EQ(read_counts_.elsewhere, 0);
    if (!sender_goes) {
      EXPECT_TRUE(base::test::RunUntil([&] { return !remote_.is_connected(); }));
    }
  }
}

// The request being read has left the pipe and cannot go back: the receiver stays bound until
// its call is made, and nothing is lost.
TEST_F(OffSequenceReadingTest, UnbindingWhileARequestIsReadIsRefusedUntilItsCallIsMade) {
  Bind(/*min_bytes=*/4096);
  base::WaitableEvent release;
  reader_runner_->PostTask(FROM_HERE,
                           base::BindOnce(&base::WaitableEvent::Wait, base::Unretained(&release)));
  remote_->SendLayers(ManyLayers(200));
  remote_->Ping(2);
  // Delivered, and handed to the reader, which is held.
  task_environment_.RunUntilIdle();
  ASSERT_FALSE(toy_->receiver().Unbind().is_valid());
  EXPECT_TRUE(toy_->receiver().is_bound());

  release.Signal();
  RunUntilSeen(2);
  EXPECT_EQ(toy_->seen(), (Seen{"layers 200", "ping 2"}));
  EXPECT_TRUE(toy_->receiver().Unbind().is_valid());
}

// A call made for a request read elsewhere waits on a sync call of this thread's; meanwhile a
// sync request of the same receiver is handled, and its call unbinds and binds again. The request
// after it is neither overtaken nor lost.
TEST_F(OffSequenceReadingTest, UnbindingInASyncRequestHandledDuringACallReadElsewhereLosesNothing) {
  PendingRemote<Toy> raw;
  BindTo(raw.InitWithNewPipeAndPassReceiver(), /*min_bytes=*/4096);
  ScopedMessagePipeHandle peer = raw.PassPipe();
  // Bound after `toy_`: a sync wait looks at `toy_`'s requests first.
  Remote<Toy> other_remote;
  RecordingToy other(other_remote.BindNewPipeAndPassReceiver(), SIZE_MAX, reader_runner_);
  toy_->on_layers = base::BindRepeating(
      [](Remote<Toy>* other_remote) {
        std::string out;
        EXPECT_TRUE((*other_remote)->Echo("x", &out));
      },
      &other_remote);
  toy_->on_echo = base::BindRepeating(&RecordingToy::Rebind, base::Unretained(toy_.get()));

  const std::string text(5000, 't');
  Message requests[] = {
      Written([](toy::wire::ToyProxy& p) { p.SendLayers(ManyLayers(200)); }),
      Written([&](toy::wire::ToyProxy& p) {
        std::string out;
        std::ignore = p.Echo(text, &out);
      }),
      Written([](toy::wire::ToyProxy& p) { p.SendLayers(ManyLayers(300)); }),
  };
  for (Message& request : requests) ASSERT_TRUE(peer.get()->Write(std::move(request)));
  RunUntilSeen(3);
  EXPECT_EQ(toy_->seen(), (Seen{"layers 200", "echo 5000", "layers 300"}));
  EXPECT_EQ(other.seen(), (Seen{"echo 1", "echo 1"}));
}

// A sync call from this thread waits on this thread: its request is read here whatever its size.
// (The reader here takes no work, so a request sent to it closes the pipe.)
TEST_F(OffSequenceReadingOnAStoppedThreadTest, ASyncCallFromThisThreadIsReadHere) {
  Bind(/*min_bytes=*/0);
  std::string out;
  EXPECT_TRUE(remote_->Echo("large", &out));
  EXPECT_EQ(out, "large");
  EXPECT_EQ(toy_->seen(), (Seen{"echo 5"}));
  EXPECT_EQ(read_counts_.elsewhere, 0);
}

TEST_F(OffSequenceReadingTest, AReceiverGoneWhileItsRequestIsReadIsNotCalled) {
  Bind(/*min_bytes=*/4096);
  base::WaitableEvent release;
  reader_runner_->PostTask(
      FROM_HERE, base::BindOnce(&base::WaitableEvent::Wait, base::Unretained(&release)));
  remote_->SendLayers(ManyLayers(200));
  // Delivered, and handed to the reader, which is held.
  task_environment_.RunUntilIdle();
  toy_.reset();
  release.Signal();
  FlushReader();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(read_counts_.elsewhere, 1);
}

}  // namespace
}  // namespace weft
