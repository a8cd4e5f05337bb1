/*
 * Drives a SurfaceAnimationManager with directives, answered copies and begin frames, and checks
 * its state, the sequence ids it acknowledges and the resources it lends. A frame goes active on
 * the surface before its directives are processed, because a save copies from the active frame.
 * Copy answers reach a manager through that same surface, and each begin frame hands over the time
 * before the animation advances. Some tests use the fixture's manager, while others build local
 * ones that share its surface and bitmap manager.
 */
#include "loom/service/transitions/surface_animation_manager.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/transitions/surface_animation_manager_test_base.h"
#include "platform/base/test/scoped_log_capture.h"

namespace loom::test {
namespace {

using Type = Directive::Type;

constexpr base::TimeDelta k300Ms = base::Milliseconds(300);
const gfx::Rect kManagerElementRect(0, 0, 20, 10);

class SurfaceAnimationManagerTest : public SurfaceAnimationManagerTestBase {};

// One event of a directive table: a frame with one directive, the copies of the pending save
// answered, or a begin frame.
struct Step {
  // The kind decides which fields are read: only a directive step uses the type, sequence id,
  // renderer flag and duration, while the expected state and acknowledgements are compared after
  // each step.
  enum Kind { kDirective, kAnswerCopies, kBeginFrame } kind;
  Type type = Type::kSave;
  uint32_t sequence_id = 0;
  bool renderer_driven = false;
  // Root and element duration of a save.
  base::TimeDelta duration = k300Ms;
  // Expected afterwards.
  State state = State::kIdle;
  std::vector<uint32_t> acks;
};

// The one duration serves both the root config and the single element, so passing zero leaves the
// manager with nothing to animate.
Step Do(Type type, uint32_t id, State state, std::vector<uint32_t> acks,
        bool renderer_driven = false, base::TimeDelta duration = k300Ms) {
  return {Step::kDirective, type, id, renderer_driven, duration, state, std::move(acks)};
}
// The type, id and duration given here are fillers that the kAnswerCopies branch never reads.
Step Answer(State state, std::vector<uint32_t> acks) {
  return {Step::kAnswerCopies, Type::kSave, 0, false, {}, state, std::move(acks)};
}
// Stands for a begin frame 150 ms after the last one, so two of them cover the default 300 ms: the
// first is still animating, the second reaches the last frame, and a third returns to idle.
Step Frame(State state, std::vector<uint32_t> acks) {
  return {Step::kBeginFrame, Type::kSave, 0, false, {}, state, std::move(acks)};
}

TEST_F(SurfaceAnimationManagerTest, DirectiveStates) {
  using S = State;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The acknowledgements are those so far, in order.
  const Case cases[] = {
      {"save, animate, end",
       {Do(Type::kSave, 1, S::kIdle, {}), Answer(S::kIdle, {1}),
        Do(Type::kAnimate, 2, S::kAnimating, {1}), Frame(S::kAnimating, {1}),
        Frame(S::kLastFrame, {1, 2}), Frame(S::kIdle, {1, 2}), Frame(S::kIdle, {1, 2})}},
      {"animate without save", {Do(Type::kAnimate, 1, S::kIdle, {1})}},
      {"animate while the save copies",
       {Do(Type::kSave, 1, S::kIdle, {}), Do(Type::kAnimate, 2, S::kIdle, {1, 2})}},
      {"nothing to animate: last frame in the same call",
       {Do(Type::kSave, 1, S::kIdle, {}, false, base::TimeDelta()), Answer(S::kIdle, {1}),
        Do(Type::kAnimate, 2, S::kLastFrame, {1, 2}), Frame(S::kIdle, {1, 2})}},
      {"renderer driven",
       {Do(Type::kSave, 1, S::kIdle, {}, true), Answer(S::kIdle, {1}),
        Do(Type::kAnimateRenderer, 2, S::kRendererDriven, {1}),
        Do(Type::kAnimate, 3, S::kRendererDriven, {1, 3}),
        Do(Type::kAnimateRenderer, 4, S::kRendererDriven, {1, 3, 4}),
        Do(Type::kRelease, 5, S::kIdle, {1, 3, 4}), Do(Type::kRelease, 6, S::kIdle, {1, 3, 4, 6})}},
      {"renderer driven without a picture",
       {Do(Type::kAnimateRenderer, 1, S::kRendererDriven, {1}),
        Do(Type::kAnimate, 2, S::kRendererDriven, {1, 2}),
        Do(Type::kRelease, 3, S::kIdle, {1, 2})}},
      {"save while renderer driven",
       {Do(Type::kSave, 1, S::kIdle, {}, true), Answer(S::kIdle, {1}),
        Do(Type::kAnimateRenderer, 2, S::kRendererDriven, {1}), Do(Type::kSave, 3, S::kIdle, {1}),
        Answer(S::kIdle, {1, 3}), Do(Type::kAnimate, 4, S::kAnimating, {1, 3})}},
      {"directives while animating",
       {Do(Type::kSave, 1, S::kIdle, {}), Answer(S::kIdle, {1}),
        Do(Type::kAnimate, 2, S::kAnimating, {1}), Do(Type::kSave, 3, S::kAnimating, {1, 3}),
        Do(Type::kAnimateRenderer, 4, S::kAnimating, {1, 3, 4}),
        Do(Type::kRelease, 5, S::kAnimating, {1, 3, 4, 5}),
        Do(Type::kAnimate, 6, S::kAnimating, {1, 3, 4, 5, 6})}},
      {"old sequence ids are skipped",
       {Do(Type::kRelease, 5, S::kIdle, {5}), Do(Type::kRelease, 4, S::kIdle, {5}),
        Do(Type::kRelease, 5, S::kIdle, {5})}},
      {"sequence id 0 is never taken up", {Do(Type::kRelease, 0, S::kIdle, {})}},
      {"unknown directive type", {Do(static_cast<Type>(9), 1, S::kIdle, {1})}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    // Each case gets its own manager, so its sequence ids can start at 1 again although the
    // surface is shared.
    SurfaceAnimationManager animations(&bitmaps_);
    std::vector<uint32_t> acks;
    RecordAcknowledgements(animations, &acks);
    // A local copy of the clock, so that advancing it in one case does not move the start time of
    // the next.
    base::TimeTicks now = frame_time_;
    animations.UpdateFrameTime(now);
    for (size_t i = 0; i < test_case.steps.size(); ++i) {
      const Step& step = test_case.steps[i];
      SCOPED_TRACE(i);
      switch (step.kind) {
        case Step::kDirective: {
          // Each directive step queues a new frame with pass 1, the pass its one element names, so
          // a save finds something to copy.
          CompositorFrame frame = SceneFrame({kManagerElementRect});
          const std::vector<Directive> directives = {
              Directive(step.sequence_id, step.type, step.renderer_driven, Effect::kFade,
                        Config(step.duration, {}), {Element(1, 1, step.duration)})};
          frame.metadata.transition_directives = directives;
          ASSERT_EQ(Queue(surface_, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
          // The frame has to be active by now, since a save places its copy requests on the passes
          // of the surface's active frame.
          animations.ProcessTransitionDirectives(directives, surface_);
          if (animations.NeedsBeginFrame()) animations.InterpolateFrame(surface_);
          break;
        }
        case Step::kAnswerCopies:
          AnswerCopies();
          break;
        case Step::kBeginFrame:
          now += base::Milliseconds(150);
          animations.UpdateFrameTime(now);
          if (animations.NeedsBeginFrame()) animations.NotifyFrameAdvanced();
          // Asked a second time because the advance just above may have ended the transition,
          // which leaves no frame to interpolate.
          if (animations.NeedsBeginFrame()) animations.InterpolateFrame(surface_);
          break;
      }
      EXPECT_EQ(animations.state_for_testing(), step.state);
      EXPECT_EQ(acks, step.acks);
    }
  }
}

TEST_F(SurfaceAnimationManagerTest, SameDirectivesTwiceAreTakenUpOnce) {
  const std::vector<Directive> directives = {Directive(1, Type::kRelease),
                                             Directive(2, Type::kAnimate)};
  Activate(SceneFrame({}), directives);
  // The second round repeats ids 1 and 2, which are not above the last id taken up, so nothing is
  // added to the acknowledgements.
  Activate(SceneFrame({}), directives);
  EXPECT_THAT(acks_, testing::ElementsAre(1u, 2u));
}

TEST_F(SurfaceAnimationManagerTest, MissingPictureForTheClientIsLogged) {
  base::test::ScopedLogCapture logs;
  // No save came first, so there is no picture to hand to the client; the log capture has to exist
  // before this call to see the message.
  Activate(SceneFrame({}), {Directive(1, Type::kAnimateRenderer)});
  EXPECT_TRUE(logs.Contains("Failure in caching shared element snapshots"));
}

TEST_F(SurfaceAnimationManagerTest, ReferencesAreIgnoredWhileNothingIsLent) {
  TransferableResource resource;
  resource.id = kReservedResourceIdRangeStart;
  // Both calls name an id in the reserved range before any transition has lent it, so neither may
  // leave an entry behind that would shift or outlive the real one.
  animations_.RefResources({resource});
  animations_.UnrefResources(Returned(resource.id));
  // Nothing was entered for the id: a transition's first picture takes it, and goes with it.
  StartTransition({}, Effect::kFade, Config(k300Ms, {}), {});
  // Taken by value, because the frame it comes from is replaced while the transition runs on
  // below.
  const TransferableResource root = ShownFrame().resource_list.back();
  EXPECT_EQ(root.id, kReservedResourceIdRangeStart);
  // 40 frames of 16 ms make 640 ms, well past the 300 ms transition; the limit only keeps a
  // transition that never ends from hanging the test.
  for (int frame = 0; frame < 40 && animations_.NeedsBeginFrame(); ++frame) BeginFrame();
  // An empty GUID shows that the bitmap is no longer registered, so the stray references did not
  // keep the picture alive.
  EXPECT_TRUE(bitmaps_.GetSharedBitmapTracingGUIDFromId(root.mailbox_holder.mailbox).is_empty());
}

TEST_F(SurfaceAnimationManagerTest, PendingSaveIsAcknowledgedWhenTheManagerGoes) {
  {
    SurfaceAnimationManager animations(&bitmaps_);
    // The callback fires while the manager is being destroyed, so it must write to a list that
    // outlives the inner scope.
    RecordAcknowledgements(animations, &acks_);
    CompositorFrame frame = SceneFrame({kManagerElementRect});
    ASSERT_EQ(Queue(surface_, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
    // The copies are deliberately left unanswered, so the acknowledgement can only come from the
    // destruction at the end of the scope.
    animations.ProcessTransitionDirectives({Directive(4, Type::kSave)}, surface_);
  }
  EXPECT_THAT(acks_, testing::ElementsAre(4u));
  EXPECT_FALSE(surface_->HasInterpolatedFrame());
}

// Any sequence of directives from a client, with any counts and ids, is acknowledged at most
// once per sequence id or refused, and costs no crash.
TEST_F(SurfaceAnimationManagerTest, HostileDirectiveSequences) {
  // The seed is fixed and carries on from run to run, so runs differ from each other but a failing
  // run index comes back in the same build.
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  // A linear congruential generator returning a value from 0 to bound - 1. The shift drops the low
  // bits, which repeat with short periods when the modulus is a power of two. The bound must not
  // be 0.
  auto next = [&seed](uint32_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((seed >> 33) % bound);
  };
  // Passes 1 to 3 exist only if the chosen scene has that many elements, and 99 is in no scene, so
  // elements often name a pass that cannot be copied.
  const uint64_t kPassIds[] = {0, 1, 2, 3, kRootId, 99};
  const base::TimeDelta kDurations[] = {base::TimeDelta(), base::Milliseconds(16), k300Ms,
                                        base::Seconds(5)};
  // The large values sit next to the signed and unsigned limits, where comparing or incrementing
  // ids is most likely to go wrong.
  const uint32_t kSequenceIds[] = {0, 1, 2, 3, 7, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
  const std::vector<gfx::Rect> kScenes[] = {
      {},
      {kManagerElementRect},
      {kManagerElementRect, gfx::Rect()},
      {kManagerElementRect, kManagerElementRect, kManagerElementRect}};

  for (int run = 0; run < 150; ++run) {
    SCOPED_TRACE(run);
    SurfaceAnimationManager animations(&bitmaps_);
    std::vector<uint32_t> acks;
    RecordAcknowledgements(animations, &acks);
    base::TimeTicks now = frame_time_;
    animations.UpdateFrameTime(now);
    std::set<uint32_t> sent;

    const uint32_t frames = 1 + next(10);
    for (uint32_t f = 0; f < frames; ++f) {
      std::vector<Directive> directives;
      const uint32_t count = next(4);
      for (uint32_t d = 0; d < count; ++d) {
        Elements elements;
        const uint32_t element_count = next(5);
        for (uint32_t e = 0; e < element_count; ++e) {
          elements.push_back(Element(kPassIds[next(6)], next(4), kDurations[next(4)]));
        }
        // The sum may wrap, which is well defined for unsigned values: 0xFFFFFFFF plus 3 in the
        // second frame gives 2. Ids therefore repeat and go backwards as well as up.
        const uint32_t id = kSequenceIds[next(8)] + (next(2) ? f * 3 : 0);
        sent.insert(id);
        directives.emplace_back(id, static_cast<Type>(next(5)), next(2) == 0,
                                static_cast<Effect>(next(13)), Config(kDurations[next(4)], {}),
                                std::move(elements));
      }
      CompositorFrame frame = SceneFrame(kScenes[next(4)]);
      frame.metadata.transition_directives = directives;
      // Set at random, whether or not the manager has anything to put in place of shared element
      // resources.
      frame.metadata.has_shared_element_resources = next(2) == 0;
      ASSERT_EQ(Queue(surface_, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
      if (!directives.empty()) animations.ProcessTransitionDirectives(directives, surface_);
      animations.ReplaceSharedElementResources(surface_);
      if (animations.NeedsBeginFrame()) animations.InterpolateFrame(surface_);
      // Skipping the answers about half the time lets a later frame and its directives meet a save
      // that is still copying.
      if (next(2)) AnswerCopies();
      for (uint32_t b = next(3); b > 0; --b) {
        now += base::Milliseconds(100);
        animations.UpdateFrameTime(now);
        // Time is passed on even when nothing animates, as the frame sink does; only the advance
        // is skipped.
        if (!animations.NeedsBeginFrame()) continue;
        animations.NotifyFrameAdvanced();
        if (animations.NeedsBeginFrame()) animations.InterpolateFrame(surface_);
      }
    }
    // Run out whatever is left.
    for (int b = 0; b < 200 && animations.NeedsBeginFrame(); ++b) {
      // At most 200 steps of 100 ms, or 20 s, against a longest duration of 5 s. A manager still
      // asking for frames after that fails the check below instead of looping forever.
      now += base::Milliseconds(100);
      animations.UpdateFrameTime(now);
      animations.NotifyFrameAdvanced();
      if (animations.NeedsBeginFrame()) animations.InterpolateFrame(surface_);
    }
    EXPECT_FALSE(animations.NeedsBeginFrame());
    // Runs delayed tasks due within the next six seconds, so that their effects are included
    // before the acknowledgements are compared.
    task_environment_.FastForwardBy(base::Seconds(6));

    const std::set<uint32_t> unique_acks(acks.begin(), acks.end());
    // A repeated id would make the set smaller than the list: {1, 1} gives 1 against 2.
    EXPECT_EQ(unique_acks.size(), acks.size());
    // The reverse is not demanded, since a directive with an old or zero id is refused without an
    // acknowledgement.
    for (uint32_t id : acks) EXPECT_TRUE(sent.contains(id));
  }
}

}  // namespace
}  // namespace loom::test
