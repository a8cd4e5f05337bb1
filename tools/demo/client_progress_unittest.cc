#include "tools/demo/client_progress.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/simple_test_tick_clock.h"

namespace loom::demo {
namespace {

using Stage = ClientProgress::Stage;

struct ProgressReport {
  int client;
  bool holding_last_frame;
  bool done;
};

struct ProgressWaitCase {
  const char* name;
  // Told before the wait begins, then by another thread once it may have begun.
  std::vector<ProgressReport> before;
  std::vector<ProgressReport> during;
  Stage stage;
  bool all_arrive;
};

TEST(ClientProgressTest, AWaitReturnsOnceEveryClientIsAtTheStageAtOnce) {
  const ProgressWaitCase cases[] = {
      {"all there already", {{0, false, true}, {1, false, true}}, {}, Stage::kDone, true},
      {"the last arrives during the wait",
       {{0, true, false}},
       {{1, true, false}},
       Stage::kHoldingLastFrame,
       true},
      {"both arrive during the wait", {}, {{0, false, true}, {1, false, true}}, Stage::kDone, true},
      {"one left again before the last arrived",
       {{0, true, false}, {0, false, false}},
       {{1, true, false}},
       Stage::kHoldingLastFrame,
       false},
      {"told twice, counted once", {{0, false, true}, {0, false, true}}, {}, Stage::kDone, false},
      {"every client at the other stage",
       {{0, true, false}},
       {{1, true, false}},
       Stage::kDone,
       false},
      {"one never arrives", {{0, false, true}}, {}, Stage::kDone, false},
  };
  for (const ProgressWaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClientProgress progress(2);
    for (const ProgressReport& r : c.before)
      progress.Report(r.client, 0, r.holding_last_frame, r.done);
    // A wait that will see every client arrive has the longest patience: it must be woken, not
    // give up. One that will not gives up soon.
    const base::TimeDelta patience =
        c.all_arrive ? base::test::kThreadTimeout : base::Milliseconds(20);
    const base::TimeTicks give_up = base::TimeTicks::Now() + patience;
    std::thread reporter([&] {
      for (const ProgressReport& r : c.during)
        progress.Report(r.client, 0, r.holding_last_frame, r.done);
    });
    const bool arrived = progress.WaitForAll(c.stage, patience);
    const bool gave_up = base::TimeTicks::Now() >= give_up;
    reporter.join();
    EXPECT_EQ(arrived, c.all_arrive);
    if (c.all_arrive) {
      EXPECT_FALSE(gave_up) << "the last arrival did not wake the wait";
    }
  }
}

TEST(ClientProgressTest, EveryWaitForAStageReachedReturnsAtOnce) {
  // The arrival's signal wakes one wait; the ones after it look at the count.
  ClientProgress progress(1);
  progress.Report(0, 0, true, true);
  EXPECT_TRUE(progress.WaitForAll(Stage::kDone, base::test::kThreadTimeout));
  EXPECT_TRUE(progress.WaitForAll(Stage::kDone, base::test::kThreadTimeout));
  EXPECT_TRUE(progress.WaitForAll(Stage::kHoldingLastFrame, base::test::kThreadTimeout));
}

TEST(ClientProgressTest, NoPatienceStillLooksOnce) {
  ClientProgress progress(1);
  EXPECT_FALSE(progress.WaitForAll(Stage::kDone, base::TimeDelta()));
  progress.Report(0, 1, false, true);
  EXPECT_TRUE(progress.WaitForAll(Stage::kDone, base::TimeDelta()));
}

// A wait gives up only once its patience has passed since it began and since the last new
// answer any client had: a slow run goes on while its frames come.
TEST(ClientProgressTest, EachNewAnswerPutsOffTheGiveUp) {
  base::SimpleTestTickClock clock;
  const base::TimeTicks start = clock.NowTicks();
  ClientProgress progress(2, &clock);
  const base::TimeDelta patience = base::Seconds(10);
  const base::TimeTicks began = start + base::Seconds(1);
  const struct {
    int at_seconds;
    int client;
    int answers;
    int gives_up_at_seconds;
  } kSteps[] = {
      {0, 0, 1, 11},   // Before the wait began: its patience counts from its start.
      {3, 1, 1, 13},   // Another client's answer counts as well.
      {5, 1, 1, 13},   // Told again without a new answer.
      {6, 0, 2, 16},
      {30, 1, 1, 16},  // Long after the give-up, told again without a new answer.
      {31, 1, 2, 41},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.at_seconds);
    clock.SetNowTicks(start + base::Seconds(step.at_seconds));
    progress.Report(step.client, step.answers, false, false);
    EXPECT_EQ(progress.GiveUpTime(began, patience), start + base::Seconds(step.gives_up_at_seconds));
  }
}

}  // namespace
}  // namespace loom::demo
