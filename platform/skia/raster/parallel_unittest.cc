#include "platform/skia/raster/parallel.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "platform/base/time/monotonic_nanoseconds.h"

namespace skia_raster {
namespace {

// Work a worker does on a caller's calls is counted for that caller, and only for it.
TEST(ParallelForTest, TheWorkersCpuTimeIsCountedForTheCaller) {
  if (ParallelWidth() < 2) GTEST_SKIP() << "one CPU: no workers";
  constexpr int64_t kBurn = 2'000'000;
  const int64_t before = base::HelpersCpuNanoseconds();
  std::atomic<int> taken{0};
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int64_t> burnt_by_worker{0};
  // Each call waits until both are taken, so a worker runs one; each then burns its own CPU.
  ParallelFor(2, [&](int) {
    ++taken;
    while (taken.load() < 2) std::this_thread::yield();
    const int64_t start = base::ThreadCpuNanoseconds();
    int64_t now = start;
    while (now - start < kBurn) now = base::ThreadCpuNanoseconds();
    if (std::this_thread::get_id() != caller) burnt_by_worker += now - start;
  });
  EXPECT_GE(burnt_by_worker.load(), kBurn);
  EXPECT_GE(base::HelpersCpuNanoseconds() - before, burnt_by_worker.load());

  int64_t counted_elsewhere = -1;
  std::thread([&] { counted_elsewhere = base::HelpersCpuNanoseconds(); }).join();
  EXPECT_EQ(counted_elsewhere, 0);
}

}  // namespace
}  // namespace skia_raster
