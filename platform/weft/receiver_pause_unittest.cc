// A receiver that pauses dispatch: what arrives waits in the pipe, in order, until it resumes.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/toy.weft.h"

namespace weft {
namespace {

// Records pings and the disconnect, in one list, and the children it is handed.
class PausableToy : public toy::wire::Toy {
 public:
  // The disconnect handler is set before the loop can run a task, so a close already waiting in
  // the pipe is recorded too.
  explicit PausableToy(PendingReceiver<toy::wire::Toy> receiver)
      : receiver_(this, std::move(receiver)) {
    receiver_.set_disconnect_handler(
        base::BindOnce([](std::vector<std::string>* seen) { seen->push_back("closed"); }, &seen_));
  }

  void Ping(int32_t value) override {
    seen_.push_back(std::to_string(value));
    // The value is recorded before the pause, so the pausing ping is itself seen: with pause_at_
    // at 2, "2" is in the list and a 3 behind it waits.
    if (value == pause_at_) receiver_.PauseDispatch();
  }
  void Add(int32_t, int32_t, AddCallback callback) override { std::move(callback).Run(0); }
  void Echo(std::string text, EchoCallback callback) override { std::move(callback).Run(text); }
  void Describe(toy::wire::Scene scene, DescribeCallback callback) override {
    std::move(callback).Run(std::move(scene), 0);
  }
  void BindChild(PendingReceiver<toy::wire::Toy> child) override {
    // A child stays until this toy is destroyed; the closing of its pipe does not remove it.
    children_.push_back(std::make_unique<PausableToy>(std::move(child)));
  }
  void SetClient(PendingRemote<toy::wire::ToyClient>) override {}
  void SendShape(toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>) override {}
  void SendLayers(std::vector<toy::wire::Layer>) override {}
  void SendLink(toy::wire::Link) override {}
  void SendEven(toy::EvenNumber, SendEvenCallback callback) override {
    std::move(callback).Run(true);
  }

  Receiver<toy::wire::Toy>& receiver() { return receiver_; }
  const std::vector<std::string>& seen() const { return seen_; }
  // The ping of this value pauses dispatch while it is handled.
  void set_pause_at(int32_t value) { pause_at_ = value; }

 private:
  Receiver<toy::wire::Toy> receiver_;
  std::vector<std::string> seen_;
  std::vector<std::unique_ptr<PausableToy>> children_;
  // The tests send pings from 1 to 6, so -1 matches none of them and nothing pauses by itself.
  int32_t pause_at_ = -1;
};

class ReceiverPauseTest : public testing::Test {
 protected:
  void SetUp() override {
    toy_ = std::make_unique<PausableToy>(remote_.BindNewPipeAndPassReceiver());
  }

  void Ping(std::initializer_list<int32_t> values) {
    for (int32_t value : values) remote_->Ping(value);
  }

  base::test::TaskEnvironment task_environment_;
  Remote<toy::wire::Toy> remote_;
  // Declared last and so destroyed first, while the task environment that its receiver runs on
  // still exists.
  std::unique_ptr<PausableToy> toy_;
};

using Seen = std::vector<std::string>;

TEST_F(ReceiverPauseTest, MessagesWaitWhilePausedAndKeepTheirOrder) {
  Ping({1, 2});
  task_environment_.RunUntilIdle();
  // 3 is posted for delivery before the pause, 4 and 5 arrive during it.
  Ping({3});
  toy_->receiver().PauseDispatch();
  Ping({4, 5});
  // The loop runs until nothing is left to do, so a message that slipped past the pause would show
  // up in seen().
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"1", "2"}));

  toy_->receiver().ResumeDispatch();
  // 6 is sent after the resume but before the loop runs, so it must still queue behind 3, 4 and 5.
  Ping({6});
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(ReceiverPauseTest, PausingWhileAMessageIsHandledHoldsTheNext) {
  // The pause comes from inside Ping(2), when 3 and 4 are already in the pipe.
  toy_->set_pause_at(2);
  Ping({1, 2, 3, 4});
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"1", "2"}));

  toy_->receiver().ResumeDispatch();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"1", "2", "3", "4"}));
}

TEST_F(ReceiverPauseTest, ThePeersClosingWaitsBehindTheMessagesBeforeIt) {
  toy_->receiver().PauseDispatch();
  Ping({1, 2});
  // The close follows two undelivered pings. Reporting it at once would put "closed" ahead of
  // them, or lose them.
  remote_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(toy_->seen().empty());

  toy_->receiver().ResumeDispatch();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"1", "2", "closed"}));
}

// Closing the paused end drops what waits, the pipes those messages carry included: their
// peers hear of it.
TEST_F(ReceiverPauseTest, ClosingWhilePausedDropsWhatWaitsAndTellsThePeers) {
  bool caller_disconnected = false;
  remote_.set_disconnect_handler(
      base::BindOnce([](bool* disconnected) { *disconnected = true; }, &caller_disconnected));
  Remote<toy::wire::Toy> child;
  bool child_disconnected = false;
  toy_->receiver().PauseDispatch();
  // The child's receiving end travels inside this message, which is never dispatched. Only the
  // destruction of the waiting message can close that end and set child_disconnected.
  remote_->BindChild(child.BindNewPipeAndPassReceiver());
  child.set_disconnect_handler(
      base::BindOnce([](bool* disconnected) { *disconnected = true; }, &child_disconnected));
  Ping({1});

  toy_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(caller_disconnected);
  EXPECT_TRUE(child_disconnected);
}

TEST_F(ReceiverPauseTest, AReceiverUnboundWhilePausedIsBoundAgainUnpaused) {
  toy_->receiver().PauseDispatch();
  Ping({1, 2});
  // The pipe leaves with both pings still in it. The new toy starts with an empty list, so "1" and
  // "2" can only have come through its own receiver, and no ResumeDispatch() is needed: the pause
  // stays behind with the old one.
  PendingReceiver<toy::wire::Toy> pending = toy_->receiver().Unbind();
  toy_ = std::make_unique<PausableToy>(std::move(pending));
  task_environment_.RunUntilIdle();
  EXPECT_EQ(toy_->seen(), (Seen{"1", "2"}));
}

}  // namespace
}  // namespace weft
