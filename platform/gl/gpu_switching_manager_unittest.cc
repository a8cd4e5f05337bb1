/*
 * Checks that each notification reaches the registered observers, in order, and that one instance
 * serves the process. The observers write each call down as text, and as notifications are
 * synchronous, the record can be compared without waiting.
 */
#include "platform/gl/gpu_switching_manager.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ui {
namespace {

class RecordingObserver : public GpuSwitchingObserver {
 public:
  void OnGpuSwitched(gl::GpuPreference active_gpu_heuristic) override {
    // Records the enumerator's number, so kHighPerformance reads "GpuSwitched 2".
    calls.push_back("GpuSwitched " + std::to_string(static_cast<int>(active_gpu_heuristic)));
  }
  void OnDisplayAdded() override { calls.push_back("DisplayAdded"); }
  void OnDisplayRemoved() override { calls.push_back("DisplayRemoved"); }
  void OnDisplayMetricsChanged() override { calls.push_back("DisplayMetricsChanged"); }

  std::vector<std::string> calls;
};

TEST(GpuSwitchingManagerTest, NotifiesListedObserversOnly) {
  GpuSwitchingManager manager;
  RecordingObserver listed;
  RecordingObserver removed;
  manager.AddObserver(&listed);
  // The second registration must not double the calls: the expected record below holds each event
  // once.
  manager.AddObserver(&listed);
  manager.AddObserver(&removed);
  manager.RemoveObserver(&removed);
  EXPECT_TRUE(manager.HasObserver(&listed));
  EXPECT_FALSE(manager.HasObserver(&removed));

  manager.NotifyGpuSwitched(gl::GpuPreference::kHighPerformance);
  manager.NotifyGpuSwitched(gl::GpuPreference::kLowPower);
  manager.NotifyDisplayAdded();
  manager.NotifyDisplayRemoved();
  manager.NotifyDisplayMetricsChanged();

  EXPECT_EQ(listed.calls,
            (std::vector<std::string>{"GpuSwitched 2", "GpuSwitched 1", "DisplayAdded",
                                      "DisplayRemoved", "DisplayMetricsChanged"}));
  EXPECT_TRUE(removed.calls.empty());
  // Declared after the manager, the observer is destroyed before it, so it leaves the list first.
  // One removal is enough although it was added twice.
  manager.RemoveObserver(&listed);
}

TEST(GpuSwitchingManagerTest, OneInstancePerProcess) {
  EXPECT_EQ(GpuSwitchingManager::GetInstance(), GpuSwitchingManager::GetInstance());
}

}  // namespace
}  // namespace ui
