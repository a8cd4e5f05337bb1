#include "loom/service/display/renderer/client_draw_times.h"

#include <optional>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/gfx/geometry/transform.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

namespace loom {
namespace {

using ::testing::UnorderedElementsAre;

// Every reading a nanosecond later than the one before: each owner drawn is charged some time.
int64_t StepClock() {
  static int64_t now = 0;
  return ++now;
}

int64_t manual_now = 0;
int64_t ManualClock() { return manual_now; }

MATCHER_P2(Took, client, nanoseconds, "") {
  return arg.client == client && arg.nanoseconds == nanoseconds;
}

// Time goes to the owner drawing from one switch to the next; drawing done later, elsewhere or
// at the swap, is told with the next frame and shared in proportion to what each owner's issuing
// took in the frame it was done for.
TEST(ClientDrawTimesTest, TimeGoesToTheOwnerDrawingAndDeferredDrawingIsShared) {
  ClientDrawTimes times(&ManualClock);
  times.BeginFrame();
  times.Switch(std::nullopt);
  manual_now += 100;
  times.Switch(5);
  manual_now += 300;
  // Switching to the owner drawing changes nothing.
  times.Switch(5);
  manual_now += 100;
  times.Switch(std::nullopt);
  manual_now += 100;
  times.Stop();
  // Nothing drawn: nobody's.
  manual_now += 1000;
  times.Switch(5);
  manual_now += 100;
  times.Stop();
  // No frame was drawn before: nobody's.
  times.AddDeferred(700);
  EXPECT_THAT(times.times(), UnorderedElementsAre(Took(std::nullopt, 200), Took(5, 500)));

  // The next frame draws only client 7, while client 5 is held: the drawing done late for the
  // frame before goes to that frame's owners, client 5 among them.
  times.BeginFrame();
  EXPECT_TRUE(times.times().empty());
  times.Switch(7);
  manual_now += 50;
  times.Stop();
  times.AddDeferred(1400);
  EXPECT_THAT(times.times(),
              UnorderedElementsAre(Took(7, 50), Took(std::nullopt, 400), Took(5, 1000)));

  // And the frame after, the late drawing of client 7's frame is client 7's alone.
  times.BeginFrame();
  times.Switch(5);
  manual_now += 10;
  times.Stop();
  times.AddDeferred(300);
  EXPECT_THAT(times.times(), UnorderedElementsAre(Took(5, 10), Took(7, 300)));
}

// A pass tells what each owner drew of it so far; what the output charged to owners itself is
// added to what they drew.
TEST(ClientDrawTimesTest, APassTellsWhatEachOwnerDrewOfItAndOwnedDrawingIsAdded) {
  ClientDrawTimes times(&ManualClock);
  times.BeginFrame();
  times.BeginPass();
  times.Switch(5);
  manual_now += 100;
  times.Switch(std::nullopt);
  manual_now += 30;
  EXPECT_THAT(times.PassTimes(), UnorderedElementsAre(Took(5, 100), Took(std::nullopt, 30)));
  // Drawing on after the question counts for the frame.
  manual_now += 20;
  times.Stop();
  // The next pass starts from nothing.
  times.BeginPass();
  times.Switch(7);
  manual_now += 40;
  EXPECT_THAT(times.PassTimes(), UnorderedElementsAre(Took(7, 40)));
  times.Stop();
  times.AddDeferred(0);
  const std::vector<ClientDrawTime> owned = {{.client = 5, .nanoseconds = 1000},
                                             {.client = 9, .nanoseconds = 400}};
  times.AddOwned(owned);
  EXPECT_THAT(times.times(), UnorderedElementsAre(Took(5, 1100), Took(std::nullopt, 50),
                                                  Took(7, 40), Took(9, 400)));
}

MATCHER_P2(DrewPriced, client, priced, "") {
  return arg.client == client && arg.priced == priced && arg.nanoseconds > 0;
}

// Drawing is charged to the client whose content the quads are, through merged runs, sorting
// contexts gathered from a client's quads and passes of a client's own; what each drew is priced
// for that client alone, the filtering of a backdrop included.
TEST(ClientDrawTimesTest, TheRendererChargesEachClientItsOwnQuads) {
  base::test::TaskEnvironment task_environment;
  SoftwareRendererRig rig;
  rig.renderer().SetDrawClock(&StepClock);
  // Each quad is priced its draw alone, so that a client's price counts its quads.
  constexpr int64_t kQuad = 1000;
  constexpr int64_t kSortedQuad = 3000;
  constexpr int64_t kBackdrop = 20000;
  rig.renderer().SetCostWeights(
      {.quad = kQuad, .sorted_quad = kSortedQuad, .backdrop_draw = kBackdrop});
  const gfx::Rect viewport(100, 100);

  AggregatedRenderPassList passes;
  AggregatedRenderPass* own = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  own->client_id = 7;
  own->backdrop_filters.Append(cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.0f));
  AddSolidQuad(own, gfx::Rect(20, 20), {}, SK_ColorRED);
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, viewport, viewport);
  AddSolidQuad(root, gfx::Rect(10, 10), {}, SK_ColorGREEN);
  root->NoteQuadOwner(5);
  AddSolidQuad(root, gfx::Rect(10, 10, 10, 10), {}, SK_ColorGREEN);
  // Three crossing planes, split and ordered against each other.
  for (int plane = 0; plane < 3; ++plane) {
    TestQuadState sorted{.sorting_context_id = 1};
    sorted.transform.RotateAboutYAxis(30.0 * plane - 30.0);
    AddSolidQuad(root, gfx::Rect(20, 20, 40, 40), sorted, SK_ColorBLUE);
  }
  root->NoteQuadOwner(7);
  AddRenderPassQuad(root, gfx::Rect(20, 20), 1);
  root->NoteQuadOwner(std::nullopt);
  AddSolidQuad(root, viewport, {}, SK_ColorWHITE);

  rig.Draw(&passes, viewport.size());

  EXPECT_THAT(rig.renderer().client_draw_times(),
              UnorderedElementsAre(DrewPriced(std::nullopt, 2 * kQuad),
                                   DrewPriced(5, kQuad + 3 * kSortedQuad),
                                   DrewPriced(7, 2 * kQuad + kBackdrop)));
}

}  // namespace
}  // namespace loom
