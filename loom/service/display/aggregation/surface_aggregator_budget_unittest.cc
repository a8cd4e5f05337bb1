// The display's capacity is shared max-min among what its clients ask for: a client asking more
// than its share is drawn whole less often, shown between its drawings as it was last drawn
// whole; only what lies past the redraw limit, which no honest page reaches, is left out.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/client_frame_cost_weights.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "platform/base/bind.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"

namespace loom::test {
namespace {

constexpr gfx::Size kBrowserSize(1920, 1080);
constexpr gfx::Size kPageSize(960, 1000);
constexpr SkColor kBrowserColor = SK_ColorBLUE;
constexpr SkColor kGoodColor = SK_ColorGREEN;
constexpr SkColor kHostileColor = SK_ColorRED;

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

int CountMaterial(const AggregatedFrame& frame, DrawQuad::Material material) {
  int count = 0;
  for (const auto& pass : frame.render_passes) {
    for (const DrawQuad* quad : pass->quad_list) count += quad->material == material;
  }
  return count;
}

// Every pass quad draws a pass listed before it, every pass but the root and those copied is
// drawn, no id twice. With `passes_drawn_ahead`, a kept pass that nothing draws may be drawn
// ahead, to be shown later.
void ExpectWhole(const AggregatedFrame& frame, bool passes_drawn_ahead = false) {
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
    if (!pass->copy_requests.empty()) drawn.insert(pass->id);
    if (passes_drawn_ahead && pass->cache_render_pass) drawn.insert(pass->id);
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

  // Shows `frame` in a surface of its size on `sink`, made when missing.
  SurfaceId Put(const FrameSinkId& sink, CompositorFrame frame, uint32_t parent = 1) {
    const SurfaceId id = MakeId(sink, parent);
    Surface* surface = manager_.GetSurfaceForId(id);
    if (!surface) {
      surface = CreateSurface(sink.client_id() == kRootSink.client_id() ? root_client_ : other_client_,
                              id, frame.render_pass_list.back()->output_rect.size());
    }
    Submit(surface, std::move(frame));
    return id;
  }

  // `count` 10 x 10 quads of `color` in rows over a page of `size`.
  static CompositorFrame TilesOf(const gfx::Size& size, int count, SkColor color) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(size), gfx::Rect(size));
    AddState(root, gfx::Rect(size));
    const int columns = std::max(size.width() / 10, 1);
    for (int i = 0; i < count; ++i)
      AddSolidQuad(root, gfx::Rect(i % columns * 10, i / columns % 100 * 10, 10, 10), color);
    return frame;
  }

  struct Placed {
    SurfaceId id;
    gfx::Rect rect;
    bool merge = false;
  };
  // A page of `size` drawing the surfaces, in drawing order, over `own_quads` quads of its own.
  static CompositorFrame Embedding(const gfx::Size& size, const std::vector<Placed>& placed,
                                   int own_quads = 0, SkColor own_color = kBrowserColor) {
    CompositorFrame frame = TilesOf(size, own_quads, own_color);
    CompositorRenderPass* root = frame.render_pass_list.back().get();
    for (const Placed& each : placed) {
      gfx::Transform transform = gfx::Transform::MakeTranslation(each.rect.x(), each.rect.y());
      AddState(root, gfx::Rect(each.rect.size()), transform);
      AddSurfaceQuad(root, gfx::Rect(each.rect.size()), each.id)->allow_merge = each.merge;
    }
    return frame;
  }

  // Answers the aggregator as a renderer does that keeps the passes its last frame asked it to
  // keep, and lets the rest go.
  void KeepPassesAsARenderer() {
    aggregator_.SetKeptDrawingQuery(
        base::BindRepeating([](const std::set<AggregatedRenderPassId>* kept,
                               AggregatedRenderPassId id) { return kept->contains(id); },
                            base::Unretained(&kept_by_renderer_)));
  }
  void RendererDrew(const AggregatedFrame& frame) {
    kept_by_renderer_.clear();
    for (const auto& pass : frame.render_passes) {
      if (pass->cache_render_pass) kept_by_renderer_.insert(pass->id);
    }
  }

  // How the last aggregation showed the surface.
  KeptDrawing KeptOf(const SurfaceId& id) {
    return aggregator_.GetLatestFrameData(id)->kept_drawing();
  }

  // The frame's pass of the surface's root pass; null when it was merged or left out.
  const AggregatedRenderPass* RootPassOf(const AggregatedFrame& frame, const SurfaceId& id) {
    const AggregatedRenderPassId root_id =
        aggregator_.GetLatestFrameData(id)->GetRootRenderPassData().remapped_id();
    for (const auto& pass : frame.render_passes) {
      if (pass->id == root_id) return pass.get();
    }
    return nullptr;
  }

  std::set<AggregatedRenderPassId> kept_by_renderer_;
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

// A client asking more than its share is drawn whole into a pass the renderer keeps, then shown
// as it was drawn, the same quads every frame and never a part of them; the good client beside
// it is drawn whole in every frame, as it would be alone.
TEST_F(SurfaceAggregatorBudgetTest, AHostileClientIsDrawnWholeOrHeldTheGoodOneEveryFrame) {
  const cc::FilterOperations blur = OneFilter(cc::FilterOperation::CreateBlurFilter(5.f));
  const cc::FilterOperations invert = OneFilter(cc::FilterOperation(cc::FilterOperation::INVERT, 1.f));
  struct HostileFrame {
    const char* what;
    std::function<CompositorFrame()> make;
    // Beyond its share, rather than priced as the one pass it is.
    bool beyond_share = true;
  } const hostile_frames[] = {
      {"10,000 passes", [] { return ManyPassesFrame(10000); }},
      {"5,000 chained passes", [] { return ChainedPassesFrame(5000); }},
      {"2,000 quads showing one blurred pass", [&] { return PassesFrame(1, 2000, blur, {}); }},
      {"4,000 quads showing one pass with a backdrop filter",
       [&] { return PassesFrame(1, 4000, {}, invert); }},
      {"one backdrop blur of sigma 1e9",
       [] { return PassesFrame(1, 1, {}, OneFilter(cc::FilterOperation::CreateBlurFilter(1e9f))); },
       /*beyond_share=*/false},
      {"100,000 quads", [] { return SolidQuadsFrame(100000, 0); }},
      {"15,000 quads in one sorting context", [] { return SolidQuadsFrame(15000, 1); }},
  };
  for (const HostileFrame& hostile : hostile_frames) {
    for (const bool merge_clients : {false, true}) {
      SCOPED_TRACE(hostile.what);
      SCOPED_TRACE(merge_clients ? "clients merged into the browser's pass" : "clients in passes");
      // Each row a client of its own, with no credit from the rows before.
      hostile_id_ = MakeId(FrameSinkId(30 + static_cast<uint32_t>(&hostile - hostile_frames),
                                       merge_clients ? 2 : 1));
      hostile_ = CreateSurface(other_client_, hostile_id_, kPageSize);
      int hostile_quads = 0;
      int held = 0;
      for (int frame_number = 0; frame_number < 3; ++frame_number) {
        SCOPED_TRACE(frame_number);
        int good_quads = 0;
        Submit(good_, GoodFrame(&good_quads));
        Submit(hostile_, hostile.make());
        Submit(browser_, BrowserFrame(merge_clients));

        const AggregatedFrame frame = Aggregate(browser_id_);

        ExpectWhole(frame);
        EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 2);
        EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
        EXPECT_EQ(KeptOf(good_id_), KeptDrawing::kNone);
        const int shown = CountSolidQuads(frame, kHostileColor);
        if (frame_number == 0) hostile_quads = shown;
        EXPECT_EQ(shown, hostile_quads);
        EXPECT_LE(aggregator_.GetLatestFrameData(hostile_id_)->drawn_cost(), aggregator_.redraw_limit());

        const KeptDrawing kept = KeptOf(hostile_id_);
        if (!hostile.beyond_share) {
          EXPECT_EQ(kept, KeptDrawing::kNone);
          continue;
        }
        if (frame_number < 2) {
          EXPECT_EQ(kept, frame_number == 0 ? KeptDrawing::kRedraw : KeptDrawing::kHold);
        }
        EXPECT_NE(kept, KeptDrawing::kNone);
        const AggregatedRenderPass* pass = RootPassOf(frame, hostile_id_);
        ASSERT_TRUE(pass);
        EXPECT_TRUE(pass->cache_render_pass);
        EXPECT_EQ(pass->has_damage_from_contributing_content, kept == KeptDrawing::kRedraw);
        held += kept == KeptDrawing::kHold;
      }
      EXPECT_EQ(held > 0, hostile.beyond_share);
    }
  }
}

// A client needing 2.5 shares is redrawn about every 2.5 frames, its shares carried from one
// frame to the next; receiving its frames is paid from them too, drawn or not, and a client
// whose frames cost more to receive than its share is not drawn again. The good client is
// drawn in every frame.
TEST_F(SurfaceAggregatorBudgetTest, AClientBeyondItsShareIsRedrawnAsItsSharesPayForIt) {
  // What each asks, with room for both.
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(hostile_, ManyPassesFrame(100));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  (void)Aggregate(browser_id_);
  const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
  const int64_t hostile_demand = aggregator_.GetLatestFrameData(hostile_id_)->demand();
  const int64_t share = hostile_demand * 2 / 5;
  aggregator_.OverrideCostCapacityForTesting(good_demand + share);

  struct Row {
    const char* what;
    int64_t arrival_cost;
    int least_redraws;
    int most_redraws;
  } const rows[] = {
      {"frames free to receive", 0, 7, 9},
      {"frames costing half a share to receive", share / 2, 3, 5},
      {"frames costing more than a share to receive", 2 * share, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    hostile_id_ = MakeId(FrameSinkId(40 + static_cast<uint32_t>(&row - rows), 1));
    hostile_ = CreateSurface(other_client_, hostile_id_, kPageSize);
    int redraws = 0;
    for (int frame_number = 0; frame_number < 20; ++frame_number) {
      Submit(good_, GoodFrame(&good_quads));
      Submit(hostile_, ManyPassesFrame(100), /*skip=*/0, row.arrival_cost);
      Submit(browser_, BrowserFrame(/*merge_clients=*/false));

      const AggregatedFrame frame = Aggregate(browser_id_);

      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
      EXPECT_EQ(KeptOf(good_id_), KeptDrawing::kNone);
      EXPECT_EQ(CountSolidQuads(frame, kHostileColor), 100);
      redraws += KeptOf(hostile_id_) != KeptDrawing::kHold;
    }
    EXPECT_GE(redraws, row.least_redraws);
    EXPECT_LE(redraws, row.most_redraws);
  }
}

// A shape its price does not foresee costs its client the time the output reports it took: a
// client whose unit takes ten times what the display tolerates is redrawn about one frame in
// ten, shown whole between, while the client beside it is drawn every frame; told nothing, the
// display draws both every frame, as their prices fit.
TEST_F(SurfaceAggregatorBudgetTest, AClientIsChargedTheTimeItsDrawingTakes) {
  // About what the good page asks.
  constexpr int kSortedQuads = 1500;
  int good_quads = 0;
  const auto submit = [&] {
    Submit(good_, GoodFrame(&good_quads));
    Submit(hostile_, SolidQuadsFrame(kSortedQuads, /*sorting_context_id=*/1));
    Submit(browser_, BrowserFrame(/*merge_clients=*/true));
  };
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  submit();
  (void)Aggregate(browser_id_);
  const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
  const int64_t hostile_demand = aggregator_.GetLatestFrameData(hostile_id_)->demand();
  // Room for both at their prices, and for the good one within an equal share.
  aggregator_.OverrideCostCapacityForTesting(2 * std::max(good_demand, hostile_demand));

  for (const bool measured : {false, true}) {
    SCOPED_TRACE(measured);
    int hostile_redraws = 0;
    for (int frame_number = 0; frame_number < 40; ++frame_number) {
      submit();
      const AggregatedFrame frame = Aggregate(browser_id_);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
      EXPECT_EQ(KeptOf(good_id_), KeptDrawing::kNone);
      EXPECT_EQ(CountSolidQuads(frame, kHostileColor), kSortedQuads);
      const bool hostile_drawn = KeptOf(hostile_id_) != KeptDrawing::kHold;
      hostile_redraws += hostile_drawn;
      if (!measured) continue;
      std::vector<ClientDrawTime> times = {{std::nullopt, 1'000'000, 1'000'000},
                                           {kChildSink.client_id(), good_demand, good_demand}};
      if (hostile_drawn)
        times.push_back({kOtherSink.client_id(),
                         static_cast<int64_t>(10 * ClientTimeScales::kToleratedNanosecondsPerUnit *
                                              static_cast<double>(hostile_demand)),
                         hostile_demand});
      aggregator_.ReportDrawTimes(times);
    }
    if (measured) {
      EXPECT_GE(hostile_redraws, 3);
      EXPECT_LE(hostile_redraws, 8);
    } else {
      EXPECT_EQ(hostile_redraws, 40);
    }
  }
}

// The parts of a drawing spread over frames are one drawing to the time the display measures:
// parts each too short to tell a slow client by add up to drawings that are.
TEST_F(SurfaceAggregatorBudgetTest, ThePartsOfASpreadDrawingAreMeasuredAsOne) {
  const auto hostile_frame = [] {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
    AddState(root, gfx::Rect(kPageSize));
    for (int i = 0; i < 6000; ++i)
      AddSolidQuad(root, gfx::Rect(i % 90 * 10, 0, 10, 10), kHostileColor);
    return frame;
  };
  KeepPassesAsARenderer();
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(hostile_, hostile_frame());
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  RendererDrew(Aggregate(browser_id_));
  const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
  aggregator_.OverrideCostCapacityForTesting(2 * good_demand);
  // Each part as the renderer tells it: well under the time that marks one drawing as slow, at
  // twice the rate the display tolerates.
  constexpr int64_t kPartPriced = 500'000;
  const auto part_nanoseconds = static_cast<int64_t>(
      2 * ClientTimeScales::kToleratedNanosecondsPerUnit * static_cast<double>(kPartPriced));
  ASSERT_LT(part_nanoseconds, ClientTimeScales::kAllowedNanosecondsPerDrawing);
  int parts = 0;
  for (int frame_number = 0; frame_number < 80; ++frame_number) {
    Submit(good_, GoodFrame(&good_quads));
    if (!hostile_->HasPendingFrame() && !hostile_->is_active_frame_held())
      Submit(hostile_, hostile_frame());
    hostile_->ActivateIfDue();
    const AggregatedFrame frame = Aggregate(browser_id_);
    RendererDrew(frame);
    std::vector<ClientDrawTime> times = {{std::nullopt, 1'000'000, 1'000'000},
                                         {kChildSink.client_id(), good_demand, good_demand}};
    if (CountSolidQuads(frame, kHostileColor) > 0) {
      times.push_back({kOtherSink.client_id(), part_nanoseconds, kPartPriced});
      ++parts;
    }
    aggregator_.ReportDrawTimes(times);
  }
  EXPECT_GE(parts, 16);
  // Told apart, the parts would show only the rate: twice its price.
  EXPECT_GT(aggregator_.time_scales().ScaleOf(kOtherSink.client_id()), 3 * ClientTimeScales::kOne);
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

// Scenes of honest clients, on a display of their size, are whole every frame on any output:
// the display's capacity grows with it, and clients asking little leave the rest to others.
TEST_P(SurfaceAggregatorOutputBudgetTest, HonestScenesAreWhole) {
  aggregator_.SetCostWeights(*GetParam().weights);
  struct Scene {
    const char* what;
    // Submits the scene's frames: the browser's surface and how many quads of each colour its
    // frame must show.
    std::function<std::pair<SurfaceId, std::map<SkColor, int>>(uint32_t scene)> submit;
  };
  // Client `client`'s colour, which no other scene uses.
  const auto color = [](uint32_t client) { return SkColorSetARGB(0xFF, 0x10, client, 0x20); };
  const auto cells = [&](uint32_t scene, const gfx::Size& display, uint32_t clients) {
    // Cells of a grid, each client's page in one; the second draws the first at half size,
    // as a site embeds another's frame.
    const int columns = static_cast<int>(std::ceil(std::sqrt(clients)));
    const gfx::Size cell(display.width() / columns, display.height() / columns);
    std::vector<SurfaceId> pages;
    std::map<SkColor, int> expected;
    for (uint32_t client = 0; client < clients; ++client) {
      const FrameSinkId sink(10 + client, scene);
      CompositorFrame page = TilesOf(cell, 30, color(client));
      if (client == 1) {
        AddState(page.render_pass_list.back().get(), gfx::Rect(cell),
                 gfx::Transform::MakeScale(0.5f));
        // Merged, so that its quads are counted again.
        AddSurfaceQuad(page.render_pass_list.back().get(), gfx::Rect(cell), pages[0])
            ->allow_merge = true;
      }
      AddState(page.render_pass_list.back().get(), gfx::Rect(cell));
      AddSolidQuad(page.render_pass_list.back().get(), gfx::Rect(cell), color(client));
      pages.push_back(Put(sink, std::move(page)));
      expected[color(client)] = client == 0 ? 62 : 31;
    }
    std::vector<Placed> placed;
    for (uint32_t client = 0; client < clients; ++client) {
      placed.push_back({pages[client],
                        gfx::Rect(gfx::Point(static_cast<int>(client) % columns * cell.width(),
                                             static_cast<int>(client) / columns * cell.height()),
                                  cell)});
    }
    return std::pair{Put(kRootSink, Embedding(display, placed), scene), expected};
  };
  const gfx::Size k4K(3840, 2160);
  const Scene scenes[] = {
      {"a 4K page alone",
       [&](uint32_t scene) {
         int quads = 0;
         const SurfaceId page = Put(FrameSinkId(10, scene), GoodFrame(&quads, k4K, 2, 2));
         return std::pair{Put(kRootSink, Embedding(k4K, {{page, gfx::Rect(k4K)}}), scene),
                          std::map<SkColor, int>{{kGoodColor, quads}}};
       }},
      {"4 clients at 4K, one showing another's page", [&](uint32_t s) { return cells(s, k4K, 4); }},
      {"10 clients at 1080p, one showing another's page",
       [&](uint32_t s) { return cells(s, kBrowserSize, 10); }},
      {"16 clients at 1080p, one showing another's page",
       [&](uint32_t s) { return cells(s, kBrowserSize, 16); }},
      {"a page beside two clients of one quad each",
       [&](uint32_t scene) {
         int quads = 0;
         const SurfaceId page = Put(FrameSinkId(10, scene), GoodFrame(&quads));
         const SurfaceId a = Put(FrameSinkId(11, scene), TilesOf({10, 10}, 1, color(1)));
         const SurfaceId b = Put(FrameSinkId(12, scene), TilesOf({10, 10}, 1, color(2)));
         const std::vector<Placed> placed = {{page, gfx::Rect(gfx::Point(0, 80), kPageSize)},
                                             {a, gfx::Rect(1000, 80, 10, 10)},
                                             {b, gfx::Rect(1020, 80, 10, 10)}};
         return std::pair{Put(kRootSink, Embedding(kBrowserSize, placed), scene),
                          std::map<SkColor, int>{{kGoodColor, quads}, {color(1), 1}, {color(2), 1}}};
       }},
      {"a page embedding two clients of one quad each",
       [&](uint32_t scene) {
         const SurfaceId a = Put(FrameSinkId(11, scene), TilesOf({10, 10}, 1, color(1)));
         const SurfaceId b = Put(FrameSinkId(12, scene), TilesOf({10, 10}, 1, color(2)));
         int quads = 0;
         CompositorFrame page_frame = GoodFrame(&quads);
         CompositorRenderPass* root = page_frame.render_pass_list.back().get();
         for (const SurfaceId& id : {a, b}) {
           AddState(root, gfx::Rect(10, 10));
           AddSurfaceQuad(root, gfx::Rect(10, 10), id)->allow_merge = false;
         }
         const SurfaceId page = Put(FrameSinkId(10, scene), std::move(page_frame));
         return std::pair{
             Put(kRootSink, Embedding(kBrowserSize, {{page, gfx::Rect(gfx::Point(0, 80), kPageSize)}}),
                 scene),
             std::map<SkColor, int>{{kGoodColor, quads}, {color(1), 1}, {color(2), 1}}};
       }},
      {"a 1,000-quad page beside 20 clients of one quad each",
       [&](uint32_t scene) {
         std::vector<Placed> placed = {{Put(FrameSinkId(10, scene), TilesOf(kPageSize, 1000, kGoodColor)),
                                        gfx::Rect(kPageSize)}};
         std::map<SkColor, int> expected = {{kGoodColor, 1000}};
         for (uint32_t client = 1; client <= 20; ++client) {
           placed.push_back({Put(FrameSinkId(10 + client, scene), TilesOf({10, 10}, 1, color(client))),
                             gfx::Rect(1000 + 20 * static_cast<int>(client), 0, 10, 10)});
           expected[color(client)] = 1;
         }
         return std::pair{Put(kRootSink, Embedding(kBrowserSize, placed), scene), expected};
       }},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    const auto number = static_cast<uint32_t>(&scene - scenes) + 2;
    for (int frame_number = 0; frame_number < 3; ++frame_number) {
      SCOPED_TRACE(frame_number);
      const auto [root, expected] = scene.submit(number);
      const AggregatedFrame frame = Aggregate(root);
      ExpectWhole(frame);
      for (const auto& [each, count] : expected)
        EXPECT_EQ(CountSolidQuads(frame, each), count) << std::hex << each;
    }
  }
}

// Honest pages that cost more than a frame's share alone, at 60 and 144 frames a second, at 1080p
// and 4K: whole-screen filters and blend modes, and a 4K video under its controls. Every frame
// shows all of the page, drawn or kept, and none is cut.
TEST_P(SurfaceAggregatorOutputBudgetTest, HeavyHonestPagesAreNeverCut) {
  aggregator_.SetCostWeights(*GetParam().weights);
  const gfx::Size k4K(3840, 2160);
  // A page of tiles under one full-screen layer with `filter`, and a dialog over it.
  const auto filtered_page = [](const gfx::Size& size, cc::FilterOperation filter) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* layer = AddPass(frame, 2, gfx::Rect(size), gfx::Rect(size));
    layer->filters.Append(filter);
    AddState(layer, gfx::Rect(size));
    for (int y = 0; y < size.height(); y += 256) {
      for (int x = 0; x < size.width(); x += 256)
        AddSolidQuad(layer, gfx::Rect(x, y, 256, 256), kGoodColor);
    }
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(size), gfx::Rect(size));
    AddState(root, gfx::Rect(600, 300), gfx::Transform::MakeTranslation(200, 200));
    AddSolidQuad(root, gfx::Rect(600, 300), kGoodColor);
    AddState(root, gfx::Rect(size));
    AddPassQuad(root, gfx::Rect(size), 2);
    return frame;
  };
  // A video over all of the page, with four controls over it.
  const auto video_page = [](const gfx::Size& size) {
    CompositorFrame frame = MakeFrame();
    for (uint32_t plane = 1; plane <= 3; ++plane) frame.resource_list.push_back(Resource(plane));
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(size), gfx::Rect(size));
    AddState(root, gfx::Rect(size));
    for (int i = 0; i < 4; ++i)
      AddSolidQuad(root, gfx::Rect(40 + 60 * i, size.height() - 60, 40, 40), kGoodColor);
    const gfx::Rect rect(size);
    const gfx::Size chroma(size.width() / 2, size.height() / 2);
    root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
        root->shared_quad_state_list.back(), rect, rect, /*needs_blending=*/false,
        gfx::RectF(rect), gfx::RectF(gfx::Rect(chroma)), size, chroma,
        ResourceId::FromUnsafeValue(1), ResourceId::FromUnsafeValue(2),
        ResourceId::FromUnsafeValue(3), ResourceId(), gfx::ColorSpace::CreateREC709(),
        /*resource_offset=*/0.f, /*resource_multiplier=*/1.f, /*bits_per_channel=*/8);
    return frame;
  };
  // A page of tiles under one full-screen layer blended with them by `mode`.
  const auto blended_page = [](const gfx::Size& size, SkBlendMode mode) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(size), gfx::Rect(size));
    AddState(root, gfx::Rect(size))->blend_mode = mode;
    AddSolidQuad(root, gfx::Rect(size), kGoodColor);
    AddState(root, gfx::Rect(size));
    for (int y = 0; y < size.height(); y += 256) {
      for (int x = 0; x < size.width(); x += 256)
        AddSolidQuad(root, gfx::Rect(x, y, 256, 256), kGoodColor);
    }
    return frame;
  };
  const auto tiles_of = [](const gfx::Size& size) {
    return ((size.width() + 255) / 256) * ((size.height() + 255) / 256);
  };
  struct Page {
    const char* what;
    gfx::Size size;
    std::function<CompositorFrame()> make;
    // Quads of its own colour, and videos.
    int quads;
    int videos = 0;
  } const pages[] = {
      {"blur(4) behind a dialog at 1080p", kBrowserSize,
       [&] { return filtered_page(kBrowserSize, cc::FilterOperation::CreateBlurFilter(4.f)); },
       tiles_of(kBrowserSize) + 1},
      {"grayscale(1) at 1080p", kBrowserSize,
       [&] {
         return filtered_page(kBrowserSize,
                              cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.f));
       },
       tiles_of(kBrowserSize) + 1},
      {"invert(1) at 1080p", kBrowserSize,
       [&] {
         return filtered_page(kBrowserSize, cc::FilterOperation(cc::FilterOperation::INVERT, 1.f));
       },
       tiles_of(kBrowserSize) + 1},
      {"blur(4) behind a dialog at 4K", k4K,
       [&] { return filtered_page(k4K, cc::FilterOperation::CreateBlurFilter(4.f)); },
       tiles_of(k4K) + 1},
      {"grayscale(1) at 4K", k4K,
       [&] { return filtered_page(k4K, cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.f)); },
       tiles_of(k4K) + 1},
      {"a 4K video under its controls", k4K, [&] { return video_page(k4K); }, 4, 1},
      {"a multiply layer at 4K", k4K, [&] { return blended_page(k4K, SkBlendMode::kMultiply); },
       tiles_of(k4K) + 1},
      {"a hue layer at 1080p", kBrowserSize,
       [&] { return blended_page(kBrowserSize, SkBlendMode::kHue); }, tiles_of(kBrowserSize) + 1},
  };
  uint32_t sink = 50;
  for (const Page& page : pages) {
    for (const int hertz : {60, 144}) {
      SCOPED_TRACE(page.what);
      SCOPED_TRACE(hertz);
      aggregator_.SetFrameInterval(base::Seconds(1) / hertz);
      const FrameSinkId page_sink(++sink, 1);
      for (int frame_number = 0; frame_number < 6; ++frame_number) {
        SCOPED_TRACE(frame_number);
        const SurfaceId id = Put(page_sink, page.make());
        const AggregatedFrame frame = Aggregate(
            Put(kRootSink, Embedding(page.size, {{id, gfx::Rect(page.size)}}), sink));

        ExpectWhole(frame);
        EXPECT_EQ(CountSolidQuads(frame, kGoodColor), page.quads);
        EXPECT_EQ(CountMaterial(frame, DrawQuad::Material::kYuvVideoContent), page.videos);
        EXPECT_FALSE(aggregator_.GetLatestFrameData(id)->over_budget());
      }
    }
  }
}

// A page asking 0.35 of the display beside three clients whose frames swing together between
// heavy and one quad: the page is whole in every frame, and held far less often than they are;
// it never blinks between whole and cut.
TEST_P(SurfaceAggregatorOutputBudgetTest, APageBesideSwingingClientsIsWholeInEveryFrame) {
  aggregator_.SetCostWeights(*GetParam().weights);
  int page_quads = 0;
  const auto submit = [&](int frame_number) {
    const SurfaceId page = Put(FrameSinkId(60, 1), GoodFrame(&page_quads));
    std::vector<Placed> placed = {{page, gfx::Rect(kPageSize)}};
    for (uint32_t client = 0; client < 3; ++client) {
      CompositorFrame frame =
          frame_number % 2 == 0 ? ManyPassesFrame(500) : TilesOf(kPageSize, 1, kHostileColor);
      placed.push_back({Put(FrameSinkId(61 + client, 1), std::move(frame)),
                        gfx::Rect(960, 20 * static_cast<int>(client), 100, 100)});
    }
    return std::pair{page, Put(kRootSink, Embedding(kBrowserSize, placed), 60)};
  };
  // What the page asks, with room for everyone.
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  const auto [page, first_root] = submit(1);
  (void)Aggregate(first_root);
  aggregator_.OverrideCostCapacityForTesting(aggregator_.GetLatestFrameData(page)->demand() * 20 /
                                             7);

  int page_held = 0;
  int others_held = 0;
  for (int frame_number = 0; frame_number < 16; ++frame_number) {
    SCOPED_TRACE(frame_number);
    const AggregatedFrame frame = Aggregate(submit(frame_number).second);

    ExpectWhole(frame);
    EXPECT_EQ(CountSolidQuads(frame, kGoodColor), page_quads);
    page_held += KeptOf(page) == KeptDrawing::kHold;
    for (uint32_t client = 0; client < 3; ++client)
      others_held += KeptOf(MakeId(FrameSinkId(61 + client, 1))) == KeptDrawing::kHold;
  }
  EXPECT_LE(page_held, 16 / 4);
  EXPECT_GT(others_held, 3 * page_held);
}

// A client's full-screen layers each blended with what lies under it by a mode that mixes the
// channels: priced as the output draws them, they are cut at the redraw limit, not drawn all.
TEST_P(SurfaceAggregatorOutputBudgetTest, LayersBlendedWithTheirBackdropAreCutAtTheRedrawLimit) {
  aggregator_.SetCostWeights(*GetParam().weights);
  constexpr int kLayers = 64;
  CompositorFrame layers = MakeFrame();
  CompositorRenderPass* root = AddPass(layers, 1, gfx::Rect(kBrowserSize), gfx::Rect(kBrowserSize));
  AddState(root, gfx::Rect(kBrowserSize))->blend_mode = SkBlendMode::kLuminosity;
  for (int i = 0; i < kLayers; ++i) AddSolidQuad(root, gfx::Rect(kBrowserSize), kHostileColor);
  const SurfaceId id = Put(FrameSinkId(70, 1), std::move(layers));

  const AggregatedFrame frame =
      Aggregate(Put(kRootSink, Embedding(kBrowserSize, {{id, gfx::Rect(kBrowserSize)}}), 70));

  ExpectWhole(frame);
  EXPECT_TRUE(aggregator_.GetLatestFrameData(id)->over_budget());
  EXPECT_GT(CountSolidQuads(frame, kHostileColor), 0);
  EXPECT_LT(CountSolidQuads(frame, kHostileColor), kLayers / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SurfaceAggregatorOutputBudgetTest,
    testing::Values(OutputWeights{"Software", &client_frame_cost::kSoftwareWeights},
                    OutputWeights{"GL", &client_frame_cost::kGLWeights},
                    OutputWeights{"Skia", &client_frame_cost::kSkiaWeights},
                    OutputWeights{"Unmeasured", &client_frame_cost::kUnmeasuredOutputWeights}),
    [](const testing::TestParamInfo<OutputWeights>& info) { return info.param.output; });

// Two clients whose frames pass the redraw limit are cut alike at it, the one drawn first taking
// nothing from the other, and the browser's frame is whole.
TEST_F(SurfaceAggregatorBudgetTest, ClientsPastTheRedrawLimitAreCutAlike) {
  for (const int64_t capacity : {int64_t{20'000'000}, int64_t{40'000'000}}) {
    SCOPED_TRACE(capacity);
    aggregator_.OverrideCostCapacityForTesting(capacity);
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

// Shapes that once drew more than anyone paid for, or cut an honest page beside them. Each
// hostile client (client 3) draws at most the redraw limit, through any nesting, copy or
// reference, and the good page (client 2) beside it stays whole.
TEST_F(SurfaceAggregatorBudgetTest, HostileShapesArePaidForEveryDraw) {
  const client_frame_cost::Weights& weights = aggregator_.cost_weights();
  struct Shape {
    const char* what;
    // Submits the hostile client's frames for frame `frame_number`; returns the surface the
    // browser shows, and the least a hostile quad drawn costs.
    std::function<std::pair<SurfaceId, int64_t>(uint32_t shape, int frame_number)> submit;
    // Whether the good page embeds the hostile surface instead of the browser.
    bool good_embeds = false;
  };
  // A surface of client 3 nesting `levels` levels of its own sinks, `fanout` embeddings each,
  // over one hostile quad at the bottom; each costs at least a pass.
  const auto nested = [&](uint32_t shape, int levels, int fanout) {
    SurfaceId inner = Put(FrameSinkId(3, 100 * shape), TilesOf({10, 10}, 1, kHostileColor));
    for (int level = 1; level <= levels; ++level) {
      std::vector<Placed> placed(static_cast<size_t>(fanout), Placed{inner, gfx::Rect(10, 10), true});
      inner = Put(FrameSinkId(3, 100 * shape + static_cast<uint32_t>(level)),
                  Embedding({10, 10}, placed));
    }
    return std::pair{inner, weights.pass};
  };
  const Shape shapes[] = {
      {"5 levels of 4 nested embeddings", [&](uint32_t s, int) { return nested(s, 5, 4); }},
      {"8 levels of 4 nested embeddings", [&](uint32_t s, int) { return nested(s, 8, 4); }},
      {"a wrapper of the good page drawn 20 times",
       [&](uint32_t shape, int) {
         const SurfaceId wrapper = Put(FrameSinkId(3, 100 * shape),
                                       Embedding(kPageSize, {{good_id_, gfx::Rect(kPageSize)}}));
         std::vector<Placed> placed(20, Placed{wrapper, gfx::Rect(kPageSize), true});
         return std::pair{Put(FrameSinkId(3, 100 * shape + 1), Embedding(kPageSize, placed)),
                          int64_t{0}};
       }},
      {"heavy and undrawable frames by turns from 10 sinks",
       [&](uint32_t shape, int frame_number) {
         std::vector<Placed> placed;
         for (uint32_t sink = 0; sink < 10; ++sink) {
           CompositorFrame frame = ManyPassesFrame(300);
           // A quad naming a resource the frame does not carry makes the frame undrawable.
           if (frame_number % 2 == 1) AddTextureQuad(frame.render_pass_list.back().get(), gfx::Rect(5, 5), 99);
           placed.push_back({Put(FrameSinkId(3, 100 * shape + sink), std::move(frame)),
                             gfx::Rect(kPageSize)});
         }
         return std::pair{Put(FrameSinkId(3, 100 * shape + 10), Embedding(kPageSize, placed)),
                          weights.pass};
       }},
      {"50 draws of a 3,001-quad surface in a pass drawn only for a copy",
       [&](uint32_t shape, int) {
         const SurfaceId tiles = Put(FrameSinkId(3, 100 * shape), TilesOf(kPageSize, 3001, kHostileColor));
         CompositorFrame frame = MakeFrame();
         CompositorRenderPass* copied = AddPass(frame, 2, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
         for (int i = 0; i < 50; ++i) {
           AddState(copied, gfx::Rect(kPageSize));
           AddSurfaceQuad(copied, gfx::Rect(kPageSize), tiles)->allow_merge = true;
         }
         copied->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
             CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
             base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
         CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
         AddState(root, gfx::Rect(kPageSize));
         AddSolidQuad(root, gfx::Rect(10, 10), kHostileColor);
         return std::pair{Put(FrameSinkId(3, 100 * shape + 1), std::move(frame)), weights.quad};
       }},
      {"a reference to the good page met before the page is drawn",
       [&](uint32_t shape, int) {
         CompositorFrame frame = ManyPassesFrame(3000);
         frame.metadata.referenced_surfaces.emplace_back(good_id_);
         return std::pair{Put(FrameSinkId(3, 100 * shape), std::move(frame)), weights.pass};
       }},
      {"the good page embeds 5 levels of 4 nested embeddings",
       [&](uint32_t s, int) { return nested(s, 5, 4); }, /*good_embeds=*/true},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto number = static_cast<uint32_t>(&shape - shapes) + 1;
    for (int frame_number = 0; frame_number < 4; ++frame_number) {
      SCOPED_TRACE(frame_number);
      base::HistogramTester histograms;
      int good_quads = 0;
      CompositorFrame good_frame = GoodFrame(&good_quads);
      const auto [hostile, least_cost] = shape.submit(number, frame_number);
      std::vector<Placed> placed = {{good_id_, gfx::Rect(gfx::Point(0, 80), kPageSize)}};
      if (shape.good_embeds) {
        AddState(good_frame.render_pass_list.back().get(), gfx::Rect(kPageSize));
        AddSurfaceQuad(good_frame.render_pass_list.back().get(), gfx::Rect(kPageSize), hostile);
      } else {
        placed.push_back({hostile, gfx::Rect(gfx::Point(960, 80), kPageSize)});
      }
      Submit(good_, std::move(good_frame));
      const AggregatedFrame frame = Aggregate(Put(kRootSink, Embedding(kBrowserSize, placed), number + 1));

      ExpectWhole(frame);
      // Once for the page, and once more for each draw of the wrapper the hostile client paid.
      const int good_drawn = CountSolidQuads(frame, kGoodColor);
      EXPECT_GE(good_drawn, good_quads);
      EXPECT_EQ(good_drawn % good_quads, 0);
      const int64_t capacity = aggregator_.redraw_limit();
      if (least_cost > 0) {
        EXPECT_LE(CountSolidQuads(frame, kHostileColor) * least_cost, capacity);
      } else {
        const int64_t page_cost = aggregator_.GetLatestFrameData(good_id_)->demand();
        EXPECT_LE((good_drawn / good_quads - 1) * page_cost, capacity);
      }
      // Walked no more often than paid for: every surface walked costs at least a pass, but
      // for the browser's and one overdrawn surface of each level.
      const int64_t walked =
          histograms.GetTotalSum("Compositing.SurfaceAggregator.PrewalkedSurfaceCount");
      EXPECT_LE(walked * weights.pass, capacity + 12 * weights.pass);
    }
  }
}

// A frame past the redraw limit costs what it draws: the pass it is merged into reserves no room
// for the quads left out.
TEST_F(SurfaceAggregatorBudgetTest, FramesPastTheRedrawLimitReserveNoRoom) {
  constexpr int64_t kCapacity = 40'000'000;
  aggregator_.OverrideCostCapacityForTesting(kCapacity);
  std::vector<Placed> placed;
  for (uint32_t client = 0; client < 10; ++client) {
    const SurfaceId id = MakeId(FrameSinkId(10 + client, 1));
    // Receiving it took all that one redraw may cost.
    Submit(CreateSurface(other_client_, id, kPageSize), TilesOf(kPageSize, 17001, kHostileColor),
           /*skip=*/0, /*arrival_cost=*/kCapacity * SurfaceAggregator::kRedrawLimitFrames);
    placed.push_back({id, gfx::Rect(kPageSize), /*merge=*/true});
  }
  for (int frame_number = 0; frame_number < 2; ++frame_number) {
    SCOPED_TRACE(frame_number);
    Submit(browser_, Embedding(kBrowserSize, placed, /*own_quads=*/10));
    const AggregatedFrame frame = Aggregate(browser_id_);
    EXPECT_EQ(CountSolidQuads(frame, kHostileColor), 0);
    EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 10);
    EXPECT_LT(frame.render_passes.back()->quad_list.capacity(), 100u);
  }
}

// A held client damages nothing on the display, whatever its frames say; drawn again after, all
// of it is damaged, for it shows what changed while it was held.
TEST_F(SurfaceAggregatorBudgetTest, AHeldClientDamagesNothingAndIsDamagedWholeWhenDrawnAgain) {
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  Submit(hostile_, ManyPassesFrame(10));
  (void)Aggregate(browser_id_);
  const gfx::Rect hostile_in_root(gfx::Point(960, 80), kPageSize);
  const gfx::Rect small_damage(5, 5);
  const gfx::Rect small_in_root = small_damage + hostile_in_root.OffsetFromOrigin();

  bool held = false;
  bool drawn_after_hold = false;
  // Two heavy frames put the client in debt; light ones follow until it is drawn again, and
  // one more.
  for (int frame_number = 0; frame_number < 50 && !drawn_after_hold; ++frame_number) {
    SCOPED_TRACE(frame_number);
    CompositorFrame hostile_frame = ManyPassesFrame(frame_number < 2 ? 10000 : 10);
    hostile_frame.render_pass_list.back()->damage_rect = small_damage;
    Submit(hostile_, std::move(hostile_frame));

    const AggregatedFrame frame = Aggregate(browser_id_);

    ExpectWhole(frame);
    const gfx::Rect& damage = frame.render_passes.back()->damage_rect;
    const ResolvedFrameData& hostile = *aggregator_.GetLatestFrameData(hostile_id_);
    if (hostile.kept_drawing() == KeptDrawing::kHold) {
      held = true;
      EXPECT_FALSE(damage.Intersects(small_in_root)) << damage.ToString();
    } else if (hostile.was_held()) {
      drawn_after_hold = true;
      EXPECT_TRUE(damage.Contains(hostile_in_root)) << damage.ToString();
    } else {
      EXPECT_TRUE(damage.Contains(small_in_root)) << damage.ToString();
    }
  }
  EXPECT_TRUE(held);
  ASSERT_TRUE(drawn_after_hold);
  // Out of debt and within its share again, its own damage tells.
  for (int frame_number = 0; frame_number < 50; ++frame_number) {
    CompositorFrame hostile_frame = ManyPassesFrame(10);
    hostile_frame.render_pass_list.back()->damage_rect = small_damage;
    Submit(hostile_, std::move(hostile_frame));
    const AggregatedFrame frame = Aggregate(browser_id_);
    if (KeptOf(hostile_id_) != KeptDrawing::kNone) continue;
    EXPECT_FALSE(frame.render_passes.back()->damage_rect.Contains(hostile_in_root));
    return;
  }
  ADD_FAILURE() << "never within its share again";
}

// A held client's drawing shows the surfaces it embeds as they were: once one moves on, the
// display keeps aggregating until the drawing is made again, though nothing else changes.
TEST_F(SurfaceAggregatorBudgetTest, AHeldDrawingWhoseEmbedMovedOnIsMadeAgain) {
  int good_quads = 0;
  const auto hostile_frame = [this](int passes) {
    CompositorFrame frame = ManyPassesFrame(passes);
    CompositorRenderPass* root = frame.render_pass_list.back().get();
    AddState(root, gfx::Rect(kPageSize));
    AddSurfaceQuad(root, gfx::Rect(kPageSize), good_id_);
    return frame;
  };
  Submit(good_, GoodFrame(&good_quads));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  // A heavy frame puts the hostile client in debt; drawn, it is held with nothing new to draw.
  Submit(hostile_, hostile_frame(10000));
  (void)Aggregate(browser_id_);
  (void)Aggregate(browser_id_);
  ASSERT_EQ(KeptOf(hostile_id_), KeptDrawing::kHold);
  ASSERT_FALSE(aggregator_.holds_undrawn_frames());
  // The good client moves on, drawn in its own place; the hostile one sends nothing more.
  Submit(good_, GoodFrame(&good_quads));
  (void)Aggregate(browser_id_);
  for (int frame_number = 0; frame_number < 100; ++frame_number) {
    (void)Aggregate(browser_id_);
    if (KeptOf(hostile_id_) != KeptDrawing::kHold) return;
    EXPECT_TRUE(aggregator_.holds_undrawn_frames()) << frame_number;
  }
  ADD_FAILURE() << "never drawn again";
}

// With a renderer that tells what it keeps, a held surface goes into the frame as its root pass
// alone and empty, the drawing shown again; when the renderer let the drawing go, or a copy asks
// for the surface, it is drawn again whole instead.
TEST_F(SurfaceAggregatorBudgetTest, AHeldSurfaceWhoseDrawingIsKeptGoesInEmpty) {
  std::set<AggregatedRenderPassId> kept_by_renderer;
  aggregator_.SetKeptDrawingQuery(base::BindRepeating(
      [](const std::set<AggregatedRenderPassId>* kept, AggregatedRenderPassId id) {
        return kept->contains(id);
      },
      base::Unretained(&kept_by_renderer)));
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  const auto aggregate = [&] {
    Submit(hostile_, ManyPassesFrame(300));
    AggregatedFrame frame = Aggregate(browser_id_);
    // As a renderer keeps the passes it was asked to keep.
    for (const auto& pass : frame.render_passes) {
      if (pass->cache_render_pass) kept_by_renderer.insert(pass->id);
    }
    return frame;
  };
  const AggregatedFrame drawn = aggregate();
  ASSERT_EQ(KeptOf(hostile_id_), KeptDrawing::kRedraw);
  EXPECT_EQ(CountSolidQuads(drawn, kHostileColor), 300);

  const AggregatedFrame held = aggregate();
  ASSERT_EQ(KeptOf(hostile_id_), KeptDrawing::kHold);
  ExpectWhole(held);
  const AggregatedRenderPass* kept = RootPassOf(held, hostile_id_);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->cache_render_pass);
  EXPECT_FALSE(kept->has_damage_from_contributing_content);
  EXPECT_TRUE(kept->quad_list.empty());
  EXPECT_EQ(CountSolidQuads(held, kHostileColor), 0);
  EXPECT_EQ(held.render_passes.size(), drawn.render_passes.size() - 300);
  EXPECT_EQ(CountSolidQuads(held, kGoodColor), good_quads);

  // The renderer let the drawing go.
  kept_by_renderer.clear();
  const AggregatedFrame redrawn = aggregate();
  EXPECT_EQ(KeptOf(hostile_id_), KeptDrawing::kRedraw);
  EXPECT_EQ(CountSolidQuads(redrawn, kHostileColor), 300);

  // A copy asked for while it is held waits for its next drawing.
  hostile_->RequestCopyOfOutputOnRootRenderPass(std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
  bool was_held = false;
  for (int frame_number = 0; frame_number < 50; ++frame_number) {
    const AggregatedFrame frame = aggregate();
    const AggregatedRenderPass* pass = RootPassOf(frame, hostile_id_);
    ASSERT_TRUE(pass);
    if (KeptOf(hostile_id_) == KeptDrawing::kHold) {
      was_held = true;
      EXPECT_TRUE(pass->copy_requests.empty());
      continue;
    }
    EXPECT_TRUE(was_held);
    EXPECT_EQ(pass->copy_requests.size(), 1u);
    return;
  }
  ADD_FAILURE() << "never drawn again";
}

// A redraw that costs a client several shares is spread over frames: its passes are drawn
// ahead, a share's worth a frame in drawing order, into kept passes, while its kept drawing is
// shown; then its root pass draws over them. The client sends a new frame every frame; until
// the drawing is done, its new frames wait. Passes it leaves as they were stay kept: once
// drawn, only its root pass is drawn again, every frame. Passes it changes are drawn again, as
// the next spread drawing. Nothing is shown in part, and the good client beside it is drawn
// whole every frame.
TEST_F(SurfaceAggregatorBudgetTest, AHeavyRedrawIsSpreadOverFramesPassByPass) {
  KeepPassesAsARenderer();
  constexpr int kPasses = 200;
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(hostile_, ChainedPassesFrame(kPasses));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  (void)Aggregate(browser_id_);
  const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
  const int64_t hostile_demand = aggregator_.GetLatestFrameData(hostile_id_)->demand();
  // The good client's demand is its share; the rest, a few times less than it asks, the
  // other's.
  aggregator_.OverrideCostCapacityForTesting(2 * good_demand);
  ASSERT_GT(hostile_demand, 5 * good_demand);

  for (const bool passes_change : {false, true}) {
    SCOPED_TRACE(passes_change ? "new frames change every pass" : "new frames change the root");
    hostile_id_ = MakeId(FrameSinkId(40 + passes_change, 1));
    hostile_ = CreateSurface(other_client_, hostile_id_, kPageSize);
    Submit(browser_, BrowserFrame(/*merge_clients=*/false));
    kept_by_renderer_.clear();
    int completed = 0;
    int most_drawn = 0;
    int held_back = 0;
    for (int frame_number = 0; frame_number < 60; ++frame_number) {
      Submit(good_, GoodFrame(&good_quads));
      // While its drawing is unfinished, the frame it draws stays: the new one waits.
      const uint64_t active = hostile_->GetActiveFrameIndex();
      const bool held = hostile_->is_active_frame_held();
      if (passes_change) {
        // It sends a frame every frame, waiting for nothing.
        Submit(hostile_, ChainedPassesFrame(kPasses));
      } else if (hostile_->HasPendingFrame()) {
        // It waits for its frame to be taken, by a begin frame, and acknowledged once drawn.
        hostile_->ActivateIfDue();
      } else {
        CompositorFrame hostile_frame = ChainedPassesFrame(kPasses);
        for (size_t i = 0; i + 1 < hostile_frame.render_pass_list.size(); ++i)
          hostile_frame.render_pass_list[i]->damage_rect = gfx::Rect();
        Submit(hostile_, std::move(hostile_frame));
      }
      if (held) {
        EXPECT_EQ(hostile_->GetActiveFrameIndex(), active);
        ++held_back;
      }
      const AggregatedFrame frame = Aggregate(browser_id_);
      ExpectWhole(frame, /*passes_drawn_ahead=*/true);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
      const int drawn = CountSolidQuads(frame, kHostileColor);
      // A pass that goes in empty shows what the renderer kept of it.
      for (const auto& pass : frame.render_passes) {
        if (!pass->quad_list.empty()) continue;
        EXPECT_TRUE(pass->cache_render_pass);
        EXPECT_FALSE(pass->has_damage_from_contributing_content);
        EXPECT_TRUE(kept_by_renderer_.contains(pass->id));
      }
      const AggregatedRenderPass* root = RootPassOf(frame, hostile_id_);
      ASSERT_TRUE(root);
      // The first frame draws it whole: it has no drawing kept yet.
      if (frame_number > 0) {
        most_drawn = std::max(most_drawn, drawn);
        completed += !root->quad_list.empty();
      }
      RendererDrew(frame);
    }
    // A share's worth of the redraw a frame, however often its passes change.
    EXPECT_LE(most_drawn, kPasses / 3);
    if (passes_change) {
      // Each drawing finishes, of the frame it began with, in about as many frames as its
      // cost is shares.
      EXPECT_GE(completed, 5);
      EXPECT_GE(held_back, 30);
    } else {
      // Then its root pass alone, within its share, and no frame waits.
      EXPECT_GE(completed, 40);
      EXPECT_LE(held_back, 10);
    }
  }

  // Shown no more in the middle of a drawing, the surface is let go: its waiting frame is taken.
  Surface* const shown_no_more = hostile_;
  for (int i = 0; i < 10 && !shown_no_more->is_active_frame_held(); ++i) {
    Submit(hostile_, ChainedPassesFrame(kPasses));
    RendererDrew(Aggregate(browser_id_));
  }
  ASSERT_TRUE(shown_no_more->is_active_frame_held());
  Submit(hostile_, ChainedPassesFrame(kPasses));
  hostile_id_ = MakeId(FrameSinkId(50, 1));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  (void)Aggregate(browser_id_);
  EXPECT_FALSE(shown_no_more->is_active_frame_held());
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(shown_no_more->HasPendingFrame());
}

// A pass that shows another surface may show it changed while its own client's frame stays the
// same: it is never kept ahead, but drawn with the root pass, whole, each time that is drawn.
TEST_F(SurfaceAggregatorBudgetTest, APassShowingASurfaceIsDrawnWithTheRootPass) {
  KeepPassesAsARenderer();
  constexpr uint64_t kShowingPass = 1000;
  const auto hostile_frame = [&] {
    CompositorFrame frame = ChainedPassesFrame(200);
    const gfx::Rect rect(100, 100);
    CompositorRenderPass* showing = AddPass(frame, kShowingPass, rect, gfx::Rect());
    AddState(showing, rect);
    AddSurfaceQuad(showing, rect, good_id_);
    // Before the root pass, which stays last.
    std::iter_swap(frame.render_pass_list.end() - 2, frame.render_pass_list.end() - 1);
    for (size_t i = 0; i + 1 < frame.render_pass_list.size(); ++i)
      frame.render_pass_list[i]->damage_rect = gfx::Rect();
    CompositorRenderPass* root = frame.render_pass_list.back().get();
    AddState(root, rect);
    AddPassQuad(root, rect, kShowingPass);
    return frame;
  };
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(hostile_, hostile_frame());
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  (void)Aggregate(browser_id_);
  const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
  aggregator_.OverrideCostCapacityForTesting(3 * good_demand);
  const AggregatedRenderPassId showing_id =
      aggregator_.GetLatestFrameData(hostile_id_)
          ->GetRenderPassDataById(CompositorRenderPassId::FromUnsafeValue(kShowingPass))
          .remapped_id();

  int drawn_over_kept_passes = 0;
  for (int frame_number = 0; frame_number < 40; ++frame_number) {
    Submit(good_, GoodFrame(&good_quads));
    Submit(hostile_, hostile_frame());
    const AggregatedFrame frame = Aggregate(browser_id_);
    ExpectWhole(frame, /*passes_drawn_ahead=*/true);
    const AggregatedRenderPass* root = RootPassOf(frame, hostile_id_);
    ASSERT_TRUE(root);
    const AggregatedRenderPass* showing = nullptr;
    int kept_passes = 0;
    for (const auto& pass : frame.render_passes) {
      if (pass->id == showing_id) showing = pass.get();
      kept_passes += pass->quad_list.empty() && pass->cache_render_pass;
    }
    if (showing) {
      EXPECT_FALSE(showing->quad_list.empty());
    }
    if (!root->quad_list.empty()) {
      ASSERT_TRUE(showing);
      drawn_over_kept_passes += kept_passes > 100;
    }
    RendererDrew(frame);
  }
  EXPECT_GT(drawn_over_kept_passes, 3);
}

// One pass that alone costs several shares, the root pass or a pass it shows: a share's worth of
// its quads is drawn a frame, back to front, each run over what the texture kept of the runs
// before, and the drawing is shown only once every quad is drawn, each once and in the order the
// client gave. A sorting context's quads are drawn in one run, sorted together. Let go of by the
// renderer midway, the pass is drawn again from its back.
TEST_F(SurfaceAggregatorBudgetTest, APassAloneBeyondAShareIsDrawnAFewQuadsAFrame) {
  constexpr int kQuads = 6000;
  struct Case {
    const char* what;
    bool in_child_pass;
    // Quads of a sorting context; none where 0.
    int context_size;
  };
  // The quads of the root pass, or of a pass of the page's size that the root pass shows.
  const auto hostile_frame = [](const Case& c) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* quads = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
    for (int i = 0; i < kQuads; ++i) {
      AddState(quads, gfx::Rect(200, 100),
               gfx::Transform::MakeTranslation(i % 90 * 10, i / 90 % 90 * 10))
          ->sorting_context_id = c.context_size ? 1 + i / c.context_size : 0;
      AddSolidQuad(quads, gfx::Rect(200, 100), kHostileColor);
    }
    if (!c.in_child_pass) return frame;
    frame.render_pass_list.back()->id = CompositorRenderPassId::FromUnsafeValue(2);
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kPageSize), gfx::Rect(kPageSize));
    AddState(root, gfx::Rect(kPageSize));
    AddPassQuad(root, gfx::Rect(kPageSize), 2);
    return frame;
  };
  // The quad's place in the client's list, from where the frame puts it.
  const auto index_of = [](const DrawQuad* quad) {
    const gfx::Vector2dF at = quad->shared_quad_state->quad_to_target_transform.To2dTranslation();
    return static_cast<int>(at.y()) / 10 * 90 + static_cast<int>(at.x()) / 10;
  };
  const Case cases[] = {{"the root pass", false, 0},
                        {"a pass the root pass shows", true, 0},
                        {"the root pass, in sorting contexts of 7 quads", false, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepPassesAsARenderer();
    aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
    int good_quads = 0;
    Submit(good_, GoodFrame(&good_quads));
    Submit(hostile_, hostile_frame(c));
    Submit(browser_, BrowserFrame(/*merge_clients=*/false));
    RendererDrew(Aggregate(browser_id_));
    const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
    aggregator_.OverrideCostCapacityForTesting(2 * good_demand);
    ASSERT_GT(aggregator_.GetLatestFrameData(hostile_id_)->demand(), 5 * good_demand);

    // Quads drawn ahead since the drawing last shown, back to front.
    std::vector<int> drawn;
    int most_in_a_frame = 0;
    int shown = 0;
    int restarts = 0;
    bool lost_midway = false;
    AggregatedRenderPassId drawn_into;
    // The sorting contexts of the runs drawn since the drawing last shown.
    std::set<int> contexts_drawn;
    for (int frame_number = 0; frame_number < 60; ++frame_number) {
      SCOPED_TRACE(testing::Message() << "frame " << frame_number);
      Submit(good_, GoodFrame(&good_quads));
      if (!hostile_->HasPendingFrame() && !hostile_->is_active_frame_held())
        Submit(hostile_, hostile_frame(c));
      hostile_->ActivateIfDue();
      const AggregatedFrame frame = Aggregate(browser_id_);
      ExpectWhole(frame, /*passes_drawn_ahead=*/true);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), good_quads);
      const AggregatedRenderPass* root = RootPassOf(frame, hostile_id_);
      ASSERT_TRUE(root);
      // Its quads go on in a pass of their own: the root pass starts afresh, so that it is drawn
      // though the renderer holds no earlier drawing of it.
      EXPECT_FALSE(root->continues_kept_drawing);
      int in_this_frame = 0;
      for (const auto& pass : frame.render_passes) {
        // The first frame draws it whole: it has no drawing kept yet.
        if (pass.get() == root || frame_number == 0) continue;
        if (pass->quad_list.empty() ||
            pass->quad_list.front()->material != DrawQuad::Material::kSolidColor ||
            SolidColorDrawQuad::MaterialCast(pass->quad_list.front())->color != kHostileColor) {
          continue;
        }
        // Each run is drawn over the runs before it, the first over a cleared texture.
        EXPECT_EQ(pass->continues_kept_drawing, !drawn.empty());
        EXPECT_TRUE(pass->cache_render_pass);
        drawn_into = pass->id;
        std::set<int> contexts;
        for (auto it = pass->quad_list.rbegin(); it != pass->quad_list.rend(); ++it) {
          drawn.push_back(index_of(*it));
          contexts.insert((*it)->shared_quad_state->sorting_context_id);
        }
        for (const int context : contexts) {
          if (context == 0) continue;
          EXPECT_TRUE(contexts_drawn.insert(context).second) << context;
        }
        in_this_frame += static_cast<int>(pass->quad_list.size());
      }
      // A drawing that lost its texture goes on in larger steps.
      if (!lost_midway) most_in_a_frame = std::max(most_in_a_frame, in_this_frame);
      if (!root->quad_list.empty() && frame_number > 0) {
        // Shown at last, in one quad of what was drawn ahead, every quad drawn once in order.
        ++shown;
        std::vector<int> expected(kQuads);
        for (int i = 0; i < kQuads; ++i) expected[i] = kQuads - 1 - i;
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(root->quad_list.size(), 1u);
        drawn.clear();
        contexts_drawn.clear();
        lost_midway = false;
      }
      RendererDrew(frame);
      // Midway through the third drawing, the renderer lets go of what it drew.
      if (shown == 2 && drawn.size() > kQuads / 3 && restarts == 0) {
        ++restarts;
        drawn.clear();
        contexts_drawn.clear();
        kept_by_renderer_.erase(drawn_into);
        lost_midway = true;
      }
    }
    EXPECT_GE(shown, 3);
    EXPECT_EQ(restarts, 1);
    EXPECT_LE(most_in_a_frame, kQuads / 4);
    EXPECT_GT(most_in_a_frame, 0);
  }
}

// Filters are applied where a pass is drawn: a spread drawing applies those of each pass drawn
// ahead in a pass of its own, in the step that draws the pass, and the root pass draws the
// results as they are. Its last step then filters nothing, and no step filters much more than a
// share's worth. A new frame that only filters a kept pass otherwise has it drawn again; a pass
// drawn by two quads is filtered by each, as the client sent it.
TEST_F(SurfaceAggregatorBudgetTest, FiltersOfPassesDrawnAheadAreAppliedAheadInPassesOfTheirOwn) {
  KeepPassesAsARenderer();
  constexpr int kPasses = 60;
  const cc::FilterOperations blur = OneFilter(cc::FilterOperation::CreateBlurFilter(3.f));
  const cc::FilterOperations grayscale =
      OneFilter(cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.f));
  aggregator_.OverrideCostCapacityForTesting(int64_t{1} << 40);
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(hostile_, PassesFrame(kPasses, 1, blur, {}));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  (void)Aggregate(browser_id_);
  const int64_t good_demand = aggregator_.GetLatestFrameData(good_id_)->demand();
  aggregator_.OverrideCostCapacityForTesting(2 * good_demand);
  ASSERT_GT(aggregator_.GetLatestFrameData(hostile_id_)->demand(), 5 * good_demand);

  // The passes of a frame by id, and how many quads of the client's apply filters.
  struct Look {
    std::map<AggregatedRenderPassId, const AggregatedRenderPass*> passes;
    int filtering_quads = 0;
  };
  const auto look_at = [&](const AggregatedFrame& frame) {
    Look look;
    const std::optional<uint32_t> client = RootPassOf(frame, hostile_id_)->client_id;
    for (const auto& pass : frame.render_passes) {
      look.passes[pass->id] = pass.get();
      if (pass->client_id != client) continue;
      for (const DrawQuad* quad : pass->quad_list) {
        if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
        const AggregatedRenderPass* drawn =
            look.passes.at(AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
        look.filtering_quads += !drawn->filters.IsEmpty();
      }
    }
    return look;
  };
  bool first_frame = true;
  const auto send_frames = [&](int frames, const cc::FilterOperations& filters, int* most_filtering,
                               int* completed) {
    for (int frame_number = 0; frame_number < frames; ++frame_number) {
      SCOPED_TRACE(testing::Message() << "frame " << frame_number);
      Submit(good_, GoodFrame(&good_quads));
      if (!hostile_->HasPendingFrame() && !hostile_->is_active_frame_held()) {
        CompositorFrame hostile_frame = PassesFrame(kPasses, 1, filters, {});
        for (size_t i = 0; i + 1 < hostile_frame.render_pass_list.size(); ++i)
          hostile_frame.render_pass_list[i]->damage_rect = gfx::Rect();
        Submit(hostile_, std::move(hostile_frame));
      }
      hostile_->ActivateIfDue();
      const AggregatedFrame frame = Aggregate(browser_id_);
      ExpectWhole(frame, /*passes_drawn_ahead=*/true);
      const AggregatedRenderPass* root = RootPassOf(frame, hostile_id_);
      ASSERT_TRUE(root);
      RendererDrew(frame);
      // The first frame draws it whole: it has no drawing kept yet.
      if (first_frame) {
        first_frame = false;
        continue;
      }
      const Look look = look_at(frame);
      *most_filtering = std::max(*most_filtering, look.filtering_quads);
      if (!root->quad_list.empty()) {
        ++*completed;
        // Drawn over the results, kept, filtering nothing itself.
        for (const DrawQuad* quad : root->quad_list) {
          if (quad->material != DrawQuad::Material::kAggregatedRenderPass) continue;
          const AggregatedRenderPass* drawn =
              look.passes.at(AggregatedRenderPassDrawQuad::MaterialCast(quad)->render_pass_id);
          EXPECT_TRUE(drawn->filters.IsEmpty());
          EXPECT_TRUE(drawn->cache_render_pass);
        }
      }
    }
  };
  int most_filtering = 0;
  int completed = 0;
  send_frames(20, blur, &most_filtering, &completed);
  EXPECT_GE(completed, 3);
  EXPECT_LE(most_filtering, kPasses / 3);
  // Once drawn, the passes stay kept while the frames leave them as they were: nothing is
  // filtered again.
  most_filtering = 0;
  send_frames(5, blur, &most_filtering, &completed);
  EXPECT_EQ(most_filtering, 0);
  // Only their filters change: every pass is filtered again, spread as before.
  most_filtering = 0;
  completed = 0;
  send_frames(20, grayscale, &most_filtering, &completed);
  EXPECT_GE(completed, 2);
  EXPECT_GT(most_filtering, 0);
  EXPECT_LE(most_filtering, kPasses / 3);

  // Drawn twice, a pass is filtered by each quad drawing it, in the root pass's step. That
  // step alone costs more than a share: its quads are drawn ahead a few a frame, and the root
  // pass shows them once all are.
  int drawn_twice_completed = 0;
  int filtering_since_shown = 0;
  most_filtering = 0;
  for (int frame_number = 0; frame_number < 40; ++frame_number) {
    SCOPED_TRACE(testing::Message() << "drawn twice, frame " << frame_number);
    Submit(good_, GoodFrame(&good_quads));
    if (!hostile_->HasPendingFrame()) Submit(hostile_, PassesFrame(kPasses / 2, 2, blur, {}));
    hostile_->ActivateIfDue();
    const AggregatedFrame frame = Aggregate(browser_id_);
    ExpectWhole(frame, /*passes_drawn_ahead=*/true);
    const AggregatedRenderPass* root = RootPassOf(frame, hostile_id_);
    ASSERT_TRUE(root);
    const int filtering = look_at(frame).filtering_quads;
    most_filtering = std::max(most_filtering, filtering);
    filtering_since_shown += filtering;
    // Shown at last: every quad drawn ahead since the last drawing shown filtered once.
    if (!root->quad_list.empty() && filtering_since_shown > 0) {
      ++drawn_twice_completed;
      EXPECT_EQ(filtering_since_shown, kPasses);
      filtering_since_shown = 0;
    }
    RendererDrew(frame);
  }
  EXPECT_GE(drawn_twice_completed, 2);
  EXPECT_LE(most_filtering, kPasses / 3);
}

// A held client's new surface, taking over from a held one, shows the held drawing while its
// client is in debt, so moving to a new surface buys no drawing; drawn at last, all of it is
// damaged, whatever its frame says changed.
TEST_F(SurfaceAggregatorBudgetTest, ASurfaceTakingOverFromAHeldOneShowsItsDrawingUntilDrawn) {
  int good_quads = 0;
  Submit(good_, GoodFrame(&good_quads));
  Submit(browser_, BrowserFrame(/*merge_clients=*/false));
  for (int frame_number = 0; frame_number < 2; ++frame_number) {
    Submit(hostile_, ManyPassesFrame(10000));
    (void)Aggregate(browser_id_);
  }
  ASSERT_EQ(KeptOf(hostile_id_), KeptDrawing::kHold);
  const SurfaceId held_id = hostile_id_;

  // The client's next surface says only a corner changed.
  hostile_id_ = MakeId(kOtherSink, /*parent=*/2);
  Surface* next = CreateSurface(other_client_, hostile_id_, kPageSize);
  next->SetPreviousFrameSurface(hostile_);
  const auto submit_next = [&] {
    CompositorFrame next_frame = ManyPassesFrame(10);
    next_frame.render_pass_list.back()->damage_rect = gfx::Rect(5, 5);
    Submit(next, std::move(next_frame));
    CompositorFrame browser_frame = BrowserFrame(/*merge_clients=*/false);
    browser_frame.render_pass_list.back()->damage_rect = gfx::Rect();
    Submit(browser_, std::move(browser_frame));
    return Aggregate(browser_id_);
  };
  const AggregatedFrame shown_instead = submit_next();
  ExpectWhole(shown_instead);
  EXPECT_EQ(aggregator_.GetLatestFrameData(held_id)->kept_drawing(), KeptDrawing::kHold);
  EXPECT_TRUE(RootPassOf(shown_instead, held_id));
  EXPECT_FALSE(RootPassOf(shown_instead, hostile_id_));

  for (int frame_number = 0; frame_number < 50; ++frame_number) {
    const AggregatedFrame frame = submit_next();
    // Still shown as the surface it took over from was drawn.
    if (!RootPassOf(frame, hostile_id_)) continue;
    ExpectWhole(frame);
    EXPECT_EQ(CountSolidQuads(frame, kHostileColor), 10);
    EXPECT_TRUE(frame.render_passes.back()->damage_rect.Contains(
        gfx::Rect(gfx::Point(960, 80), kPageSize)));
    return;
  }
  ADD_FAILURE() << "the new surface was never drawn";
}

// The drawings kept of clients beyond their share take at most two display areas a client and
// four in all. Past them the oldest is not kept, and a held surface with nothing kept is left
// out, its embedder's background shown, until its client has paid for its next drawing: every
// surface is drawn whole, shown as last drawn or left out, and drawn again in its turn.
TEST_F(SurfaceAggregatorBudgetTest, KeptDrawingsAreBoundedPerClientAndInAll) {
  KeepPassesAsARenderer();
  struct Case {
    const char* name;
    // The client of each display-sized surface.
    std::vector<uint32_t> clients;
  };
  const Case cases[] = {
      {"one client, three surfaces", {50, 50, 50}},
      {"five clients, one surface each", {60, 61, 62, 63, 64}},
  };
  const int64_t display_area = gfx::Rect(kBrowserSize).size().GetArea();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto color_of = [](size_t i) { return SkColorSetRGB(200, static_cast<uint8_t>(i), 0); };
    std::vector<Placed> placed;
    for (size_t i = 0; i < c.clients.size(); ++i) {
      placed.push_back({Put(FrameSinkId(c.clients[i], 1 + static_cast<uint32_t>(i)),
                            TilesOf(kBrowserSize, 500, color_of(i))),
                        gfx::Rect(kBrowserSize)});
    }
    const auto aggregate = [&] {
      Submit(browser_, Embedding(kBrowserSize, placed));
      AggregatedFrame frame = Aggregate(browser_id_);
      RendererDrew(frame);
      return frame;
    };
    // Room for each client's frames a third of the time.
    aggregator_.OverrideCostCapacityForTesting(std::nullopt);
    (void)aggregate();
    int64_t cost = 0;
    for (const Placed& each : placed) cost += aggregator_.GetLatestFrameData(each.id)->drawn_cost();
    aggregator_.OverrideCostCapacityForTesting(cost / 3);

    std::vector<int> drawn(placed.size(), 0);
    int left_out = 0;
    for (int frame_number = 0; frame_number < 30; ++frame_number) {
      SCOPED_TRACE(frame_number);
      const AggregatedFrame frame = aggregate();
      ExpectWhole(frame);
      std::map<uint32_t, int64_t> kept_area;
      int64_t kept_in_all = 0;
      for (size_t i = 0; i < placed.size(); ++i) {
        const int quads = CountSolidQuads(frame, color_of(i));
        const AggregatedRenderPass* root_pass = RootPassOf(frame, placed[i].id);
        const KeptDrawing kept = KeptOf(placed[i].id);
        if (quads > 0) {
          EXPECT_EQ(quads, 500);
          ++drawn[i];
        } else if (root_pass) {
          // Shown as it was last drawn.
          EXPECT_EQ(kept, KeptDrawing::kHold);
          EXPECT_TRUE(root_pass->quad_list.empty());
        } else {
          EXPECT_EQ(kept, KeptDrawing::kNone);
          ++left_out;
        }
        if (kept == KeptDrawing::kNone) continue;
        kept_area[c.clients[i]] += display_area;
        kept_in_all += display_area;
      }
      for (const auto& [client, area] : kept_area) {
        EXPECT_LE(area, SurfaceAggregator::kKeptDrawingAreasPerClient * display_area) << client;
      }
      EXPECT_LE(kept_in_all, SurfaceAggregator::kKeptDrawingAreasInAll * display_area);
    }
    EXPECT_GT(left_out, 0);
    // None left out for good: each is drawn again after its first drawing.
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_GE(drawn[i], 3) << i;
  }
}

// Clients of small pages on a display that holds twice a page's root pass and 160 of its
// tiles.
class SurfaceAggregatorClientBudgetTest : public SurfaceAggregatorBudgetTest {
 protected:
  static constexpr gfx::Size kSmallPage{100, 100};
  static constexpr int64_t kSmallBudget = 1'378'000;

  SurfaceAggregatorClientBudgetTest() {
    aggregator_.OverrideCostCapacityForTesting(2 * kSmallBudget);
  }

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

// More sinks buy a client no more: its surfaces are drawn and held together, and four sinks of
// the same frame are redrawn less often than one; the good client is whole in every frame.
TEST_F(SurfaceAggregatorClientBudgetTest, AClientsSinksShareOneBudget) {
  int redraws_by_one_sink = 0;
  for (const uint32_t sinks : {1u, 4u}) {
    SCOPED_TRACE(sinks);
    // Sinks of their own, beside those of the fixture, of a client of its own.
    std::vector<SurfaceId> shown = {Show(FrameSinkId(2, 100 + sinks), TilesFrame(10, kGoodColor))};
    for (uint32_t sink = 0; sink < sinks; ++sink)
      shown.push_back(Show(FrameSinkId(3 + sinks, sink), TilesFrame(600, kHostileColor)));
    int redraws = 0;
    for (int frame_number = 0; frame_number < 12; ++frame_number) {
      // A new frame each time: an unchanged one is shown as it was kept.
      for (size_t i = 1; i < shown.size(); ++i)
        Submit(manager_.GetSurfaceForId(shown[i]), TilesFrame(600, kHostileColor));
      const AggregatedFrame frame = AggregateBrowser(EmbeddingFrame(shown));

      ExpectWhole(frame);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 10);
      EXPECT_EQ(KeptOf(shown[0]), KeptDrawing::kNone);
      EXPECT_EQ(CountSolidQuads(frame, kHostileColor), 600 * static_cast<int>(sinks));
      const KeptDrawing kept = KeptOf(shown[1]);
      for (size_t i = 2; i < shown.size(); ++i) EXPECT_EQ(KeptOf(shown[i]), kept);
      redraws += kept != KeptDrawing::kHold;
    }
    if (sinks == 1) {
      EXPECT_LT(redraws, 12);
      redraws_by_one_sink = redraws;
    } else {
      EXPECT_LT(redraws, redraws_by_one_sink);
    }
  }
}

// Many clients get no more than the display's capacity together: each is redrawn less often
// as clients are added, whether its tiles are drawn or sit in a pass nothing draws but a copy,
// while the browser's own quads and the good client are drawn in every frame.
TEST_F(SurfaceAggregatorClientBudgetTest, ManyClientsShareTheDisplaysCapacity) {
  aggregator_.OverrideCostCapacityForTesting(4 * kSmallBudget);
  for (const bool in_undrawn_pass : {false, true}) {
    SCOPED_TRACE(in_undrawn_pass ? "tiles in a pass nothing draws" : "tiles drawn");
    int redraws_alone = 0;
    for (const uint32_t clients : {1u, 7u}) {
      SCOPED_TRACE(clients);
      const uint32_t first_client = in_undrawn_pass ? 100 : 10;
      std::vector<SurfaceId> shown = {
          Show(FrameSinkId(2, first_client + clients), TilesFrame(10, kGoodColor))};
      for (uint32_t client = 0; client < clients; ++client) {
        shown.push_back(Show(FrameSinkId(first_client + 10 * clients + client, 1),
                             TilesFrame(1500, kHostileColor, in_undrawn_pass)));
      }
      int redraws = 0;
      for (int frame_number = 0; frame_number < 8; ++frame_number) {
        // A pass nothing draws is drawn only for a copy of it.
        for (size_t i = 1; in_undrawn_pass && i < shown.size(); ++i) {
          Surface* hostile = manager_.GetSurfaceForId(shown[i]);
          ASSERT_TRUE(hostile->RequestCopyOfOutputOnActiveFrameRenderPassId(
              std::make_unique<CopyOutputRequest>(
                  CopyOutputRequest::ResultFormat::RGBA,
                  CopyOutputRequest::ResultDestination::kSystemMemory,
                  base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})),
              CompositorRenderPassId::FromUnsafeValue(2)));
        }
        const AggregatedFrame frame = AggregateBrowser(EmbeddingFrame(shown, /*own_quads=*/1000));

        if (!in_undrawn_pass) ExpectWhole(frame);
        EXPECT_EQ(CountSolidQuads(frame, kBrowserColor), 1000);
        EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 10);
        EXPECT_EQ(KeptOf(shown[0]), KeptDrawing::kNone);
        for (size_t i = 1; i < shown.size(); ++i) redraws += KeptOf(shown[i]) != KeptDrawing::kHold;
      }
      if (clients == 1) {
        EXPECT_LT(redraws, 8);
        redraws_alone = redraws;
      } else {
        // Seven clients together are redrawn about as often as one alone.
        EXPECT_LE(redraws, redraws_alone + static_cast<int>(clients));
      }
    }
  }
}

// A surface drawn again is paid again, by the client whose frame draws it: what it shows many
// times costs it as much as many surfaces would, and showing another client's surface costs
// that client nothing beyond its first draw.
TEST_F(SurfaceAggregatorClientBudgetTest, EveryDrawOfASurfaceIsPaidByTheClientDrawingIt) {
  // Room for the owner's page and one draw of its surface, not for five.
  aggregator_.OverrideCostCapacityForTesting(3 * kSmallBudget);
  struct Case {
    const char* what;
    bool by_another_client;
  } const cases[] = {
      {"by its own client", false},
      {"by another client", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clients of each case's own, with no credit from the case before.
    const uint32_t owner = 5 + static_cast<uint32_t>(&c - cases) * 2;
    const uint32_t embedder_client = c.by_another_client ? owner + 1 : owner;
    const SurfaceId shown_often = Show(FrameSinkId(owner, 10), TilesFrame(30, kHostileColor));
    const SurfaceId owners_page = Show(FrameSinkId(owner, 11), TilesFrame(30, kGoodColor));
    CompositorFrame embedder_frame = MakeFrame();
    CompositorRenderPass* root =
        AddPass(embedder_frame, 1, gfx::Rect(kSmallPage), gfx::Rect(kSmallPage));
    AddState(root, gfx::Rect(kSmallPage));
    // Merged: each draw copies the surface's quads anew.
    for (int i = 0; i < 5; ++i) AddSurfaceQuad(root, gfx::Rect(kSmallPage), shown_often);
    const SurfaceId embedder = Show(FrameSinkId(embedder_client, 12), std::move(embedder_frame));

    bool owner_held = false;
    bool embedder_held = false;
    for (int frame_number = 0; frame_number < 10; ++frame_number) {
      const AggregatedFrame frame = AggregateBrowser(EmbeddingFrame({owners_page, embedder}));

      ExpectWhole(frame);
      // Kept, it is drawn once and shown five times; merged, copied five times.
      EXPECT_EQ(CountSolidQuads(frame, kHostileColor),
                KeptOf(shown_often) == KeptDrawing::kNone ? 5 * 30 : 30);
      EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 30);
      owner_held |= KeptOf(owners_page) == KeptDrawing::kHold;
      embedder_held |= KeptOf(embedder) == KeptDrawing::kHold;
    }
    EXPECT_TRUE(embedder_held);
    EXPECT_EQ(owner_held, !c.by_another_client);
  }
}

// Beyond its share, a client whose frame does not change is drawn once and then shown as kept:
// drawing it again would show the same. A new frame, or new colour spaces of the display, are
// drawn again once paid for.
TEST_F(SurfaceAggregatorClientBudgetTest, AnUnchangedFrameBeyondItsShareIsDrawnOnce) {
  const SurfaceId page = Show(FrameSinkId(5, 1), TilesFrame(600, kHostileColor));
  Submit(browser_, EmbeddingFrame({page}));
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a new frame",
       [&] { Submit(manager_.GetSurfaceForId(page), TilesFrame(600, kHostileColor)); }},
      {"the display's colour spaces",
       [&] {
         aggregator_.SetDisplayColorSpaces(
             gfx::DisplayColorSpaces(gfx::ColorSpace::CreateHDR10(), gfx::BufferFormat::RGBA_8888));
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    int drawn = 0;
    for (int frame_number = 0; frame_number < 24; ++frame_number) {
      ExpectWhole(Aggregate(browser_id_));
      drawn += KeptOf(page) == KeptDrawing::kRedraw;
    }
    EXPECT_LE(drawn, 1);
    EXPECT_NE(KeptOf(page), KeptDrawing::kNone);
    change();
    int waited = 0;
    while (KeptOf(page) != KeptDrawing::kRedraw && waited < 24) {
      ExpectWhole(Aggregate(browser_id_));
      ++waited;
    }
    EXPECT_LT(waited, 24);
  }
}

// With no frame changed, the shares follow the capacity: a client held while its page costs
// more than its share is drawn in every frame once the capacity holds the page, and held again
// once it no longer does.
TEST_F(SurfaceAggregatorClientBudgetTest, SharesFollowTheCapacityWhileNoFrameChanges) {
  const SurfaceId page = Show(FrameSinkId(5, 1), TilesFrame(600, kHostileColor));
  Submit(browser_, EmbeddingFrame({page}));
  for (const bool fits : {false, true, false}) {
    SCOPED_TRACE(fits ? "the capacity holds the page" : "it does not");
    aggregator_.OverrideCostCapacityForTesting((fits ? 100 : 2) * kSmallBudget);
    int held = 0;
    for (int frame_number = 0; frame_number < 12; ++frame_number) {
      ExpectWhole(Aggregate(browser_id_));
      held += KeptOf(page) == KeptDrawing::kHold;
    }
    if (fits) {
      EXPECT_EQ(held, 0);
    } else {
      EXPECT_GT(held, 0);
    }
  }
}

// A plan is kept while nothing it was made from changes; each change below must show in the
// next frame, though no frame of the browser's arrives with it.
enum class SurfaceChange {
  kNewFrame,
  kFirstFrame,
  kInterpolatedFrame,
  kCopyOfReferencedSurface,
  kOtherRoot,
};

struct KeptPlanCase {
  const char* name;
  SurfaceChange change;
  // The quads of the changed colour the next frame draws.
  int changed_quads;
};

class SurfaceAggregatorKeptPlanTest : public SurfaceAggregatorClientBudgetTest,
                                      public testing::WithParamInterface<KeptPlanCase> {
 protected:
  static constexpr SkColor kChangedColor = SK_ColorBLACK;

  SurfaceAggregatorKeptPlanTest()
      : page_id_(MakeId(FrameSinkId(5, 1))),
        late_id_(MakeId(FrameSinkId(6, 1))),
        copied_id_(MakeId(FrameSinkId(7, 1))),
        inner_id_(MakeId(FrameSinkId(8, 1))) {
    page_ = CreateSurface(other_client_, page_id_, kSmallPage);
    Submit(page_, TilesFrame(10, kGoodColor));
    // Embedded, with no frame yet.
    late_ = CreateSurface(other_client_, late_id_, kSmallPage);
    // Only referenced, and embedding a surface nothing else draws.
    copied_ = CreateSurface(other_client_, copied_id_, kSmallPage);
    CompositorFrame copied_frame = TilesFrame(1, kGoodColor);
    AddSurfaceQuad(copied_frame.render_pass_list.back().get(), gfx::Rect(kSmallPage), inner_id_);
    Submit(copied_, std::move(copied_frame));
    Submit(CreateSurface(other_client_, inner_id_, kSmallPage), TilesFrame(3, kChangedColor));
    CompositorFrame browser_frame = EmbeddingFrame({page_id_, late_id_});
    browser_frame.metadata.referenced_surfaces.emplace_back(copied_id_);
    Submit(browser_, std::move(browser_frame));
  }

  // Returns the root to draw next.
  SurfaceId Make(SurfaceChange change) {
    switch (change) {
      case SurfaceChange::kNewFrame:
        Submit(page_, TilesFrame(4, kChangedColor));
        break;
      case SurfaceChange::kFirstFrame:
        Submit(late_, TilesFrame(5, kChangedColor));
        break;
      case SurfaceChange::kInterpolatedFrame:
        page_->SetInterpolatedFrame(TilesFrame(6, kChangedColor));
        break;
      case SurfaceChange::kCopyOfReferencedSurface:
        copied_->RequestCopyOfOutputOnRootRenderPass(std::make_unique<CopyOutputRequest>(
            CopyOutputRequest::ResultFormat::RGBA,
            CopyOutputRequest::ResultDestination::kSystemMemory,
            base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
        break;
      case SurfaceChange::kOtherRoot: {
        const SurfaceId root_id = MakeId(kRootSink, 2);
        Submit(CreateSurface(root_client_, root_id, kBrowserSize), EmbeddingFrame({inner_id_}));
        return root_id;
      }
    }
    return browser_id_;
  }

  const SurfaceId page_id_;
  const SurfaceId late_id_;
  const SurfaceId copied_id_;
  const SurfaceId inner_id_;
  Surface* page_ = nullptr;
  Surface* late_ = nullptr;
  Surface* copied_ = nullptr;
};

TEST_P(SurfaceAggregatorKeptPlanTest, AKeptPlanGivesWayToAChangeOfTheSurfaces) {
  for (int frame_number = 0; frame_number < 3; ++frame_number) {
    const AggregatedFrame frame = Aggregate(browser_id_);
    EXPECT_EQ(CountSolidQuads(frame, kGoodColor), 10);
    EXPECT_EQ(CountSolidQuads(frame, kChangedColor), 0);
  }
  const AggregatedFrame frame = Aggregate(Make(GetParam().change));
  ExpectWhole(frame);
  EXPECT_EQ(CountSolidQuads(frame, kChangedColor), GetParam().changed_quads);
}

INSTANTIATE_TEST_SUITE_P(
    , SurfaceAggregatorKeptPlanTest,
    testing::Values(KeptPlanCase{"NewFrame", SurfaceChange::kNewFrame, 4},
                    KeptPlanCase{"FirstFrame", SurfaceChange::kFirstFrame, 5},
                    KeptPlanCase{"InterpolatedFrame", SurfaceChange::kInterpolatedFrame, 6},
                    // The copy draws the surface the referenced one embeds.
                    KeptPlanCase{"CopyOfReferencedSurface", SurfaceChange::kCopyOfReferencedSurface,
                                 3},
                    KeptPlanCase{"OtherRoot", SurfaceChange::kOtherRoot, 3}),
    [](const testing::TestParamInfo<KeptPlanCase>& info) { return info.param.name; });

}  // namespace
}  // namespace loom::test
