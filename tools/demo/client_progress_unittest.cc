#include "tools/demo/client_progress.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/run_on.h"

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
      progress.Report(r.client, r.holding_last_frame, r.done);
    // A wait that will see every client arrive has the longest patience: it must be woken, not
    // give up. One that will not gives up soon.
    const base::TimeTicks give_up =
        base::TimeTicks::Now() +
        (c.all_arrive ? base::test::kThreadTimeout : base::Milliseconds(20));
    std::thread reporter([&] {
      for (const ProgressReport& r : c.during)
        progress.Report(r.client, r.holding_last_frame, r.done);
    });
    const bool arrived = progress.WaitForAll(c.stage, give_up);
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
  progress.Report(0, true, true);
  const base::TimeTicks give_up = base::TimeTicks::Now() + base::test::kThreadTimeout;
  EXPECT_TRUE(progress.WaitForAll(Stage::kDone, give_up));
  EXPECT_TRUE(progress.WaitForAll(Stage::kDone, give_up));
  EXPECT_TRUE(progress.WaitForAll(Stage::kHoldingLastFrame, give_up));
}

TEST(ClientProgressTest, AGiveUpInThePastStillLooksOnce) {
  ClientProgress progress(1);
  const base::TimeTicks past = base::TimeTicks::Now() - base::Seconds(1);
  EXPECT_FALSE(progress.WaitForAll(Stage::kDone, past));
  progress.Report(0, false, true);
  EXPECT_TRUE(progress.WaitForAll(Stage::kDone, past));
}

}  // namespace
}  // namespace loom::demo
