// Each surface's frame costs the display at most its budget: what lies beyond is left out of
// that surface alone, at the same place every frame, and the aggregated frame stays whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "gtest/gtest.h"
#include "loom/service/display/client_frame_cost_weights.h"
#include "loom/service/display/surface_aggregator_test_base.h"
#include "platform/base/bind.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"

namespace loom::test {
namespace {

constexpr gfx::Size kBrowserSize(1920, 1080);
constexpr gfx::Size kPageSize(960, 1000);
constexpr SkColor kBrowserColor = SK_ColorBLUE;
constexpr SkColor kGoodColor = SK_ColorGREEN;
constexpr SkColor kHostileColor = SK_ColorRED;

size_t CountQuads(const AggregatedFrame& frame) {
  size_t count = 0;
  for (const auto& pass : frame.render_passes) count += pass->quad_list.size();
  return count;
}

int CountSolidQuads(const AggregatedFrame& frame, SkColor color) {
  int count = 0;
  for (const auto& pass : frame.render_passes) {
    for (const DrawQuad* quad : pass->quad_list) {
      if (quad->material == DrawQuad::Material::kSolidColor &&
          SolidColorDrawQuad::MaterialCast(quad)->color == color) {
        ++count;
      }
    }
  }
  return count;
}

// Every pass quad draws a pass listed before it, every pass but the root is drawn, no id twice.
void ExpectWhole(const AggregatedFrame& frame) {
  ASSERT_FALSE(frame.render_passes.empty());
  std::set<AggregatedRenderPassId> listed;
  std::set<AggregatedRenderPassId> drawn;
  for (const auto& pass : frame.render_passes) {
    for (const DrawQuad* quad : pass->quad_list) {
      if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
      const AggregatedRenderPassId id = AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id;
      EXPECT_TRUE(listed.contains(id)) << "pass " << id.GetUnsafeValue() << " drawn before it is made";
      drawn.insert(id);
    }
    EXPECT_TRUE(listed.insert(pass->id).second) << "pass " << pass->id.GetUnsafeValue() << " twice";
  }
  listed.erase(frame.render_passes.back()->id);
  EXPECT_EQ(listed, drawn);
}

// The browser's frame: a toolbar over two clients side by side, the good one on the left.
class SurfaceAggregatorBudgetTest : public SurfaceAggregatorTestBase {
 protected:
  SurfaceAggregatorBudgetTest()
      : browser_id_(MakeId(kRootSink)), good_id_(MakeId(kChildSink)), hostile_id_(MakeId(kOtherSink)) {
    browser_ = CreateSurface(root_client_, browser_id_, kBrowserSize);
    good_ = CreateSurface(child_client_, good_id_, kPageSize);
    hostile_ = CreateSurface(other_client_, hostile_id_, kPageSize);
  }

  CompositorFrame BrowserFrame(bool merge_clients) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kBrowserSize), gfx::Rect(kBrowserSize));
    AddState(root, gfx::Rect(kBrowserSize));
    AddSolidQuad(root, gfx::Rect(1920, 80), kBrowserColor);
    const SurfaceId clients[] = {good_id_, hostile_id_};
    for (int i = 0; i < 2; ++i) {
      AddState(root, gfx::Rect(kPageSize), gfx::Transform::MakeTranslation(960 * i, 80));
      AddSurfaceQuad(root, gfx::Rect(kPageSize), clients[i])->allow_merge = merge_clients;
    }
    AddState(root, gfx::Rect(kBrowserSize));
    AddSolidQuad(root, gfx::Rect(kBrowserSize), kBrowserColor);
    return frame;
  }

  // A page as sites make them: layers of tiles over a background, a few blurred cards and a
  // header with a backdrop blur across it.
  static CompositorFrame GoodFrame(int* solid_quads, const gfx::Size& size = kPageSize,
                                   int layers = 3, int cards = 4) {
    CompositorFrame frame = MakeFrame();
    *solid_quads = 0;
    for (int card = 0; card < cards; ++card) {
      CompositorRenderPass* pass = AddPass(frame, 10 + card, gfx::Rect(160, 160), gfx::Rect(160, 160));
      pass->filters.Append(cc::FilterOperation::CreateBlurFilter(10.f));
      AddState(pass, gfx::Rect(160, 160));
      for (int row = 0; row < 4; ++row) {
        AddSolidQuad(pass, gfx::Rect(0, row * 40, 160, 40), kGoodColor);
        ++*solid_quads;
      }
    }
    const gfx::Rect header_rect(size.width(), 100);
    CompositorRenderPass* header = AddPass(frame, 2, header_rect, header_rect);
    header->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(20.f));
    AddState(header, header_rect);
    AddSolidQuad(header, header_rect, kGoodColor);
    ++*solid_quads;

    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(size), gfx::Rect(size));
    AddState(root, header_rect);
    AddPassQuad(root, header_rect, 2);
    for (int card = 0; card < cards; ++card) {
      AddState(root, gfx::Rect(160, 160), gfx::Transform::MakeTranslation(card * 240, 150));
      AddPassQuad(root, gfx::Rect(160, 160), 10 + card);
    }
    for (int layer = 0; layer < layers; ++layer) {
      AddState(root, gfx::Rect(size));
      for (int y = 0; y < size.height(); y += 256) {
        for (int x = 0; x < size.width(); x += 256) {
          AddSolidQuad(root, gfx::Rect(x, y, 256, 256), kGoodColor);
          ++*solid_quads;
        }
      }
    }
    AddState(root, gfx::Rect(size));
    AddSolidQuad(root, gfx::Rect(size), kGoodColor);
    ++*solid_quads;
    return frame;
  }

  // `count` passes of 100 x 100, each one red quad, each shown by a quad of the root pass.
  static CompositorFrame ManyPassesFrame(int count) { return PassesFrame(count, 1, {}, {}); }

  // `count` passes of 100 x 100, each one red quad, each shown by `draws` quads of the root
  // pass, with these filters.
  static CompositorFrame PassesFrame(int count, int draws, const cc::FilterOperations& filters,
                                     const cc::FilterOperations& backdrop_filters) {
    CompositorFrame frame = MakeFrame();
    for (int i = 0; i < count; ++i) {
      CompositorRenderPass* pass = AddPass(frame, 2 + i, gfx::Rect(100, 100), gfx::Rect(100, 100));
      pass->filters = filters;
      pass->backdrop_filters = backdrop_filters;
      AddState(pass, gfx::Rect(100, 100));
      AddSolidQuad(pass, gfx::Rect(100, 100), kHostileColor);
    }
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
    for (int i = 0; i < count * draws; ++i) {
      AddState(root, gfx::Rect(100, 100), gfx::Transform::MakeTranslation(i % 9 * 100, i / 9 % 9 * 100));
      AddPassQuad(root, gfx::Rect(100, 100), 2 + i % count);
    }
    return frame;
  }

  // Each pass draws the one before it.
  static CompositorFrame ChainedPassesFrame(int count) {
    CompositorFrame frame = MakeFrame();
    for (int i = 0; i < count; ++i) {
      CompositorRenderPass* pass = AddPass(frame, 2 + i, gfx::Rect(100, 100), gfx::Rect(100, 100));
      AddState(pass, gfx::Rect(100, 100));
      if (i > 0) AddPassQuad(pass, gfx::Rect(100, 100), 1 + i);
      AddSolidQuad(pass, gfx::Rect(100, 100), kHostileColor);
    }
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
    AddState(root, gfx::Rect(100, 100));
    AddPassQuad(root, gfx::Rect(100, 100), 1 + count);
    return frame;
  }

  static CompositorFrame SolidQuadsFrame(int count, int sorting_context_id) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
    for (int i = 0; i < count; ++i) {
      gfx::Transform transform;
      transform.Translate3d(i % 90 * 10, i / 90 % 90 * 10, sorting_context_id ? i : 0);
      AddState(root, gfx::Rect(10, 10), transform)->sorting_context_id = sorting_context_id;
      AddSolidQuad(root, gfx::Rect(10, 10), kHostileColor);
    }
    return frame;
  }

  const SurfaceId browser_id_;
  const SurfaceId good_id_;
  SurfaceId hostile_id_;
  Surface* browser_ = nullptr;
  Surface* good_ = nullptr;
  Surface* hostile_ = nullptr;
};

cc::FilterOperations OneFilter(const cc::FilterOperation& operation) {
  cc::FilterOperations filters;
  filters.Append(operation);
  return filters;
}

TEST_F(SurfaceAggregatorBudgetTest, AHostileClientIsCutAtTheSamePlaceEveryFrameTheGoodOneNot) {
  const cc::FilterOperations blur = OneFilter(cc::FilterOperation::CreateBlurFilter(5.f));
  const cc::FilterOperations invert = OneFilter(cc::FilterOperation(cc::FilterOperation::INVERT, 1.f));
  struct HostileFrame {
    const char* what;
    std::function<CompositorFrame()> make;
  } const hostile_frames[] = {
      {"10,000 passes", [] { return ManyPassesFrame(10000); }},
      {"5,000 chained passes", [] { return ChainedPassesFrame(5000); }},
      {"2,000 quads showing one blurred pass", [&] { return PassesFrame(1, 2000, blur, {}); }},
      {"4,000 quads showing one pass with a backdrop filter",
       [&] { return PassesFrame(1, 4000, {}, invert); }},
      {"one backdrop blur of sigma 1e9",
       [] { return PassesFrame(1, 1, {}, OneFilter(cc::FilterOperation::CreateBlurFilter(1e9f))); }},
      {"100,000 quads", [] { return SolidQuadsFrame(100000, 0); }},
      {"15,000 quads in one sorting context", [] { return SolidQuadsFrame(15000, 1); }},
  };
  for (const HostileFrame& hostile : hostile_frames) {
    for (const bool merge_clients : {false, true}) {
      SCOPED_TRACE(hostile.what);
      SCOPED_TRACE(merge_clients ? "clients merged into the browser's pass" : "clients in passes");
      size_t first_frame_quads = 0;
      for (int frame_number = 0; frame_number < 3; ++frame_number) {
        int good_quads = 0;
        Submit(good_, GoodFrame(&good_quads));
        Submit(hostile_, hostile.make());
        Submit(browser_, BrowserFrame(merge_clients));

        const AggregatedFrame frame = Aggregate(browser_id_);

        ExpectWhole(frame);
        EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 2);
        EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
        EXPECT_FALSE(aggregator_.GetLatestFrameData(good_id_)->over_budget());
        EXPECT_TRUE(aggregator_.GetLatestFrameData(hostile_id_)->over_budget());
        if (frame_number == 0) first_frame_quads = CountQuads(frame);
        EXPECT_EQ(CountQuads(frame), first_frame_quads);
      }
    }
  }
}

struct OutputWeights {
  const char* output;
  const client_frame_cost::Weights* weights;
};

class SurfaceAggregatorOutputBudgetTest : public SurfaceAggregatorBudgetTest,
                                          public testing::WithParamInterface<OutputWeights> {};

// Over the whole of a 1080p display, a page of two layers and two cards is whole too, priced
// by any output.
TEST_P(SurfaceAggregatorOutputBudgetTest, AFullScreenPageIsWhole) {
  aggregator_.SetCostWeights(*GetParam().weights);
  const SurfaceId page_id = MakeId(kChildSink, /*parent=*/2);
  Surface* page = CreateSurface(child_client_, page_id, kBrowserSize);
  int page_quads = 0;
  Submit(page, GoodFrame(&page_quads, kBrowserSize, /*layers=*/2, /*cards=*/2));
  CompositorFrame browser_frame = MakeFrame();
  CompositorRenderPass* root =
      AddPass(browser_frame, 1, gfx::Rect(kBrowserSize), gfx::Rect(kBrowserSize));
  AddState(root, gfx::Rect(kBrowserSize));
  AddSurfaceQuad(root, gfx::Rect(kBrowserSize), page_id)->allow_merge = false;
  Submit(browser_, std::move(browser_frame));

  const AggregatedFrame frame = Aggregate(browser_id_);

  ExpectWhole(frame);
  EXPECT_EQ(CountSolidQuads(frame, kGoodColor), page_quads);
  EXPECT_FALSE(aggregator_.GetLatestFrameData(page_id)->over_budget());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SurfaceAggregatorOutputBudgetTest,
    testing::Values(OutputWeights{"Software", &client_frame_cost::kSoftwareWeights},
                    OutputWeights{"GL", &client_frame_cost::kGLWeights},
                    OutputWeights{"Skia", &client_frame_cost::kSkiaWeights},
                    OutputWeights{"Unmeasured", &client_frame_cost::kUnmeasuredOutputWeights}),
    [](const testing::TestParamInfo<OutputWeights>& info) { return info.param.output; });

// A client's budget is its own: two clients sending the same heavy frame are cut alike, the
// one drawn first taking nothing from the other, and the browser's frame is whole.
TEST_F(SurfaceAggregatorBudgetTest, EachClientSpendsABudgetOfItsOwn) {
  for (const int64_t budget : {int64_t{10'000'000}, client_frame_cost::kDefaultBudget}) {
    SCOPED_TRACE(budget);
    aggregator_.SetClientCostBudget(budget);
    Submit(good_, ManyPassesFrame(3000));
    Submit(hostile_, ManyPassesFrame(3000));
    Submit(browser_, BrowserFrame(/*merge_clients=*/false));

    const AggregatedFrame frame = Aggregate(browser_id_);

    ExpectWhole(frame);
    EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 2);
    const AggregatedRenderPass& root = *frame.render_passes.back();
    std::vector<size_t> kept_by_client;
    for (const DrawQuad* quad : root.quad_list) {
      if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
      const AggregatedRenderPassId id = AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id;
      for (const auto& pass : frame.render_passes) {
        if (pass->id == id) kept_by_client.push_back(pass->quad_list.size());
      }
    }
    ASSERT_EQ(kept_by_client.size(), 2u);
    EXPECT_GT(kept_by_client[0], 0u);
    EXPECT_LT(kept_by_client[0], 3000u);
    EXPECT_EQ(kept_by_client[0], kept_by_client[1]);
  }
}

// What receiving a frame cost is spent from its client's budget before drawing it: the same
// frame is cut earlier the more it cost to receive, and nothing of it is drawn when receiving
// it took the whole budget; the other client and the browser are whole.
TEST_F(SurfaceAggregatorBudgetTest, ReceivingAFrameIsPaidFromItsClientsBudget) {
  int good_quads = 0;
  int kept_before = 0;
  for (const int64_t arrival_cost :
       {int64_t{0}, client_frame_cost::kDefaultBudget / 2, client_frame_cost::kDefaultBudget}) {
    SCOPED_TRACE(arrival_cost);
    Submit(good_, GoodFrame(&good_quads));
    Submit(hostile_, ManyPassesFrame(100), /*skip=*/0, arrival_cost);
    Submit(browser_, BrowserFrame(/*merge_clients=*/false));

    const AggregatedFrame frame = Aggregate(browser_id_);

    ExpectWhole(frame);
    EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
    EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 2);
    const int kept = CountSolidQuads(frame, kHostileColor);
    if (arrival_cost == 0) {
      EXPECT_GT(kept, 0);
      EXPECT_LT(kept, 100);
    } else if (arrival_cost < client_frame_cost::kDefaultBudget) {
      EXPECT_GT(kept, 0);
      EXPECT_LT(kept, kept_before);
    } else {
      EXPECT_EQ(kept, 0);
    }
    kept_before = kept;
  }
}

// The client's damage says nothing of what the cut shows or hides: the surface is redrawn
// whole while it is cut and once more when it no longer is.
TEST_F(SurfaceAggregatorBudgetTest, ACutClientIsRedrawnWholeUntilAFrameAfterItsLastCut) {
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  Submit(hostile_, ManyPassesFrame(10));
  (void)Aggregate(browser_id_);
  const gfx::Rect hostile_in_root(gfx::Point(960, 80), kPageSize);
  const gfx::Rect small_damage(5, 5);

  struct Step {
    int passes;
    bool whole;
  } const steps[] = {{10, false}, {10000, true}, {10000, true}, {10, true}, {10, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.passes);
    CompositorFrame hostile_frame = ManyPassesFrame(step.passes);
    hostile_frame.render_pass_list.back()->damage_rect = small_damage;
    Submit(hostile_, std::move(hostile_frame));

    const AggregatedFrame frame = Aggregate(browser_id_);

    ExpectWhole(frame);
    const gfx::Rect& damage = frame.render_passes.back()->damage_rect;
    EXPECT_EQ(damage.Contains(hostile_in_root), step.whole) << damage.ToString();
    EXPECT_TRUE(damage.Contains(small_damage + hostile_in_root.OffsetFromOrigin()));
  }
}

TEST_F(SurfaceAggregatorBudgetTest, ASurfaceTakingOverFromACutOneIsDrawnWhole) {
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(hostile_, ManyPassesFrame(10000));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  (void)Aggregate(browser_id_);
  ASSERT_TRUE(aggregator_.GetLatestFrameData(hostile_id_)->over_budget());

  // The client's next surface, within its budget, says only a corner changed.
  hostile_id_ = MakeId(kOtherSink, /*parent=*/2);
  Surface* next = CreateSurface(other_client_, hostile_id_, kPageSize);
  next->SetPreviousFrameSurface(hostile_);
  CompositorFrame next_frame = ManyPassesFrame(10);
  next_frame.render_pass_list.back()->damage_rect = gfx::Rect(5, 5);
  Submit(next, std::move(next_frame));
  CompositorFrame browser_frame = BrowserFrame(/*merge_clients=*/false);
  browser_frame.render_pass_list.back()->damage_rect = gfx::Rect();
  Submit(browser_, std::move(browser_frame));

  const AggregatedFrame frame = Aggregate(browser_id_);

  ExpectWhole(frame);
  EXPECT_TRUE(frame.render_passes.back()->damage_rect.Contains(
      gfx::Rect(gfx::Point(960, 80), kPageSize)));
}

// Clients of small pages: a budget with room for a page's root pass and 160 of its tiles.
class SurfaceAggregatorClientBudgetTest : public SurfaceAggregatorBudgetTest {
 protected:
  static constexpr gfx::Size kSmallPage{100, 100};
  static constexpr int64_t kSmallBudget = 1'378'000;

  SurfaceAggregatorClientBudgetTest() { aggregator_.SetClientCostBudget(kSmallBudget); }

  // `count` 10 x 10 tiles of `color` over a small page; `in_undrawn_pass`: in a pass of the
  // page that nothing draws.
  static CompositorFrame TilesFrame(int count, SkColor color, bool in_undrawn_pass = false) {
    CompositorFrame frame = MakeFrame();
    const gfx::Rect page(kSmallPage);
    CompositorRenderPass* tiles = in_undrawn_pass ? AddPass(frame, 2, page, page) : nullptr;
    CompositorRenderPass* root = AddPass(frame, 1, page, page);
    if (!tiles) tiles = root;
    AddState(tiles, page);
    for (int i = 0; i < count; ++i)
      AddSolidQuad(tiles, gfx::Rect(i % 10 * 10, i / 10 % 10 * 10, 10, 10), color);
    return frame;
  }

  // A frame of `own_quads` quads of the browser's over the surfaces, each in a small cell.
  static CompositorFrame EmbeddingFrame(const std::vector<SurfaceId>& surfaces, int own_quads = 0) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root =
        AddPass(frame, 1, gfx::Rect(kBrowserSize), gfx::Rect(kBrowserSize));
    AddState(root, gfx::Rect(kBrowserSize));
    for (int i = 0; i < own_quads; ++i)
      AddSolidQuad(root, gfx::Rect(i % 100, 0, 1, 1), kBrowserColor);
    for (size_t i = 0; i < surfaces.size(); ++i) {
      AddState(root, gfx::Rect(kSmallPage),
               gfx::Transform::MakeTranslation(static_cast<float>(i % 19 * 100),
                                               static_cast<float>(i / 19 * 100)));
      AddSurfaceQuad(root, gfx::Rect(kSmallPage), surfaces[i])->allow_merge = false;
    }
    return frame;
  }

  // A surface of the sink showing `frame`.
  SurfaceId Show(const FrameSinkId& sink, CompositorFrame frame) {
    const SurfaceId id = MakeId(sink);
    Submit(CreateSurface(other_client_, id, kSmallPage), std::move(frame));
    return id;
  }

  AggregatedFrame AggregateBrowser(CompositorFrame browser_frame) {
    Submit(browser_, std::move(browser_frame));
    return Aggregate(browser_id_);
  }
};

// More sinks buy a client no more: its surfaces together keep what one of them keeps alone,
// the first drawn first, at the same place every frame; the good client is whole.
TEST_F(SurfaceAggregatorClientBudgetTest, AClientsSinksShareOneBudget) {
  int kept_by_one_sink = 0;
  for (const uint32_t sinks : {1u, 4u}) {
    SCOPED_TRACE(sinks);
    // Sinks of their own, beside those of the fixture.
    std::vector<SurfaceId> shown = {Show(FrameSinkId(2, 100 + sinks), TilesFrame(10, kGoodColor))};
    for (uint32_t sink = 0; sink < sinks; ++sink)
      shown.push_back(
          Show(FrameSinkId(3, 100 + 10 * sinks + sink), TilesFrame(300, kHostileColor)));
    int kept_before = -1;
    for (int frame_number = 0; frame_number < 2; ++frame_number) {
      const AggregatedFrame frame = AggregateBrowser(EmbeddingFrame(shown));

      ExpectWhole(frame);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 10);
      const int kept = CountSolidQuads(frame, kHostileColor);
      EXPECT_GT(kept, 0);
      EXPECT_LT(kept, 300);
      if (kept_before >= 0) {
        EXPECT_EQ(kept, kept_before);
      }
      kept_before = kept;
    }
    if (sinks == 1) kept_by_one_sink = kept_before;
    EXPECT_EQ(kept_before, kept_by_one_sink);
  }
}

// Many clients get no more than the display's budget together: each one's share shrinks as
// clients are added, whether its tiles are drawn or sit in a pass nothing draws but a copy,
// while the browser's own quads are never cut.
TEST_F(SurfaceAggregatorClientBudgetTest, ManyClientsShareTheDisplaysBudget) {
  aggregator_.SetDisplayCostBudget(4 * kSmallBudget);
  for (const bool in_undrawn_pass : {false, true}) {
    SCOPED_TRACE(in_undrawn_pass ? "tiles in a pass nothing draws" : "tiles drawn");
    int kept_alone = 0;
    for (const uint32_t clients : {1u, 7u}) {
      SCOPED_TRACE(clients);
      const uint32_t first_client = in_undrawn_pass ? 100 : 10;
      std::vector<SurfaceId> shown = {
          Show(FrameSinkId(2, first_client + clients), TilesFrame(10, kGoodColor))};
      for (uint32_t client = 0; client < clients; ++client) {
        shown.push_back(Show(FrameSinkId(first_client + 10 * clients + client, 1),
                             TilesFrame(300, kHostileColor, in_undrawn_pass)));
      }
      // A pass nothing draws is drawn only for a copy of it.
      const auto request_copies = [&] {
        if (!in_undrawn_pass) return;
        for (size_t i = 1; i < shown.size(); ++i) {
          Surface* hostile = manager_.GetSurfaceForId(shown[i]);
          ASSERT_TRUE(hostile->RequestCopyOfOutputOnActiveFrameRenderPassId(
              std::make_unique<CopyOutputRequest>(
                  CopyOutputRequest::ResultFormat::RGBA,
                  CopyOutputRequest::ResultDestination::kSystemMemory,
                  base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})),
              CompositorRenderPassId::FromUnsafeValue(2)));
        }
      };
      // The clients of the frame before share the display.
      request_copies();
      (void)AggregateBrowser(EmbeddingFrame(shown, /*own_quads=*/1000));
      request_copies();
      const AggregatedFrame frame = AggregateBrowser(EmbeddingFrame(shown, /*own_quads=*/1000));

      if (!in_undrawn_pass) ExpectWhole(frame);
      EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 1000);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 10);
      const int kept = CountSolidQuads(frame, kHostileColor);
      if (clients == 1) {
        EXPECT_GT(kept, 0);
        kept_alone = kept;
      } else {
        EXPECT_LT(kept / static_cast<int>(clients), kept_alone);
        // Eight clients share four budgets.
        EXPECT_LE(kept, 4 * kept_alone);
      }
    }
  }
}

// A surface drawn again is paid again, by the client whose frame draws it: what it shows many
// times costs it as much as many surfaces would, and showing another client's surface spends
// nothing of that client's budget.
TEST_F(SurfaceAggregatorClientBudgetTest, EveryDrawOfASurfaceIsPaidByTheClientDrawingIt) {
  struct Case {
    const char* what;
    uint32_t embedder_client;
    bool owner_whole;
  } const cases[] = {
      {"by its own client", 3, false},
      {"by another client", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t row = static_cast<uint32_t>(&c - cases) * 10;
    // Fits the owner's budget once, beside the embedder's page, not twice.
    const SurfaceId shown_often = Show(FrameSinkId(3, 10 + row), TilesFrame(30, kHostileColor));
    const SurfaceId owners_page = Show(FrameSinkId(3, 11 + row), TilesFrame(30, kGoodColor));
    CompositorFrame embedder_frame = MakeFrame();
    CompositorRenderPass* root =
        AddPass(embedder_frame, 1, gfx::Rect(kSmallPage), gfx::Rect(kSmallPage));
    AddState(root, gfx::Rect(kSmallPage));
    // Merged: each draw copies the surface's quads anew.
    for (int i = 0; i < 5; ++i) AddSurfaceQuad(root, gfx::Rect(kSmallPage), shown_often);
    const SurfaceId embedder =
        Show(FrameSinkId(c.embedder_client, 12 + row), std::move(embedder_frame));

    // Walked back to front: the embedder first.
    const AggregatedFrame frame = AggregateBrowser(EmbeddingFrame({owners_page, embedder}));

    ExpectWhole(frame);
    EXPECT_EQ(CountSolidQuads(frame, kHostileColor), 30);
    if (c.owner_whole) {
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 30);
    }
  }
}

}  // namespace
}  // namespace loom::test
