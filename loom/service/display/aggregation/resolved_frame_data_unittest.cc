#include "loom/service/display/aggregation/resolved_frame_data.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display/aggregation/surface_aggregator_test_base.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "platform/gfx/color_space.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ResolvedFrameDataTest : public SurfaceAggregatorTestBase {
 protected:
  static constexpr gfx::Size kSize{100, 80};
  // Far more than any frame of these tests costs: nothing is cut.
  static constexpr int64_t kAmpleBudget = 20'000'000;

  ResolvedFrameDataTest() {
    surface_ = CreateSurface(root_client_, MakeId(kRootSink), kSize);
    // Client ids 1 to 3 are known to the display as 101 to 103.
    for (uint32_t id = 1; id <= 3; ++id) {
      child_to_parent_[ResourceId::FromUnsafeValue(id)] = ResourceId::FromUnsafeValue(100 + id);
    }
  }

  // A frame whose passes have the given ids, root last, each drawing the pass before it.
  static CompositorFrame ChainFrame(const std::vector<uint64_t>& ids) {
    CompositorFrame frame = MakeFrame();
    for (size_t i = 0; i < ids.size(); ++i) {
      const gfx::Rect rect = i + 1 == ids.size() ? gfx::Rect(kSize) : gfx::Rect(10, 10);
      CompositorRenderPass* pass = AddPass(frame, ids[i], rect, rect);
      AddState(pass, rect);
      if (i > 0) AddPassQuad(pass, gfx::Rect(10, 10), ids[i - 1]);
    }
    return frame;
  }

  static std::vector<uint64_t> RemappedIds(const ResolvedFrameData& data) {
    std::vector<uint64_t> ids;
    for (const ResolvedPassData& pass : data.resolved_passes())
      ids.push_back(pass.remapped_id().GetUnsafeValue());
    return ids;
  }

  Surface* surface_ = nullptr;
  ResolvedFrameData::ChildToParentMap child_to_parent_;
  AggregatedRenderPassId::Generator generator_;
};

TEST_F(ResolvedFrameDataTest, ResolvesPassesQuadsAndResources) {
  ResolvedFrameData data(surface_->surface_id(), surface_);
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* child = AddPass(frame, 5, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddState(child, gfx::Rect(20, 20));
  AddTextureQuad(child, gfx::Rect(20, 20), 2);
  CompositorRenderPass* root = AddPass(frame, 9, gfx::Rect(kSize), gfx::Rect(1, 2, 3, 4));
  AddState(root, gfx::Rect(kSize));
  AddTextureQuad(root, gfx::Rect(5, 5), 2);
  AddPassQuad(root, gfx::Rect(20, 20), 5);
  AddSurfaceQuad(root, gfx::Rect(30, 30), MakeId(kChildSink));
  AddTextureQuad(root, gfx::Rect(5, 5), 3);
  Submit(surface_, std::move(frame));

  const base::flat_set<ResourceId> used =
      data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);

  EXPECT_THAT(used, ElementsAre(ResourceId::FromUnsafeValue(2), ResourceId::FromUnsafeValue(3)));
  ASSERT_TRUE(data.is_valid());
  EXPECT_EQ(data.frame_index(), surface_->GetActiveFrameIndex());
  EXPECT_THAT(RemappedIds(data), ElementsAre(1u, 2u));
  const ResolvedPassData& root_data = data.GetRootRenderPassData();
  EXPECT_TRUE(root_data.is_root());
  EXPECT_FALSE(data.resolved_passes()[0].is_root());
  EXPECT_EQ(&data.GetRenderPassDataById(CompositorRenderPassId::FromUnsafeValue(5)),
            &data.resolved_passes()[0]);
  ASSERT_EQ(root_data.embedding_quads().size(), 2u);
  EXPECT_EQ(root_data.embedding_quads()[0]->material, DrawQuad::Material::kCompositorRenderPass);
  EXPECT_EQ(root_data.embedding_quads()[1]->material, DrawQuad::Material::kSurfaceContent);
  ASSERT_EQ(root_data.quad_data().size(), 4u);
  EXPECT_EQ(root_data.quad_data()[0].remapped_resources.ids[0], ResourceId::FromUnsafeValue(102));
  EXPECT_EQ(root_data.quad_data()[3].remapped_resources.ids[0], ResourceId::FromUnsafeValue(103));
  EXPECT_EQ(root_data.quad_data()[1].remapped_resources.count, 0u);
  EXPECT_EQ(data.GetDamageRect(true), gfx::Rect(1, 2, 3, 4));
  EXPECT_EQ(data.GetOutputRect(), gfx::Rect(kSize));
}

TEST_F(ResolvedFrameDataTest, FramesThatCannotBeDrawnAreInvalid) {
  struct Case {
    const char* name;
    std::function<CompositorFrame()> make_frame;
  };
  const std::vector<Case> cases = {
      {"render-pass quad in the first pass",
       [] {
         CompositorFrame frame = ChainFrame({1});
         AddPassQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), 1);
         return frame;
       }},
      {"render-pass quad naming its own pass",
       [] {
         CompositorFrame frame = ChainFrame({1, 2});
         AddPassQuad(frame.render_pass_list[1].get(), gfx::Rect(5, 5), 2);
         return frame;
       }},
      {"render-pass quad naming a later pass",
       [] {
         CompositorFrame frame = ChainFrame({1, 2, 3});
         AddPassQuad(frame.render_pass_list[1].get(), gfx::Rect(5, 5), 3);
         return frame;
       }},
      {"render-pass quad naming an unknown pass",
       [] {
         CompositorFrame frame = ChainFrame({1, 2});
         AddPassQuad(frame.render_pass_list[1].get(), gfx::Rect(5, 5), 77);
         return frame;
       }},
      {"two passes with one id",
       [] {
         CompositorFrame frame = ChainFrame({1, 2});
         CompositorRenderPass* copy = AddPass(frame, 1, gfx::Rect(kSize), gfx::Rect(kSize));
         AddState(copy, gfx::Rect(kSize));
         std::swap(frame.render_pass_list[1], frame.render_pass_list[2]);
         return frame;
       }},
      {"resource the display does not hold",
       [] {
         CompositorFrame frame = ChainFrame({1});
         AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), 9);
         return frame;
       }},
      {"resource count beyond the list's room",
       [] {
         CompositorFrame frame = ChainFrame({1});
         AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), 1)->resources.count =
             5;
         return frame;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolvedFrameData data(surface_->surface_id(), surface_);
    Submit(surface_, c.make_frame());
    EXPECT_THAT(data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget), IsEmpty());
    EXPECT_FALSE(data.is_valid());
    EXPECT_THAT(data.resolved_passes(), IsEmpty());
    EXPECT_EQ(data.frame_index(), surface_->GetActiveFrameIndex());
  }
}

TEST_F(ResolvedFrameDataTest, AnEmptyResourceMapMakesAFrameWithResourcesInvalid) {
  ResolvedFrameData data(surface_->surface_id(), surface_);
  CompositorFrame frame = ChainFrame({1});
  AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), 1);
  Submit(surface_, std::move(frame));
  EXPECT_THAT(data.UpdateForActiveFrame({}, generator_, kAmpleBudget), IsEmpty());
  EXPECT_FALSE(data.is_valid());

  Submit(surface_, ChainFrame({1}));
  EXPECT_THAT(data.UpdateForActiveFrame({}, generator_, kAmpleBudget), IsEmpty());
  EXPECT_TRUE(data.is_valid());
}

// Ids that meet in the mapping's memory of recent answers (1, 65 and 129 share a place) each
// still map to their own display id, and each used id is reported once.
TEST_F(ResolvedFrameDataTest, ResourcesMapToTheirOwnIdsWhateverTheirOrder) {
  for (uint32_t id : {65u, 129u})
    child_to_parent_[ResourceId::FromUnsafeValue(id)] = ResourceId::FromUnsafeValue(100 + id);
  ResolvedFrameData data(surface_->surface_id(), surface_);
  CompositorFrame frame = ChainFrame({1});
  const std::vector<uint32_t> drawn = {1, 65, 1, 129, 65, 129, 2, 1};
  for (uint32_t id : drawn) AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), id);
  Submit(surface_, std::move(frame));

  const base::flat_set<ResourceId> used =
      data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);

  ASSERT_TRUE(data.is_valid());
  EXPECT_THAT(used, ElementsAre(ResourceId::FromUnsafeValue(1), ResourceId::FromUnsafeValue(2),
                                ResourceId::FromUnsafeValue(65), ResourceId::FromUnsafeValue(129)));
  const std::vector<ResolvedQuadData>& quads = data.GetRootRenderPassData().quad_data();
  ASSERT_EQ(quads.size(), drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(quads[i].remapped_resources.ids[0], ResourceId::FromUnsafeValue(100 + drawn[i]))
        << "quad " << i;
  }
}

// Runs of quads under one state end where the state changes and at a surface's content; the
// state after that content starts a run again.
TEST_F(ResolvedFrameDataTest, MarksWhereEachRunOfQuadsSharingAStateEnds) {
  ResolvedFrameData data(surface_->surface_id(), surface_);
  CompositorFrame frame = MakeFrame();
  CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kSize), gfx::Rect(kSize));
  AddState(root, gfx::Rect(kSize));
  AddTextureQuad(root, gfx::Rect(5, 5), 1);
  AddTextureQuad(root, gfx::Rect(5, 5), 2);
  AddState(root, gfx::Rect(kSize));
  AddTextureQuad(root, gfx::Rect(5, 5), 3);
  AddSurfaceQuad(root, gfx::Rect(30, 30), MakeId(kChildSink));
  AddTextureQuad(root, gfx::Rect(5, 5), 1);
  AddTextureQuad(root, gfx::Rect(5, 5), 2);
  Submit(surface_, std::move(frame));

  (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);

  ASSERT_TRUE(data.is_valid());
  const std::vector<ResolvedQuadData>& quads = data.GetRootRenderPassData().quad_data();
  ASSERT_EQ(quads.size(), 6u);
  EXPECT_EQ(quads[0].state_run_end, 2u);
  EXPECT_EQ(quads[2].state_run_end, 3u);
  EXPECT_EQ(quads[4].state_run_end, 6u);
}

// A pass's records are built in the storage of the last frame's: whatever shape that frame
// had, the new one reads as it would in a record of its own. A frame is written as one pass:
// 's' a new state, 't' a texture quad (its resource cycling through 1 to 3), 'c' a solid colour
// quad, 'u' a surface's content.
TEST_F(ResolvedFrameDataTest, AFrameResolvedAfterAnotherShowsNothingOfIt) {
  auto frame_of = [this](const std::string& shape) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kSize), gfx::Rect(kSize));
    uint32_t resource = 0;
    for (char part : shape) {
      if (part == 's') AddState(root, gfx::Rect(kSize));
      if (part == 't') AddTextureQuad(root, gfx::Rect(5, 5), 1 + resource++ % 3);
      if (part == 'c') AddSolidQuad(root, gfx::Rect(5, 5));
      if (part == 'u') AddSurfaceQuad(root, gfx::Rect(30, 30), MakeId(kChildSink));
    }
    return frame;
  };
  const struct {
    std::string before;
    std::string after;
  } kCases[] = {
      {"stttsttsttt", "sctc"},        // fewer quads, runs ending elsewhere
      {"sttsuttsct", "stctctctttc"},  // more quads, one run where there were three
      {"sctcsctc", "scscscsc"},       // same size, a run at every other quad
      {"stttt", "sutut"},             // a surface's content where a run went on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.before + " then " + c.after);
    ResolvedFrameData reused(surface_->surface_id(), surface_);
    Submit(surface_, frame_of(c.before));
    (void)reused.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    Submit(surface_, frame_of(c.after));
    (void)reused.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    ResolvedFrameData fresh(surface_->surface_id(), surface_);
    (void)fresh.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);

    ASSERT_TRUE(reused.is_valid());
    ASSERT_TRUE(fresh.is_valid());
    EXPECT_EQ(reused.GetRootRenderPassData().quad_data(),
              fresh.GetRootRenderPassData().quad_data());
  }
}

// An id the child never sent is refused even where nothing was looked up yet, 0 included.
TEST_F(ResolvedFrameDataTest, AnUnsentResourceIdMakesTheFrameInvalid) {
  for (uint32_t unsent : {0u, 4u, 65u}) {
    ResolvedFrameData data(surface_->surface_id(), surface_);
    CompositorFrame frame = ChainFrame({1});
    AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), 1);
    AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), unsent);
    Submit(surface_, std::move(frame));
    EXPECT_THAT(data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget), IsEmpty())
        << unsent;
    EXPECT_FALSE(data.is_valid()) << unsent;
  }
}

// A quad maps each resource it names, from none up to the most it holds, and an unsent id
// anywhere among them makes the frame invalid.
TEST_F(ResolvedFrameDataTest, MapsEveryResourceOfAQuadWhateverTheirCount) {
  constexpr uint32_t kIds[DrawQuad::Resources::kMaxResourceIdCount] = {3, 1, 2, 1};
  constexpr uint32_t kUnsent = 9;
  for (uint32_t count = 0; count <= DrawQuad::Resources::kMaxResourceIdCount; ++count) {
    // kIds as they are; then the unsent id at each place in turn.
    for (uint32_t unsent_at = 0; unsent_at <= count; ++unsent_at) {
      SCOPED_TRACE(testing::Message() << count << " resources, unsent at " << unsent_at);
      const bool valid = unsent_at == count;
      ResolvedFrameData data(surface_->surface_id(), surface_);
      CompositorFrame frame = ChainFrame({1});
      DrawQuad::Resources& resources =
          AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), 1)->resources;
      resources.count = count;
      for (uint32_t i = 0; i < count; ++i)
        resources.ids[i] = ResourceId::FromUnsafeValue(i == unsent_at ? kUnsent : kIds[i]);
      Submit(surface_, std::move(frame));

      const base::flat_set<ResourceId> used =
          data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);

      ASSERT_EQ(data.is_valid(), valid);
      if (!valid) continue;
      base::flat_set<ResourceId> named;
      DrawQuad::Resources expected;
      expected.count = count;
      for (uint32_t i = 0; i < count; ++i) {
        named.insert(ResourceId::FromUnsafeValue(kIds[i]));
        expected.ids[i] = ResourceId::FromUnsafeValue(100 + kIds[i]);
      }
      EXPECT_EQ(used, named);
      ASSERT_EQ(data.GetRootRenderPassData().quad_data().size(), 1u);
      const DrawQuad::Resources& remapped =
          data.GetRootRenderPassData().quad_data()[0].remapped_resources;
      EXPECT_EQ(remapped.count, count);
      EXPECT_TRUE(std::equal(remapped.begin(), remapped.end(), expected.begin()));
    }
  }
}

// Ids mapped for one frame serve the next while the map keeps its version, each still listed
// as used by every frame that uses it; a new version, or none, looks them up again.
TEST_F(ResolvedFrameDataTest, ResourcesAreLookedUpAgainWhenTheMapVersionChanges) {
  struct Step {
    const char* name;
    std::optional<uint64_t> version;
    uint32_t parent_of_2;
    std::vector<uint32_t> drawn;
    std::vector<uint32_t> mapped;
  };
  const Step kSteps[] = {
      {"first frame: each id looked up", 7, 102, {1, 2}, {101, 102}},
      {"same version: 2 as before, 3 looked up", 7, 102, {2, 3}, {102, 103}},
      {"2 returned and sent again: a new version", 8, 202, {2, 1}, {202, 101}},
      {"no version: each id looked up", std::nullopt, 302, {2}, {302}},
      {"a version after none: each id looked up", 9, 402, {2}, {402}},
  };
  ResolvedFrameData data(surface_->surface_id(), surface_);
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    child_to_parent_[ResourceId::FromUnsafeValue(2)] =
        ResourceId::FromUnsafeValue(step.parent_of_2);
    CompositorFrame frame = ChainFrame({1});
    for (uint32_t id : step.drawn)
      AddTextureQuad(frame.render_pass_list[0].get(), gfx::Rect(5, 5), id);
    Submit(surface_, std::move(frame));

    const base::flat_set<ResourceId>& used =
        data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget, step.version);

    ASSERT_TRUE(data.is_valid());
    std::vector<uint32_t> mapped;
    for (const ResolvedQuadData& quad : data.GetRootRenderPassData().quad_data())
      mapped.push_back(quad.remapped_resources.ids[0].GetUnsafeValue());
    EXPECT_EQ(mapped, step.mapped);
    std::vector<ResourceId> drawn;
    for (uint32_t id : step.drawn) drawn.push_back(ResourceId::FromUnsafeValue(id));
    EXPECT_THAT(used, ::testing::UnorderedElementsAreArray(drawn));
  }
}

TEST_F(ResolvedFrameDataTest, PassIdsStayWhilePassesStay) {
  ResolvedFrameData data(surface_->surface_id(), surface_);
  auto update = [&](const std::vector<uint64_t>& ids) {
    Submit(surface_, ChainFrame(ids));
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    return RemappedIds(data);
  };
  EXPECT_THAT(update({1, 2, 3}), ElementsAre(1u, 2u, 3u));
  EXPECT_THAT(update({2, 3}), ElementsAre(2u, 3u));
  // Pass 1 was gone for a frame: it comes back under a new id.
  EXPECT_THAT(update({1, 2, 3}), ElementsAre(4u, 2u, 3u));

  // An invalid frame keeps the ids; the next valid one finds them.
  Submit(surface_, ChainFrame({1, 3, 3}));
  (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
  EXPECT_FALSE(data.is_valid());
  EXPECT_THAT(update({1, 2, 3}), ElementsAre(4u, 2u, 3u));
}

// Clients choose their passes' ids: any order, any size, kept while the pass stays.
TEST_F(ResolvedFrameDataTest, PassIdsStayWhateverTheirOrderAndSize) {
  ResolvedFrameData data(surface_->surface_id(), surface_);
  auto update = [&](const std::vector<uint64_t>& ids) {
    Submit(surface_, ChainFrame(ids));
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    EXPECT_TRUE(data.is_valid());
    return RemappedIds(data);
  };
  constexpr uint64_t kHigh = uint64_t{1} << 40;
  EXPECT_THAT(update({9000, kHigh + 1, 7, 1, kHigh}), ElementsAre(1u, 2u, 3u, 4u, 5u));
  // The same passes drawn in another order, one of them gone and one new.
  EXPECT_THAT(update({kHigh, 1, 9000, 5, kHigh + 1}), ElementsAre(5u, 4u, 1u, 6u, 2u));
  // Ids that differ only above 32 bits are different passes.
  EXPECT_THAT(update({kHigh + 7, 7, kHigh}), ElementsAre(7u, 8u, 5u));
}

TEST_F(ResolvedFrameDataTest, OnlyTheRootPassAddsDamageOfItsOwnQuads) {
  struct Case {
    const char* name;
    bool root_has_per_quad_damage;
    bool child_has_per_quad_damage;
    gfx::Rect expected;
  };
  const std::vector<Case> cases = {
      {"root with per-quad damage", true, false, gfx::Rect(0, 0, 50, 50)},
      {"root without per-quad damage", false, true, gfx::Rect(0, 0, 5, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolvedFrameData data(surface_->surface_id(), surface_);
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* child = AddPass(frame, 1, gfx::Rect(20, 20), gfx::Rect());
    child->has_per_quad_damage = c.child_has_per_quad_damage;
    AddState(child, gfx::Rect(20, 20));
    AddTextureQuad(child, gfx::Rect(20, 20), 1)->damage_rect = gfx::Rect(70, 70, 1, 1);
    CompositorRenderPass* root = AddPass(frame, 2, gfx::Rect(kSize), gfx::Rect(5, 5));
    root->has_per_quad_damage = c.root_has_per_quad_damage;
    AddState(root, gfx::Rect(kSize));
    AddTextureQuad(root, gfx::Rect(20, 20), 1)->damage_rect = gfx::Rect(40, 40, 10, 10);
    AddPassQuad(root, gfx::Rect(20, 20), 1);
    AddSolidQuad(root, gfx::Rect(60, 60, 10, 10));
    Submit(surface_, std::move(frame));
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);

    EXPECT_EQ(data.GetDamageRect(true), c.expected);
    EXPECT_EQ(data.GetDamageRect(false), gfx::Rect(5, 5));
  }
}

// A frame is priced as it is resolved; a frame resolved without a budget is priced by the
// walk once it gets one. Both come to the same cost, and that cost is exactly what fits.
TEST_F(ResolvedFrameDataTest, AFramePricedAsItIsResolvedCostsWhatTheWalkSpends) {
  auto make_frame = [surface_id = surface_->surface_id()] {
    CompositorFrame frame = MakeFrame();
    // Blurred, drawn twice; backdrop-blurred; drawn by nothing.
    CompositorRenderPass* blurred = AddPass(frame, 1, gfx::Rect(30, 20), gfx::Rect());
    blurred->filters.Append(cc::FilterOperation::CreateBlurFilter(3.f));
    AddState(blurred, gfx::Rect(30, 20));
    AddSolidQuad(blurred, gfx::Rect(30, 20));
    CompositorRenderPass* backdrop = AddPass(frame, 2, gfx::Rect(40, 40), gfx::Rect());
    backdrop->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(2.f));
    AddState(backdrop, gfx::Rect(40, 40));
    AddPassQuad(backdrop, gfx::Rect(30, 20), 1);
    AddSolidQuad(backdrop, gfx::Rect(5, 5, 20, 20));
    CompositorRenderPass* unreached = AddPass(frame, 3, gfx::Rect(50, 10), gfx::Rect());
    AddState(unreached, gfx::Rect(50, 10));
    AddSolidQuad(unreached, gfx::Rect(50, 10));
    CompositorRenderPass* root = AddPass(frame, 4, gfx::Rect(kSize), gfx::Rect(kSize));
    AddState(root, gfx::Rect(kSize), gfx::Transform::MakeScale(1.5f, 0.5f));
    AddPassQuad(root, gfx::Rect(40, 40), 2);
    AddTextureQuad(root, gfx::Rect(3, 4, 50, 60), 1);
    AddState(root, gfx::Rect(kSize))->clip_rect = gfx::Rect(10, 10, 20, 20);
    AddPassQuad(root, gfx::Rect(30, 20), 1);
    AddSolidQuad(root, gfx::Rect(kSize));
    SharedQuadState* sorted = AddState(root, gfx::Rect(kSize));
    sorted->sorting_context_id = 3;
    AddSolidQuad(root, gfx::Rect(7, 9));
    // A surface's quad under a scaled and clipped state of its own, then a quad of the state
    // before it: each is priced under its own state.
    AddState(root, gfx::Rect(kSize), gfx::Transform::MakeScale(2, 2))->clip_rect =
        gfx::Rect(1, 1, 5, 5);
    AddSurfaceQuad(root, gfx::Rect(20, 30), surface_id);
    AddSolidQuad(root, gfx::Rect(4, 6));
    root->quad_list.back()->shared_quad_state = sorted;
    return frame;
  };
  auto resolve = [&](ResolvedFrameData& data, int64_t budget) {
    Submit(surface_, make_frame());
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, budget);
    return data.is_valid();
  };

  ResolvedFrameData walked(surface_->surface_id(), surface_);
  ASSERT_TRUE(resolve(walked, ResolvedFrameData::kNoBudget));
  walked.ApplyCostBudget(kAmpleBudget);
  ASSERT_FALSE(walked.over_budget());
  const int64_t cost = walked.drawn_cost();
  ASSERT_GT(cost, 0);

  const struct {
    int64_t budget;
    bool over_budget;
  } kCases[] = {{kAmpleBudget, false}, {cost, false}, {cost - 1, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.budget);
    ResolvedFrameData priced(surface_->surface_id(), surface_);
    ASSERT_TRUE(resolve(priced, c.budget));
    EXPECT_EQ(priced.over_budget(), c.over_budget);
    if (c.over_budget) {
      EXPECT_LT(priced.drawn_cost(), cost);
    } else {
      EXPECT_EQ(priced.drawn_cost(), cost);
    }
  }
}

// A colour space that the surface's frame before did not name costs a filtered draw, paid with
// the root pass; sRGB and the unset space never do, nor a space named again.
TEST_F(ResolvedFrameDataTest, EachColorSpaceAFrameNamesAnewCostsAFilteredDraw) {
  const gfx::ColorSpace srgb = gfx::ColorSpace::CreateSRGB();
  const gfx::ColorSpace p3(gfx::ColorSpace::PrimaryID::kSMPTEST432_1,
                           gfx::ColorSpace::TransferID::kSRGB);
  const gfx::ColorSpace video = gfx::ColorSpace::CreateREC709();
  const gfx::ColorSpace custom_a =
      gfx::ColorSpace::CreateCustom({0.4f, 0.36f, 0.14f, 0.22f, 0.72f, 0.06f, 0.01f, 0.1f, 0.71f},
                                    gfx::ColorSpace::TransferID::kSRGB);
  const gfx::ColorSpace custom_b =
      gfx::ColorSpace::CreateCustom({0.41f, 0.36f, 0.14f, 0.22f, 0.72f, 0.06f, 0.01f, 0.1f, 0.71f},
                                    gfx::ColorSpace::TransferID::kGamma22);
  // Three textures of resources 1 to 3 and a video quad of all three.
  auto make_frame = [](const std::vector<gfx::ColorSpace>& resources,
                       const gfx::ColorSpace& video_space) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kSize), gfx::Rect(kSize));
    AddState(root, gfx::Rect(kSize));
    for (uint32_t id = 1; id <= 3; ++id) {
      frame.resource_list.push_back(Resource(id));
      frame.resource_list.back().color_space = resources[id - 1];
      AddTextureQuad(root, gfx::Rect(10, 10), id);
    }
    // Scaled, so that it converts at each draw: only the colour spaces change what frames cost.
    const gfx::Rect rect(20, 20);
    root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
        root->shared_quad_state_list.back(), rect, rect, false, gfx::RectF(10, 10),
        gfx::RectF(10, 10), rect.size(), rect.size(), ResourceId::FromUnsafeValue(1),
        ResourceId::FromUnsafeValue(2), ResourceId::FromUnsafeValue(3), ResourceId(), video_space,
        0.f, 1.f, 8);
    return frame;
  };
  const gfx::ColorSpace unset;
  ResolvedFrameData plain(surface_->surface_id(), surface_);
  Submit(surface_, make_frame({srgb, srgb, unset}, srgb));
  (void)plain.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
  ASSERT_TRUE(plain.is_valid());
  const int64_t plain_cost = plain.demand();

  struct Step {
    std::vector<gfx::ColorSpace> resources;
    gfx::ColorSpace video;
    int64_t new_spaces;
  };
  const Step kSteps[] = {
      {{p3, srgb, unset}, video, 2},
      {{p3, srgb, unset}, video, 0},
      {{p3, custom_a, custom_b}, video, 2},
      {{custom_a, custom_a, custom_a}, gfx::ColorSpace::CreateHDR10(), 1},
  };
  ResolvedFrameData data(surface_->surface_id(), surface_);
  const int64_t filtered_draw = client_frame_cost::kUnmeasuredOutputWeights.filtered_draw;
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    Submit(surface_, make_frame(kSteps[i].resources, kSteps[i].video));
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    ASSERT_TRUE(data.is_valid());
    EXPECT_EQ(data.demand(), plain_cost + kSteps[i].new_spaces * filtered_draw);
  }
  // The walk pays them before any quad.
  data.ApplyCostBudget(filtered_draw +
                       client_frame_cost::PassCost(data.GetRootRenderPassData().render_pass(),
                                                   client_frame_cost::kUnmeasuredOutputWeights));
  EXPECT_TRUE(data.over_budget());
  EXPECT_EQ(data.GetRootRenderPassData().budget_cut().kept_quads, 0u);
}

TEST_F(ResolvedFrameDataTest, AResourceToConvertIsPricedOnceWhereDrawnTexelForTexel) {
  const gfx::ColorSpace srgb = gfx::ColorSpace::CreateSRGB();
  const gfx::ColorSpace p3(gfx::ColorSpace::PrimaryID::kSMPTEST432_1,
                           gfx::ColorSpace::TransferID::kSRGB);
  constexpr gfx::Size kResourceSize(40, 30);
  // How the texture quad draws its resource: texel for texel, halved (each pixel a blend of
  // texels), shifted by half a texel, or halved picking the nearest texel.
  enum Draw { kWhole, kScaled, kShifted, kScaledNearest };
  // The texture quad of `first`, drawn as `draw`, and a tile of resource 2 drawn whole, both
  // resources in `space`.
  auto make_frame = [&](uint32_t first, Draw draw, const gfx::ColorSpace& space) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kSize), gfx::Rect(kSize));
    AddState(root, gfx::Rect(kSize));
    for (uint32_t id : {first, 2u}) {
      frame.resource_list.push_back(Resource(id));
      frame.resource_list.back().color_space = space;
      frame.resource_list.back().size = kResourceSize;
    }
    TextureDrawQuad* texture =
        AddTextureQuad(root, draw == kWhole ? gfx::Rect(kResourceSize) : gfx::Rect(20, 15), first);
    if (draw == kShifted) {
      texture->uv_top_left = gfx::PointF(0.5f / 40, 0);
      texture->uv_bottom_right = gfx::PointF(20.5f / 40, 0.5f);
    }
    texture->nearest_neighbor = draw == kScaledNearest;
    const gfx::Rect rect(20, 20);
    root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetNew(
        root->shared_quad_state_list.back(), rect, rect, false, ResourceId::FromUnsafeValue(2),
        gfx::RectF(rect), rect.size());
    return frame;
  };
  auto plain_cost = [&](Draw draw) {
    ResolvedFrameData plain(surface_->surface_id(), surface_);
    Submit(surface_, make_frame(1, draw, srgb));
    (void)plain.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    EXPECT_TRUE(plain.is_valid());
    return plain.demand();
  };
  const int64_t whole_cost = plain_cost(kWhole);
  // The other draws share one rectangle.
  const int64_t halved_cost = plain_cost(kScaled);

  const client_frame_cost::Weights& weights = client_frame_cost::kUnmeasuredOutputWeights;
  const int64_t one_resource = client_frame_cost::ConvertedPixelsCost(
      int64_t{kResourceSize.width()} * kResourceSize.height(), weights);
  const int64_t one_draw = client_frame_cost::ConvertedPixelsCost(20 * 15, weights);
  ASSERT_GT(one_draw, 0);
  struct Step {
    uint32_t first;
    Draw draw;
    int64_t extra;
  };
  const Step kSteps[] = {
      // Both converted, and the space is new.
      {1, kWhole, 2 * one_resource + weights.filtered_draw},
      // Drawn from the copies.
      {1, kWhole, 0},
      // A blend of texels is converted sample by sample, at every draw.
      {1, kScaled, one_draw},
      {1, kScaled, one_draw},
      {1, kShifted, one_draw},
      // A new resource in the first one's place, as a video's next frame: drawn scaled, it has
      // no copy yet; its first draw from one converts it.
      {3, kScaled, one_draw},
      {3, kScaledNearest, one_resource},
      {3, kWhole, 0},
  };
  ResolvedFrameData data(surface_->surface_id(), surface_);
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    Submit(surface_, make_frame(kSteps[i].first, kSteps[i].draw, p3));
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    ASSERT_TRUE(data.is_valid());
    EXPECT_EQ(data.demand(),
              (kSteps[i].draw == kWhole ? whole_cost : halved_cost) + kSteps[i].extra);
  }
  // A budget's walk prices each draw's conversion alike: the frame fits its demand, not one less.
  Submit(surface_, make_frame(3, kScaled, p3));
  (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
  const int64_t demand = data.demand();
  data.ApplyCostBudget(demand);
  EXPECT_FALSE(data.over_budget());
  data.ApplyCostBudget(demand - 1);
  EXPECT_TRUE(data.over_budget());
}

TEST_F(ResolvedFrameDataTest, AVideoFrameIsPricedConvertedOnceWhereDrawnTexelForTexel) {
  // Areas of whole multiples of 256 pixels: a video's price at a draw is a texture's of that
  // rectangle and the conversion of its pixels, each exactly.
  constexpr gfx::Size kFrameSize(32, 16);
  const gfx::Rect whole(kFrameSize);
  const gfx::Rect doubled(64, 32);
  // The video frame of planes `first` to `first` + 2 drawn at `rect`, or a texture there.
  auto make_frame = [&](uint32_t first, const gfx::Rect& rect, bool video) {
    CompositorFrame frame = MakeFrame();
    CompositorRenderPass* root = AddPass(frame, 1, gfx::Rect(kSize), gfx::Rect(kSize));
    AddState(root, gfx::Rect(kSize));
    for (uint32_t id = first; id < first + 3; ++id) {
      frame.resource_list.push_back(Resource(id));
      frame.resource_list.back().size = kFrameSize;
    }
    if (!video) {
      AddTextureQuad(root, rect, first);
      return frame;
    }
    root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
        root->shared_quad_state_list.back(), rect, rect, false, gfx::RectF(whole),
        gfx::RectF(whole), kFrameSize, kFrameSize, ResourceId::FromUnsafeValue(first),
        ResourceId::FromUnsafeValue(first + 1), ResourceId::FromUnsafeValue(first + 2),
        ResourceId(), gfx::ColorSpace::CreateREC709(), 0.f, 1.f, 8);
    return frame;
  };
  auto texture_cost = [&](const gfx::Rect& rect) {
    ResolvedFrameData texture(surface_->surface_id(), surface_);
    Submit(surface_, make_frame(1, rect, /*video=*/false));
    (void)texture.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    EXPECT_TRUE(texture.is_valid());
    return texture.demand();
  };
  const client_frame_cost::Weights& weights = client_frame_cost::kUnmeasuredOutputWeights;
  const int64_t converted_frame =
      client_frame_cost::ConvertedPixelsCost(whole.size().GetArea(), weights);
  ASSERT_GT(converted_frame, 0);
  const int64_t whole_cost = texture_cost(whole);
  const int64_t doubled_cost = texture_cost(doubled) + client_frame_cost::ConvertedPixelsCost(
                                                           doubled.size().GetArea(), weights);
  struct Step {
    uint32_t first;
    gfx::Rect rect;
    int64_t cost;
  };
  const Step kSteps[] = {
      // Converted into its copy, and its colour space is new.
      {1, whole, whole_cost + converted_frame + weights.filtered_draw},
      // Drawn from the copy.
      {1, whole, whole_cost},
      // Scaled, it converts at each draw.
      {1, doubled, doubled_cost},
      // The next frame of the video: no copy yet, then converted once.
      {4, doubled, doubled_cost},
      {4, whole, whole_cost + converted_frame},
      {4, whole, whole_cost},
  };
  for (uint32_t id = 4; id <= 6; ++id)
    child_to_parent_[ResourceId::FromUnsafeValue(id)] = ResourceId::FromUnsafeValue(100 + id);
  ResolvedFrameData data(surface_->surface_id(), surface_);
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    Submit(surface_, make_frame(kSteps[i].first, kSteps[i].rect, /*video=*/true));
    (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
    ASSERT_TRUE(data.is_valid());
    EXPECT_EQ(data.demand(), kSteps[i].cost);
  }
}

TEST_F(ResolvedFrameDataTest, MarksLastForOneAggregation) {
  ResolvedFrameData data(surface_->surface_id(), surface_);
  Submit(surface_, ChainFrame({1, 2}));
  (void)data.UpdateForActiveFrame(child_to_parent_, generator_, kAmpleBudget);
  EXPECT_TRUE(data.MarkAsUsed());
  EXPECT_FALSE(data.MarkAsUsed());
  ResolvedPassData& root = data.GetRootRenderPassData();
  root.aggregation().will_draw = true;
  root.aggregation().embedded_passes.insert(&data.resolved_passes()[0]);

  EXPECT_TRUE(data.CheckIfUsedAndReset());
  EXPECT_FALSE(root.aggregation().will_draw);
  EXPECT_THAT(root.aggregation().embedded_passes, IsEmpty());
  EXPECT_FALSE(data.CheckIfUsedAndReset());
}

}  // namespace
}  // namespace loom::test
