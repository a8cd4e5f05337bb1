/*
 * Drives the hierarchy, begin-frame sources and throttling of a FrameSinkManagerImpl and checks
 * what reaches its sinks. The fixture holds one manager with a browser connection, a recording
 * observer, three sources and the supports that a test makes. The tests call the manager directly
 * and read the effect back from the supports; the cycle test alone sends its links through a
 * browser connection, because a refusal has to arrive there as a bad message. Links are between
 * ids, so a test may link ids first and make their supports later.
 */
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
constexpr FrameSinkId kParentSinkA(2, 1);
constexpr FrameSinkId kParentSinkB(2, 2);
constexpr FrameSinkId kC(2, 3);
constexpr base::TimeDelta kHierarchyInterval = base::Milliseconds(100);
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
  // The count is taken during the call, which shows when the manager tells its observers: a first
  // link reads "children 1" because it is already in, and its removal also reads "children 1"
  // because it is not yet out.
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
    // The supports go first, while the observer is still registered. The observer is declared
    // after the manager and so is destroyed before it; it has to be off the list by then.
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

  // Needs a live support for the id: the lookup gives null for others, and the result is used at
  // once. The same holds for IntervalOf.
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

  // Declared first and so destroyed last: the members below may use its task runner up to their
  // end.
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
  MakeSupport(kParentSinkA);
  manager_.RegisterBeginFrameSource(&sources_[0], kRoots[0]);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  // kParentSinkB has no support yet, so the source is kept in its hierarchy node;
  // RegisterCompositorFrameSinkSupport hands it over once the support exists.
  manager_.RegisterFrameSinkHierarchy(kParentSinkA, kParentSinkB);
  EXPECT_EQ(SourceOf(kRoots[0]), &sources_[0]);
  EXPECT_EQ(SourceOf(kParentSinkA), &sources_[0]);
  // A sink that comes later takes the source that reached its id.
  MakeSupport(kParentSinkB);
  EXPECT_EQ(SourceOf(kParentSinkB), &sources_[0]);

  EXPECT_THAT(manager_.GetChildrenByParent(kRoots[0]), ElementsAre(kParentSinkA));
  EXPECT_THAT(manager_.GetChildrenByParent(kParentSinkA), ElementsAre(kParentSinkB));
  EXPECT_THAT(manager_.GetChildrenByParent(kParentSinkB), IsEmpty());
  EXPECT_THAT(observer_.events_, ElementsAre("registered " + kRoots[0].ToString() + " " +
                                                 kParentSinkA.ToString() + " children 1",
                                             "registered " + kParentSinkA.ToString() + " " +
                                                 kParentSinkB.ToString() + " children 1"));
}

TEST_F(FrameSinkManagerHierarchyTest, SinkKeepsTheFirstSourceAndLosingItTakesTheLowestAddress) {
  MakeSupport(kParentSinkA);
  // The source of the highest address reaches kParentSinkA first, then the others.
  for (int i = 2; i >= 0; --i) {
    // After the first pass the sink holds sources_[2], and the passes for 1 and 0 must not replace
    // it, although both have lower addresses.
    manager_.RegisterBeginFrameSource(&sources_[i], kRoots[i]);
    manager_.RegisterFrameSinkHierarchy(kRoots[i], kParentSinkA);
    EXPECT_EQ(SourceOf(kParentSinkA), &sources_[2]);
  }
  // Of the two sources left, sources_[0] wins over sources_[1] by address, though sources_[1]
  // reached the sink earlier.
  manager_.UnregisterBeginFrameSource(&sources_[2]);
  EXPECT_EQ(SourceOf(kParentSinkA), &sources_[0]);
  manager_.UnregisterBeginFrameSource(&sources_[0]);
  EXPECT_EQ(SourceOf(kParentSinkA), &sources_[1]);
  manager_.UnregisterBeginFrameSource(&sources_[1]);
  EXPECT_EQ(SourceOf(kParentSinkA), nullptr);
  // An unknown source changes nothing.
  manager_.UnregisterBeginFrameSource(&sources_[1]);
  EXPECT_EQ(SourceOf(kParentSinkA), nullptr);
}

// kParentSinkB hangs below two roots: through kParentSinkA below kRoots[0], and later directly
// below kRoots[1]. That makes it the sink that can fall back to a second source.
TEST_F(FrameSinkManagerHierarchyTest, UnlinkedSubtreeLosesItsSourceAndTakesAnotherThatReachesIt) {
  MakeSupport(kParentSinkA);
  MakeSupport(kParentSinkB);
  manager_.RegisterBeginFrameSource(&sources_[0], kRoots[0]);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  manager_.RegisterFrameSinkHierarchy(kParentSinkA, kParentSinkB);
  manager_.RegisterBeginFrameSource(&sources_[1], kRoots[1]);
  manager_.RegisterFrameSinkHierarchy(kRoots[1], kParentSinkB);
  ASSERT_EQ(SourceOf(kParentSinkB), &sources_[0]);

  observer_.events_.clear();
  // Takes sources_[0] from both sinks. The other source starts at kRoots[1] and reaches
  // kParentSinkB only, since links are followed from parent to child; kParentSinkA stays without
  // one.
  manager_.UnregisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  EXPECT_EQ(SourceOf(kParentSinkA), nullptr);
  EXPECT_EQ(SourceOf(kParentSinkB), &sources_[1]);
  // kParentSinkA is still kParentSinkB's parent; the observers heard before the link went.
  EXPECT_THAT(manager_.GetChildrenByParent(kParentSinkA), ElementsAre(kParentSinkB));
  EXPECT_THAT(observer_.events_, ElementsAre("unregistered " + kRoots[0].ToString() + " " +
                                             kParentSinkA.ToString() + " children 1"));

  // The source comes back to kParentSinkA, while kParentSinkB keeps sources_[1]: a source already
  // held is not displaced by one that arrives later.
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  EXPECT_EQ(SourceOf(kParentSinkA), &sources_[0]);
  EXPECT_EQ(SourceOf(kParentSinkB), &sources_[1]);
}

TEST_F(FrameSinkManagerHierarchyTest, UnregisteringAnUnknownLinkOnlyTellsTheObservers) {
  MakeSupport(kParentSinkA);
  manager_.RegisterBeginFrameSource(&sources_[0], kParentSinkA);
  // kParentSinkB has no node, so the call ends at the lookup. In the next call kParentSinkA has a
  // node because of its source, and the path runs on with a child that was never linked; the
  // source of kParentSinkA must survive that.
  manager_.UnregisterFrameSinkHierarchy(kParentSinkB, kParentSinkA);
  manager_.UnregisterFrameSinkHierarchy(kParentSinkA, kParentSinkB);
  EXPECT_EQ(SourceOf(kParentSinkA), &sources_[0]);
  // Both calls are announced, because the observers are told before the link is looked up.
  EXPECT_EQ(observer_.events_.size(), 2u);

  // An emptied node without a source goes; unlinking again finds nothing.
  manager_.RegisterFrameSinkHierarchy(kParentSinkB, kC);
  manager_.UnregisterFrameSinkHierarchy(kParentSinkB, kC);
  manager_.UnregisterFrameSinkHierarchy(kParentSinkB, kC);
  EXPECT_THAT(manager_.GetChildrenByParent(kParentSinkB), IsEmpty());
}

TEST_F(FrameSinkManagerHierarchyTest, ThrottledSubtreeWithOneCapturedSink) {
  for (const FrameSinkId& id : {kRoots[0], kParentSinkA, kParentSinkB, kC}) MakeSupport(id);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  manager_.RegisterFrameSinkHierarchy(kParentSinkA, kParentSinkB);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kC);
  manager_.Throttle({kRoots[0]}, kHierarchyInterval);
  for (const FrameSinkId& id : {kRoots[0], kParentSinkA, kParentSinkB, kC})
    EXPECT_EQ(IntervalOf(id), kHierarchyInterval);

  // A capturing client of kParentSinkA's sink tells the manager; a repeated start changes nothing.
  RecordingCaptureClient capturer;
  capturer.set_capture_started(true);
  manager_.GetFrameSinkForId(kParentSinkA)->AttachCaptureClient(&capturer);
  manager_.OnCaptureStarted(kParentSinkA);
  EXPECT_EQ(IntervalOf(kRoots[0]), kHierarchyInterval);
  // Capture frees the captured sink and what lies below it, but neither its parent nor its sibling
  // kC.
  EXPECT_TRUE(IntervalOf(kParentSinkA).is_zero());
  EXPECT_TRUE(IntervalOf(kParentSinkB).is_zero());
  EXPECT_EQ(IntervalOf(kC), kHierarchyInterval);
  // Capture wins over a throttled root inside the captured subtree.
  manager_.Throttle({kRoots[0], kParentSinkB}, kHierarchyInterval);
  EXPECT_TRUE(IntervalOf(kParentSinkB).is_zero());

  // With the capture over, the list of the second Throttle call counts again, and kRoots[0] covers
  // all four sinks.
  manager_.GetFrameSinkForId(kParentSinkA)->DetachCaptureClient(&capturer);
  for (const FrameSinkId& id : {kRoots[0], kParentSinkA, kParentSinkB, kC})
    EXPECT_EQ(IntervalOf(id), kHierarchyInterval);
}

TEST_F(FrameSinkManagerHierarchyTest, ThrottlingFollowsTheListAndTheHierarchy) {
  MakeSupport(kRoots[0]);
  MakeSupport(kParentSinkA);
  manager_.RegisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  struct Case {
    std::vector<FrameSinkId> roots;
    base::TimeDelta interval;
    base::TimeDelta expected;
  };
  // In order: no roots, a zero interval, a listed root without a support beside a real one, and a
  // negative interval, which is passed on as -100 ms and not clamped to zero. One manager serves
  // them all, so each case also runs on what the last one left.
  for (const Case& c : {Case{{}, kHierarchyInterval, base::TimeDelta()},
                        Case{{kRoots[0]}, base::TimeDelta(), base::TimeDelta()},
                        Case{{kParentSinkB, kRoots[0]}, kHierarchyInterval, kHierarchyInterval},
                        Case{{kRoots[0]}, -kHierarchyInterval, -kHierarchyInterval}}) {
    manager_.Throttle(c.roots, c.interval);
    EXPECT_EQ(IntervalOf(kRoots[0]), c.expected) << c.roots.size() << " " << c.interval;
    EXPECT_EQ(IntervalOf(kParentSinkA), c.expected) << c.roots.size() << " " << c.interval;
  }

  // A sink that comes below a throttled root waits for the next full update.
  manager_.Throttle({kRoots[0]}, kHierarchyInterval);
  // Linking updates throttling, but kParentSinkB has no support to receive the interval yet, and
  // making the support does not start another update.
  manager_.RegisterFrameSinkHierarchy(kParentSinkA, kParentSinkB);
  MakeSupport(kParentSinkB);
  EXPECT_TRUE(IntervalOf(kParentSinkB).is_zero());
  // kC was never linked. The call still gets as far as UpdateThrottling because kRoots[0] has a
  // node, and that update reaches the new support; with an unknown parent it would return earlier.
  manager_.UnregisterFrameSinkHierarchy(kRoots[0], kC);
  EXPECT_EQ(IntervalOf(kParentSinkB), kHierarchyInterval);
  // Unlinked from the throttled root, the subtree runs free.
  manager_.UnregisterFrameSinkHierarchy(kRoots[0], kParentSinkA);
  EXPECT_TRUE(IntervalOf(kParentSinkA).is_zero());
  EXPECT_TRUE(IntervalOf(kParentSinkB).is_zero());
}

TEST_F(FrameSinkManagerHierarchyTest, CyclesAndSelfLinksAreRefusedAlike) {
  struct Case {
    const char* what;
    std::vector<std::pair<FrameSinkId, FrameSinkId>> links;
    FrameSinkId parent;
    FrameSinkId child;
  };
  const Case cases[] = {
      {"self link", {}, kParentSinkA, kParentSinkA},
      {"self link of a parent", {{kParentSinkA, kParentSinkB}}, kParentSinkA, kParentSinkA},
      {"two-sink cycle", {{kParentSinkA, kParentSinkB}}, kParentSinkB, kParentSinkA},
      {"three-sink cycle", {{kParentSinkA, kParentSinkB}, {kParentSinkB, kC}}, kC, kParentSinkA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A manager of its own for each case: a refusal closes the connection, and the links of one
    // case must not shape the next.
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
    // The source and the throttling start at the refused child and have to run down to the parent.
    // In the three-sink case they go from kParentSinkA over kParentSinkB to kC; in a self link
    // both ends are the same sink.
    manager.RegisterBeginFrameSource(&sources_[0], c.child);
    manager.Throttle({c.child}, kHierarchyInterval);
    EXPECT_EQ(support.begin_frame_source(), &sources_[0]);
    EXPECT_EQ(support.begin_frame_interval(), kHierarchyInterval);
    manager.UnregisterBeginFrameSource(&sources_[0]);
    // The observer is destroyed before the manager at the end of the pass, so it leaves the list
    // first.
    manager.RemoveObserver(&observer);
  }
}

TEST_F(FrameSinkManagerHierarchyTest, PreferredFrameIntervalOfASinkAndOfNone) {
  wire::CompositorFrameSinkType type = wire::CompositorFrameSinkType::kLayerTree;
  EXPECT_TRUE(manager_.GetPreferredFrameIntervalForFrameSinkId(kParentSinkA, &type).is_zero());
  EXPECT_EQ(type, wire::CompositorFrameSinkType::kUnspecified);
  EXPECT_TRUE(manager_.GetPreferredFrameIntervalForFrameSinkId(kParentSinkA, nullptr).is_zero());

  MakeSupport(kParentSinkA)
      ->InitializeCompositorFrameSinkType(wire::CompositorFrameSinkType::kVideo);
  // The interval is zero here too, so only the type tells a sink without a preferred interval from
  // a missing one.
  EXPECT_TRUE(manager_.GetPreferredFrameIntervalForFrameSinkId(kParentSinkA, &type).is_zero());
  EXPECT_EQ(type, wire::CompositorFrameSinkType::kVideo);
}

}  // namespace
}  // namespace loom
