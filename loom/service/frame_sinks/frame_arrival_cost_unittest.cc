#include "loom/service/frame_sinks/frame_arrival_cost.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {
namespace {

constexpr int64_t kBudget = FrameArrivalDebt::kBudgetPerDisplayFrame;

struct FrameShape {
  int passes = 1;
  int quads_per_pass = 1;
  // A shared quad state for each this many quads.
  int quads_per_state = 1;
  int resources = 0;
};

CompositorFrame MakeFrame(const FrameShape& shape) {
  std::vector<TransferableResource> resources(static_cast<size_t>(shape.resources));
  for (size_t i = 0; i < resources.size(); ++i)
    resources[i].id = ResourceId::FromUnsafeValue(static_cast<uint32_t>(i + 1));
  CompositorFrame frame = CompositorFrameBuilder(gfx::Size(1920, 1080))
                              .SetResources(std::move(resources))
                              .Build();
  const gfx::Rect rect(256, 256);
  for (int p = 0; p < shape.passes; ++p) {
    CompositorRenderPass* pass = frame.render_pass_list.back().get();
    if (p > 0) {
      // Reserved small: forty thousand passes at the default reservation fill gigabytes.
      auto added = CompositorRenderPass::Create(1, 1);
      pass = added.get();
      frame.render_pass_list.insert(frame.render_pass_list.end() - 1, std::move(added));
      pass->SetNew(CompositorRenderPassId::FromUnsafeValue(static_cast<uint64_t>(p + 1)), rect,
                   rect, gfx::Transform());
    }
    SharedQuadState* state = nullptr;
    for (int q = 0; q < shape.quads_per_pass; ++q) {
      if (q % shape.quads_per_state == 0) {
        state = pass->CreateAndAppendSharedQuadState();
        state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, true,
                      1.0f, SkBlendMode::kSrcOver, 0);
      }
      pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect,
                                                                  SK_ColorRED, false);
    }
  }
  return frame;
}

struct CostCase {
  const char* what;
  FrameShape shape;
  int64_t at_least;
  int64_t at_most;
};

// Bounds from the compositor thread's time in release, measured with frames re-sent every
// display frame; a page must stay far enough within the budget that it is never held back and
// most of the budget is left for drawing it.
const CostCase kCostCases[] = {
    {"a video frame: one quad of one resource", {.resources = 1}, 1, 10'000},
    {"a page: 30 passes, 3,000 quads in tens of states, 100 resources",
     {.passes = 30, .quads_per_pass = 100, .quads_per_state = 10, .resources = 100},
     300'000, kBudget / 10},
    {"a busy page: 60 passes, 6,000 quads each with its own state",
     {.passes = 60, .quads_per_pass = 100, .resources = 200}, 600'000, kBudget / 4},
    // 8.5 ms of the compositor thread: read, resolved for aggregation and freed.
    {"100,000 quads in one state", {.quads_per_pass = 100'000, .quads_per_state = 100'000},
     8'500'000, 2 * kBudget},
    // About 100 ms, as the allocator maps its storage anew for each frame.
    {"350,000 quads in one state", {.quads_per_pass = 350'000, .quads_per_state = 350'000},
     100'000'000, 6 * kBudget},
    {"10,000 passes of one quad", {.passes = 10'000}, 10'000'000, 2 * kBudget},
    {"40,000 passes of one quad", {.passes = 40'000}, 2 * kBudget, 5 * kBudget},
};

TEST(FrameArrivalCostTest, CostsWhatReceivingTheFrameCostsTheCompositorThread) {
  for (const CostCase& c : kCostCases) {
    SCOPED_TRACE(c.what);
    const int64_t cost = FrameArrivalCost(MakeFrame(c.shape));
    EXPECT_GE(cost, c.at_least);
    EXPECT_LE(cost, c.at_most);
  }
}

TEST(FrameArrivalCostTest, EachPartOfTheFrameAddsToItsCost) {
  const int64_t base = FrameArrivalCost(MakeFrame({.passes = 2, .quads_per_pass = 2}));
  const FrameShape larger[] = {{.passes = 3, .quads_per_pass = 2},
                               {.passes = 2, .quads_per_pass = 3},
                               {.passes = 2, .quads_per_pass = 2, .resources = 1}};
  for (const FrameShape& shape : larger) EXPECT_GT(FrameArrivalCost(MakeFrame(shape)), base);
  CompositorFrame filtered = MakeFrame({.passes = 2, .quads_per_pass = 2});
  filtered.render_pass_list.front()->filters.Append(cc::FilterOperation::CreateBlurFilter(5.f));
  EXPECT_GT(FrameArrivalCost(filtered), base);
}

struct DebtCase {
  const char* what;
  // Frames received before the next display frame, in hundredths of the budget.
  std::vector<int64_t> charges_in_hundredths;
  // Display frames that pass before nothing is owed.
  int display_frames_to_pay;
  // Whether the frames used up the display frame's budget.
  bool budget_spent;
};

const DebtCase kDebtCases[] = {
    {"nothing received", {}, 0, false},
    {"a frame within the budget", {50}, 1, false},
    {"a frame of exactly the budget", {100}, 1, true},
    {"a frame of one and a half budgets", {150}, 2, true},
    {"a frame of two and a half budgets", {250}, 3, true},
    {"two frames that together exceed the budget", {80, 80}, 2, true},
};

TEST(FrameArrivalDebtTest, EachDisplayFramePaysOneBudget) {
  for (const DebtCase& c : kDebtCases) {
    SCOPED_TRACE(c.what);
    FrameArrivalDebt debt(kBudget);
    for (const int64_t hundredths : c.charges_in_hundredths) debt.Charge(kBudget / 100 * hundredths);
    EXPECT_EQ(debt.budget_spent(), c.budget_spent);
    int display_frames = 0;
    while (debt.owes() && display_frames < 10) {
      debt.PayForDisplayFrame();
      ++display_frames;
    }
    EXPECT_EQ(display_frames, c.display_frames_to_pay);
    // Paying on does not build up credit for later frames.
    debt.PayForDisplayFrame();
    debt.Charge(kBudget / 100);
    EXPECT_EQ(debt.owed(), kBudget / 100);
  }
}

// What a client owes is paid off once a display frame, however many begin-frame sources its
// sinks hear that frame from: frames of one source pay a budget each, frames of several
// together pay a budget an interval, and a frame heard again pays nothing.
TEST(FrameArrivalDebtTest, EachDisplayIntervalPaysOneBudgetWhateverTheSources) {
  const base::TimeDelta interval = base::Milliseconds(16);
  const base::TimeTicks start = base::TimeTicks() + base::Seconds(1);
  struct Frame {
    uint64_t source;
    uint64_t sequence;
    base::TimeDelta at;
  };
  const auto frames_of = [&](std::vector<uint64_t> sources, base::TimeDelta offset) {
    std::vector<Frame> frames;
    for (uint64_t n = 1; n <= 10; ++n) {
      for (size_t i = 0; i < sources.size(); ++i)
        frames.push_back({sources[i], n, interval * static_cast<int>(n) + offset * static_cast<int>(i)});
    }
    return frames;
  };
  const struct {
    const char* what;
    std::vector<Frame> frames;
    int64_t paid_in_quarter_budgets;
  } kCases[] = {
      {"one source", frames_of({1}, base::TimeDelta()), 40},
      // Ten intervals and the quarter after the last.
      {"two sources a quarter interval apart", frames_of({1, 2}, interval / 4), 41},
      {"three sources at the same times", frames_of({1, 2, 3}, base::TimeDelta()), 40},
      {"one frame heard from two sinks", {{1, 1, interval}, {1, 1, interval}}, 4},
      {"an older frame after a newer one", {{1, 2, interval}, {1, 1, interval}}, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FrameArrivalDebt debt(kBudget);
    debt.Charge(100 * kBudget);
    for (const Frame& frame : c.frames) {
      debt.PayOnceForDisplayFrame(BeginFrameArgs::Create(frame.source, frame.sequence,
                                                         start + frame.at, start + frame.at + interval,
                                                         interval, BeginFrameArgs::NORMAL));
    }
    // Within a unit a payment of the parts of an interval.
    EXPECT_NEAR(static_cast<double>(100 * kBudget - debt.owed()),
                static_cast<double>(c.paid_in_quarter_budgets * kBudget / 4), 10.0);
  }
}

}  // namespace
}  // namespace loom
