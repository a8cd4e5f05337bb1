#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/frame_sink_observer.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/frame_sinks/recording_capture_client.h"

namespace loom {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using weft::internal::ValidationError;

constexpr FrameSinkId kRoots[] = {FrameSinkId(1, 1), FrameSinkId(1, 2), FrameSinkId(1, 3)};
constexpr FrameSinkId kA(2, 1);
constexpr FrameSinkId kB(2, 2);
constexpr FrameSinkId kC(2, 3);
constexpr base::TimeDelta kInterval = base::Milliseconds(100);
constexpr char kCycleRefused[] = "!ChildContains(child_frame_sink_id, parent_frame_sink_id)";

// Records the hierarchy changes the manager announces, with the parent's number of children
// as the observer sees it.
class HierarchyRecorder : public FrameSinkObserver {
 public:
  explicit HierarchyRecorder(const FrameSinkManagerImpl* manager) : manager_(manager) {}

  void OnRegisteredFrameSinkHierarchy(const FrameSinkId& parent,
                                      const FrameSinkId& child) override {
    Add("registered", parent, child);
  }
  void OnUnregisteredFrameSinkHierarchy(const FrameSinkId& parent,
                                        const FrameSinkId& child) override {
    Add("unregistered", parent, child);
  }

  std::vector<std::string> events_;

 private:
  void Add(const char* what, const FrameSinkId& parent, const FrameSinkId& child) {
    events_.push_back(std::string(what) + " " + parent.ToString() + " " + child.ToString() +
                      " children " + std::to_string(manager_->GetChildrenByParent(parent).size()));
  }

  const FrameSinkManagerImpl* const manager_;
};

class FrameSinkManagerHierarchyTest : public testing::Test {
 protected:
  FrameSinkManagerHierarchyTest() {
    BindBrowser();
    manager_.AddObserver(&observer_);
  }
  ~FrameSinkManagerHierarchyTest() override {
    supports_.clear();
    manager_.RemoveObserver(&observer_);
  }

  // A new browser connection; a bad message closes the previous one.
  void BindBrowser() {
    browser_.reset();
    manager_.BindAndSetClient(browser_.BindNewPipeAndPassReceiver(), nullptr, {});
  }

  CompositorFrameSinkSupport* MakeSupport(const FrameSinkId& id) {
    supports_.push_back(
        std::make_unique<CompositorFrameSinkSupport>(nullptr, &manager_, id, /*is_root=*/false));
    return supports_.back().get();
  }

  BeginFrameSource* SourceOf(const FrameSinkId& id) const {
    return manager_.GetFrameSinkForId(id)->begin_frame_source();
  }
  base::TimeDelta IntervalOf(const FrameSinkId& id) const {
    return manager_.GetFrameSinkForId(id)->begin_frame_interval();
  }

  std::vector<std::string> BadMessages() const {
    std::vector<std::string> texts;
    for (const auto& report : errors_.reports()) {
      if (report.error == ValidationError::kBadMessage) texts.push_back(report.text);
    }
    return texts;
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  weft::test::ValidationErrorRecorder errors_;
  // In ascending address order, the order in which sources are handed out again.
  std::array<ManualBeginFrameSource, 3> sources_;
  FakeSharedBitmapManager bitmaps_;
  FrameSinkManagerImpl manager_{FrameSinkManagerImpl::InitParams(&bitmaps_)};
  HierarchyRecorder observer_{&manager_};
  weft::Remote<wire::FrameSinkManager> browser_;
  std::vector<std::unique_ptr<CompositorFrameSinkSupport>> supports_;
};

TEST_F(FrameSinkManagerHierarchyTest, SourceReachesEverySinkBelowItsRoot) {
  MakeSupport(kRoots[0]);
  MakeSupport(kA);
  manager_.RegisterBeginFrameSource(&sources_[0], kRoots[0]);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kA);
  manager_.RegisterFrameSinkHierarchy(kA, kB);
  EXPECT_EQ(SourceOf(kRoots[0]), &sources_[0]);
  EXPECT_EQ(SourceOf(kA), &sources_[0]);
  // A sink that comes later takes the source that reached its id.
  MakeSupport(kB);
  EXPECT_EQ(SourceOf(kB), &sources_[0]);

  EXPECT_THAT(manager_.GetChildrenByParent(kRoots[0]), ElementsAre(kA));
  EXPECT_THAT(manager_.GetChildrenByParent(kA), ElementsAre(kB));
  EXPECT_THAT(manager_.GetChildrenByParent(kB), IsEmpty());
  EXPECT_THAT(
      observer_.events_,
      ElementsAre("registered " + kRoots[0].ToString() + " " + kA.ToString() + " children 1",
                  "registered " + kA.ToString() + " " + kB.ToString() + " children 1"));
}

TEST_F(FrameSinkManagerHierarchyTest, SinkKeepsTheFirstSourceAndLosingItTakesTheLowestAddress) {
  MakeSupport(kA);
  // The source of the highest address reaches kA first, then the others.
  for (int i = 2; i >= 0; --i) {
    manager_.RegisterBeginFrameSource(&sources_[i], kRoots[i]);
    manager_.RegisterFrameSinkHierarchy(kRoots[i], kA);
    EXPECT_EQ(SourceOf(kA), &sources_[2]);
  }
  manager_.UnregisterBeginFrameSource(&sources_[2]);
  EXPECT_EQ(SourceOf(kA), &sources_[0]);
  manager_.UnregisterBeginFrameSource(&sources_[0]);
  EXPECT_EQ(SourceOf(kA), &sources_[1]);
  manager_.UnregisterBeginFrameSource(&sources_[1]);
  EXPECT_EQ(SourceOf(kA), nullptr);
  // An unknown source changes nothing.
  manager_.UnregisterBeginFrameSource(&sources_[1]);
  EXPECT_EQ(SourceOf(kA), nullptr);
}

TEST_F(FrameSinkManagerHierarchyTest, UnlinkedSubtreeLosesItsSourceAndTakesAnotherThatReachesIt) {
  MakeSupport(kA);
  MakeSupport(kB);
  manager_.RegisterBeginFrameSource(&sources_[0], kRoots[0]);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kA);
  manager_.RegisterFrameSinkHierarchy(kA, kB);
  manager_.RegisterBeginFrameSource(&sources_[1], kRoots[1]);
  manager_.RegisterFrameSinkHierarchy(kRoots[1], kB);
  ASSERT_EQ(SourceOf(kB), &sources_[0]);

  observer_.events_.clear();
  manager_.UnregisterFrameSinkHierarchy(kRoots[0], kA);
  EXPECT_EQ(SourceOf(kA), nullptr);
  EXPECT_EQ(SourceOf(kB), &sources_[1]);
  // kA is still kB's parent; the observers heard before the link went.
  EXPECT_THAT(manager_.GetChildrenByParent(kA), ElementsAre(kB));
  EXPECT_THAT(observer_.events_, ElementsAre("unregistered " + kRoots[0].ToString() + " " +
                                             kA.ToString() + " children 1"));

  manager_.RegisterFrameSinkHierarchy(kRoots[0], kA);
  EXPECT_EQ(SourceOf(kA), &sources_[0]);
  EXPECT_EQ(SourceOf(kB), &sources_[1]);
}

TEST_F(FrameSinkManagerHierarchyTest, UnregisteringAnUnknownLinkOnlyTellsTheObservers) {
  MakeSupport(kA);
  manager_.RegisterBeginFrameSource(&sources_[0], kA);
  manager_.UnregisterFrameSinkHierarchy(kB, kA);
  manager_.UnregisterFrameSinkHierarchy(kA, kB);
  EXPECT_EQ(SourceOf(kA), &sources_[0]);
  EXPECT_EQ(observer_.events_.size(), 2u);

  // An emptied node without a source goes; unlinking again finds nothing.
  manager_.RegisterFrameSinkHierarchy(kB, kC);
  manager_.UnregisterFrameSinkHierarchy(kB, kC);
  manager_.UnregisterFrameSinkHierarchy(kB, kC);
  EXPECT_THAT(manager_.GetChildrenByParent(kB), IsEmpty());
}

TEST_F(FrameSinkManagerHierarchyTest, ThrottledSubtreeWithOneCapturedSink) {
  for (const FrameSinkId& id : {kRoots[0], kA, kB, kC}) MakeSupport(id);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kA);
  manager_.RegisterFrameSinkHierarchy(kA, kB);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kC);
  manager_.Throttle({kRoots[0]}, kInterval);
  for (const FrameSinkId& id : {kRoots[0], kA, kB, kC}) EXPECT_EQ(IntervalOf(id), kInterval);

  // A capturing client of kA's sink tells the manager; a repeated start changes nothing.
  RecordingCaptureClient capturer;
  capturer.set_capture_started(true);
  manager_.GetFrameSinkForId(kA)->AttachCaptureClient(&capturer);
  manager_.OnCaptureStarted(kA);
  EXPECT_EQ(IntervalOf(kRoots[0]), kInterval);
  EXPECT_TRUE(IntervalOf(kA).is_zero());
  EXPECT_TRUE(IntervalOf(kB).is_zero());
  EXPECT_EQ(IntervalOf(kC), kInterval);
  // Capture wins over a throttled root inside the captured subtree.
  manager_.Throttle({kRoots[0], kB}, kInterval);
  EXPECT_TRUE(IntervalOf(kB).is_zero());

  manager_.GetFrameSinkForId(kA)->DetachCaptureClient(&capturer);
  for (const FrameSinkId& id : {kRoots[0], kA, kB, kC}) EXPECT_EQ(IntervalOf(id), kInterval);
}

TEST_F(FrameSinkManagerHierarchyTest, ThrottlingFollowsTheListAndTheHierarchy) {
  MakeSupport(kRoots[0]);
  MakeSupport(kA);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kA);
  struct Case {
    std::vector<FrameSinkId> roots;
    base::TimeDelta interval;
    base::TimeDelta expected;
  };
  for (const Case& c :
       {Case{{}, kInterval, base::TimeDelta()},
        Case{{kRoots[0]}, base::TimeDelta(), base::TimeDelta()},
        Case{{kB, kRoots[0]}, kInterval, kInterval}, Case{{kRoots[0]}, -kInterval, -kInterval}}) {
    manager_.Throttle(c.roots, c.interval);
    EXPECT_EQ(IntervalOf(kRoots[0]), c.expected) << c.roots.size() << " " << c.interval;
    EXPECT_EQ(IntervalOf(kA), c.expected) << c.roots.size() << " " << c.interval;
  }

  // A sink that comes below a throttled root waits for the next full update.
  manager_.Throttle({kRoots[0]}, kInterval);
  manager_.RegisterFrameSinkHierarchy(kA, kB);
  MakeSupport(kB);
  EXPECT_TRUE(IntervalOf(kB).is_zero());
  manager_.UnregisterFrameSinkHierarchy(kRoots[0], kC);
  EXPECT_EQ(IntervalOf(kB), kInterval);
  // Unlinked from the throttled root, the subtree runs free.
  manager_.UnregisterFrameSinkHierarchy(kRoots[0], kA);
  EXPECT_TRUE(IntervalOf(kA).is_zero());
  EXPECT_TRUE(IntervalOf(kB).is_zero());
}

TEST_F(FrameSinkManagerHierarchyTest, CyclesAndSelfLinksAreRefusedAlike) {
  struct Case {
    const char* what;
    std::vector<std::pair<FrameSinkId, FrameSinkId>> links;
    FrameSinkId parent;
    FrameSinkId child;
  };
  const Case cases[] = {
      {"self link", {}, kA, kA},
      {"self link of a parent", {{kA, kB}}, kA, kA},
      {"two-sink cycle", {{kA, kB}}, kB, kA},
      {"three-sink cycle", {{kA, kB}, {kB, kC}}, kC, kA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams(&bitmaps_)};
    weft::Remote<wire::FrameSinkManager> browser;
    manager.BindAndSetClient(browser.BindNewPipeAndPassReceiver(), nullptr, {});
    for (const auto& [parent, child] : c.links) browser->RegisterFrameSinkHierarchy(parent, child);
    task_environment_.RunUntilIdle();
    const base::flat_set<FrameSinkId> children_before = manager.GetChildrenByParent(c.parent);
    HierarchyRecorder observer(&manager);
    manager.AddObserver(&observer);
    errors_.Clear();

    base::test::ScopedLogCapture log;
    browser->RegisterFrameSinkHierarchy(c.parent, c.child);
    task_environment_.RunUntilIdle();
    EXPECT_TRUE(log.Contains(kCycleRefused));
    EXPECT_EQ(BadMessages(), std::vector<std::string>{kCycleRefused});
    EXPECT_EQ(manager.GetChildrenByParent(c.parent), children_before);
    EXPECT_THAT(observer.events_, IsEmpty());

    // Every walk of the hierarchy still ends; the refused child is the top of the tree.
    CompositorFrameSinkSupport support(nullptr, &manager, c.parent, /*is_root=*/false);
    manager.RegisterBeginFrameSource(&sources_[0], c.child);
    manager.Throttle({c.child}, kInterval);
    EXPECT_EQ(support.begin_frame_source(), &sources_[0]);
    EXPECT_EQ(support.begin_frame_interval(), kInterval);
    manager.UnregisterBeginFrameSource(&sources_[0]);
    manager.RemoveObserver(&observer);
  }
}

TEST_F(FrameSinkManagerHierarchyTest, PreferredFrameIntervalOfASinkAndOfNone) {
  wire::CompositorFrameSinkType type = wire::CompositorFrameSinkType::kLayerTree;
  EXPECT_TRUE(manager_.GetPreferredFrameIntervalForFrameSinkId(kA, &type).is_zero());
  EXPECT_EQ(type, wire::CompositorFrameSinkType::kUnspecified);
  EXPECT_TRUE(manager_.GetPreferredFrameIntervalForFrameSinkId(kA, nullptr).is_zero());

  MakeSupport(kA)->InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType::kVideo);
  EXPECT_TRUE(manager_.GetPreferredFrameIntervalForFrameSinkId(kA, &type).is_zero());
  EXPECT_EQ(type, wire::CompositorFrameSinkType::kVideo);
}

}  // namespace
}  // namespace loom
