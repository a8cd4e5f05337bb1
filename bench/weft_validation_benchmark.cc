// Validation of a message of the toy interface carrying layer trees (each layer a few small
// fields and its children), reported in bytes and layers per second; and message round trips.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/toy.weft.h"

namespace {

using toy::wire::Layer;

Layer MakeLayer(uint32_t id) {
  Layer layer;
  layer.id = id;
  layer.opacity = 0.5f;
  layer.transform = {1, 0, 0, 1};
  layer.corners = {toy::wire::Point(static_cast<int32_t>(id), 2)};
  return layer;
}

// `count` layers as `roots` trees of equal size; each tree is `fanout` wide per level.
std::vector<Layer> MakeForest(int count, int roots, int fanout) {
  std::vector<Layer> forest;
  int made = 0;
  const int per_root = count / roots;
  for (int r = 0; r < roots; ++r) {
    forest.push_back(MakeLayer(made++));
    std::vector<Layer*> level = {&forest.back()};
    int in_tree = 1;
    while (in_tree < per_root) {
      std::vector<Layer*> next;
      for (Layer* parent : level) {
        for (int i = 0; i < fanout && in_tree < per_root; ++i, ++in_tree)
          parent->children.push_back(MakeLayer(made++));
      }
      for (Layer* parent : level) {
        for (Layer& child : parent->children) next.push_back(&child);
      }
      level = std::move(next);
    }
  }
  return forest;
}

class Capture : public weft::MessageReceiverWithResponder {
 public:
  bool Accept(weft::Message* message) override {
    sent = std::move(*message);
    return true;
  }
  bool AcceptWithResponder(weft::Message* message,
                           std::unique_ptr<weft::MessageReceiver>) override {
    sent = std::move(*message);
    return true;
  }
  weft::Message sent;
};

weft::Message LayersMessage(std::vector<Layer> layers) {
  Capture capture;
  toy::wire::ToyProxy proxy(&capture);
  proxy.SendLayers(std::move(layers));
  return std::move(capture.sent);
}

void ValidateMessage(benchmark::State& state, weft::Message message) {
  toy::wire::ToyRequestValidator validator;
  if (!validator.Accept(&message)) {
    state.SkipWithError("message refused");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(validator.Accept(&message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.data_num_bytes()));
  state.counters["message_bytes"] = static_cast<double>(message.data_num_bytes());
}

// Shallow trees: 20 roots of 20 layers (two levels).
void BM_ValidateNestedLayers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ValidateMessage(state, LayersMessage(MakeForest(count, count / 20, 19)));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ValidateNestedLayers)->Arg(100)->Arg(400)->Arg(1600);

// Chains of layers, each layer the only child of the one before. Layer k of a chain lies at
// depth 2 + 2k and its points at 4 + 2k, so a chain of 99 is as deep as the nesting limit
// allows: the hostile case.
void BM_ValidateLayerChains(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int length = static_cast<int>(state.range(1));
  ValidateMessage(state, LayersMessage(MakeForest(count, count / length, 1)));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ValidateLayerChains)->Args({396, 99})->Args({396, 33})->Args({396, 11});

class Adder : public toy::wire::Toy {
 public:
  void Ping(int32_t) override {}
  void Add(int32_t a, int32_t b, AddCallback callback) override { std::move(callback).Run(a + b); }
  void Echo(std::string text, EchoCallback callback) override { std::move(callback).Run(text); }
  void Describe(toy::wire::Scene, DescribeCallback) override {}
  void BindChild(weft::PendingReceiver<toy::wire::Toy>) override {}
  void SetClient(weft::PendingRemote<toy::wire::ToyClient>) override {}
  void SendShape(toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>) override {}
  void SendLayers(std::vector<Layer>) override {}
  void SendLink(toy::wire::Link) override {}
  void SendEven(toy::EvenNumber, SendEvenCallback) override {}
};

void RoundTrip(weft::Remote<toy::wire::Toy>& remote) {
  base::RunLoop loop;
  remote->Add(
      1, 2,
      base::BindOnce([](base::RunLoop* loop, int32_t) { loop->Quit(); }, base::Unretained(&loop)));
  loop.Run();
}

void BM_RoundTripOneThread(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  Adder adder;
  weft::Remote<toy::wire::Toy> remote;
  weft::Receiver<toy::wire::Toy> receiver(&adder, remote.BindNewPipeAndPassReceiver());
  for (auto _ : state) RoundTrip(remote);
}
BENCHMARK(BM_RoundTripOneThread);

// An Adder bound on a thread of its own, with a remote on the calling thread.
class AdderOnOtherThread {
 public:
  AdderOnOtherThread() {
    thread_.Start();
    base::WaitableEvent bound;
    thread_.task_runner()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](AdderOnOtherThread* self, weft::PendingReceiver<toy::wire::Toy> pending,
               base::WaitableEvent* bound) {
              self->receiver_ = std::make_unique<weft::Receiver<toy::wire::Toy>>(
                  &self->adder_, std::move(pending));
              bound->Signal();
            },
            base::Unretained(this), remote.BindNewPipeAndPassReceiver(), base::Unretained(&bound)));
    bound.Wait();
  }
  ~AdderOnOtherThread() {
    remote.reset();
    thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce([](AdderOnOtherThread* self) { self->receiver_.reset(); },
                                  base::Unretained(this)));
    thread_.Stop();
  }

  weft::Remote<toy::wire::Toy> remote;

 private:
  base::Thread thread_{"adder"};
  Adder adder_;
  std::unique_ptr<weft::Receiver<toy::wire::Toy>> receiver_;
};

void BM_RoundTripTwoThreads(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  AdderOnOtherThread other;
  for (auto _ : state) RoundTrip(other.remote);
}
BENCHMARK(BM_RoundTripTwoThreads)->UseRealTime()->MeasureProcessCPUTime();

// The floor under the two-thread round trip: a bare ping-pong between two threads that sleep
// while they wait, with no message and no task. Each direction has its own condition variable,
// notified after the lock is released, so that a wake-up neither wakes the waker nor meets a
// held lock.
class PingPongFloor {
 public:
  PingPongFloor()
      : other_([this] {
          for (int64_t seen = 1;; seen += 2) {
            if (!Await(to_other_, seen)) return;
            Pass(seen + 1, to_caller_);
          }
        }) {}
  ~PingPongFloor() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    to_other_.notify_one();
    other_.join();
  }

  void RoundTrip() {
    const int64_t ping = turn_ + 1;
    Pass(ping, to_other_);
    Await(to_caller_, ping + 1);
  }

 private:
  void Pass(int64_t turn, std::condition_variable& to) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      turn_ = turn;
    }
    to.notify_one();
  }
  // False when stopped.
  bool Await(std::condition_variable& on, int64_t turn) {
    std::unique_lock<std::mutex> hold(lock_);
    on.wait(hold, [&] { return stop_ || turn_ == turn; });
    return !stop_;
  }

  std::mutex lock_;
  std::condition_variable to_other_;
  std::condition_variable to_caller_;
  int64_t turn_ = 0;
  bool stop_ = false;
  std::thread other_;
};

void BM_MutexConditionVariablePingPong(benchmark::State& state) {
  PingPongFloor floor;
  for (auto _ : state) floor.RoundTrip();
}
// CPU is the whole process's, both threads, per round trip.
BENCHMARK(BM_MutexConditionVariablePingPong)->UseRealTime()->MeasureProcessCPUTime();

void BM_SyncCallTwoThreads(benchmark::State& state) {
  base::test::TaskEnvironment task_environment;
  AdderOnOtherThread other;
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(other.remote->Echo("x", &out));
}
BENCHMARK(BM_SyncCallTwoThreads)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
