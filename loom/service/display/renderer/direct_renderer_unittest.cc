/*
 * Runs frames through a renderer subclass that records its backend calls as strings, then compares
 * those strings with the calls each frame should cause. A test sets up settings and output
 * capabilities, creates and initializes the renderer, builds a list of render passes with named
 * quads, and draws it. Allocation decisions come first and DrawFrame second, so most full logs
 * begin with the texture update and end with FinishFrame. Backings, the output's shape and cached
 * content carry over between frames of one renderer, which is why many tests draw a first frame
 * only to reach a steady state. The cases cover backing reuse, damage, 3D sorting, limits on what
 * one client may cost, copies, reshaping, skipped passes and delegated ink.
 */
#include "loom/service/display/renderer/direct_renderer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/display/bsp/bsp_tree.h"
#include "loom/service/display/ink/delegated_ink_point_renderer_base.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/quads/video_hole_draw_quad.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/recording_direct_renderer.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/gpu/test_context_provider.h"

namespace loom {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Passes are mostly sized against this. In the logs a 100x100 pass is listed with a 128x128
// texture while 40, 50 and 64 pixel passes are listed with 64x64, so changing the viewport changes
// the expected texture sizes too.
const gfx::Size kViewport(100, 100);
const gfx::Rect kViewportRect(kViewport);

// Holds everything the renderer points to, together with the renderer. The renderer gets raw
// pointers to the settings, output, overlay processor and log, so these members have to outlive
// it.
class DirectRendererTest : public testing::Test {
 protected:
  // Tests call this after changing settings_, can_partial_swap_ or the output's capabilities that
  // Initialize should see, and before Named or Draw, which use renderer_. A second call replaces
  // the renderer, so the next frame starts again without backings.
  void Init() {
    renderer_ = std::make_unique<RecordingDirectRenderer>(&settings_, &debug_settings_, &output_,
                                                          &overlay_processor_, &log_);
    // Set ahead of Initialize, so the subclass can already answer when partial swap is being
    // decided; the partial swap test checks the outcome straight after Init.
    renderer_->set_can_partial_swap(can_partial_swap_);
    renderer_->Initialize();
    renderer_->SetVisible(true);
    // Drops whatever setup logged, such as the visibility change, so that the expected lists start
    // with the first frame's own calls.
    log_.clear();
  }

  // Draws the frame and returns what the renderer was asked, clearing the log.
  std::vector<std::string> Draw(AggregatedRenderPassList* passes,
                                const gfx::Size& viewport = kViewport) {
    // Has to run before DrawFrame for the same passes: it settles which backings are kept, freed
    // or needed, and DrawFrame then allocates and binds on that basis. It accounts for the
    // UpdateTextures entry that precedes BeginFrame in the logs.
    renderer_->DecideRenderPassAllocationsForFrame(*passes);
    renderer_->DrawFrame(passes, 1.0f, viewport, gfx::DisplayColorSpaces(), {});
    // DrawFrame empties the list, so a test that wants the same frame twice has to build it twice.
    // This is why several tests have a build lambda.
    EXPECT_TRUE(passes->empty());
    // Hands over the entries and leaves log_ empty in one step, so the next Draw returns its own
    // calls only.
    return std::exchange(log_, {});
  }

  // Draws one root pass: what `greedy` adds as client 3's, then a quad of client 4's over the
  // viewport in `other`'s state, which is drawn whatever client 3 spent; returns the calls.
  std::vector<std::string> DrawBesideAnotherClient(
      const std::function<void(AggregatedRenderPass*)>& greedy, const TestQuadState& other = {}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
    // A noted owner applies to the quads added after it until the next note. Both clients
    // therefore share one root pass and are still accounted for separately.
    root->NoteQuadOwner(3);
    greedy(root);
    root->NoteQuadOwner(4);
    Named(AddSolidQuad(root, kViewportRect, other), "other");
    std::vector<std::string> calls = Draw(&passes);
    // Checked here so that each limit test also proves that one client's spending leaves the other
    // client's quad alone.
    EXPECT_THAT(calls, testing::Contains("Draw(other)"));
    return calls;
  }

  // Makes the quad show up in the log as Draw(name), with a clip suffix when it is a split piece.
  // Several quads may share a name, which lets a test count them. The quad is returned so that
  // calls can be nested.
  template <typename Quad>
  Quad* Named(Quad* quad, const std::string& name) {
    renderer_->NameQuad(quad, name);
    return quad;
  }

  // The renderer receives the address of these settings, not a copy made here, so they must stay
  // in place for as long as it exists.
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  // Both output_ and renderer_ are given this log's address, so it is declared before them and
  // destroyed after them.
  std::vector<std::string> log_;
  FakeOutputSurface output_{&log_};
  OverlayProcessorStub overlay_processor_;
  // Read by Init alone; changing it afterwards does not reach an existing renderer.
  bool can_partial_swap_ = false;
  // Stays null until a request made by CopyRequest is answered, so a test can tell an unanswered
  // copy from one answered with an empty result. A later answer replaces an earlier one.
  std::unique_ptr<CopyOutputResult> copy_result_;
  // Declared last so that it is destroyed first, while the objects it points to still exist.
  std::unique_ptr<RecordingDirectRenderer> renderer_;
};

// The callback keeps the raw pointer and moves the answer into it, so the pointee must outlive the
// request, including one still waiting in a pass. With no area, scale or selection set, the copy
// covers the whole pass.
std::unique_ptr<CopyOutputRequest> CopyRequest(std::unique_ptr<CopyOutputResult>* result) {
  return std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce([](std::unique_ptr<CopyOutputResult>* out,
                        std::unique_ptr<CopyOutputResult> in) { *out = std::move(in); },
                     result));
}

// Three frames go through one renderer, since the point is what it remembers: the first allocates,
// the second finds the same needs already met, and the third no longer has one of the passes.
TEST_F(DirectRendererTest, MultiPassFrameAllocatesBypassesCopiesAndReusesBackings) {
  Init();
  // Pass 1 gets a backing; pass 2 is bypassed; pass 3 would be, but its copy request keeps it.
  auto build = [&](bool with_pass_3) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* pass_1 = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    Named(AddSolidQuad(pass_1, gfx::Rect(50, 50)), "child-1");
    AggregatedRenderPass* pass_2 = AddRenderPass(&passes, 2, gfx::Rect(30, 30), gfx::Rect(30, 30));
    Named(AddSolidQuad(pass_2, gfx::Rect(30, 30)), "child-2");
    // The bypassed pass has neither a texture entry nor a Draw(child-2) in the logs, yet the
    // root's quad for it is still drawn as pass-2.
    renderer_->BypassPass(pass_2->id);
    if (with_pass_3) {
      AggregatedRenderPass* pass_3 =
          AddRenderPass(&passes, 3, gfx::Rect(40, 40), gfx::Rect(40, 40));
      Named(AddSolidQuad(pass_3, gfx::Rect(40, 40)), "child-3");
      renderer_->BypassPass(pass_3->id);
      auto request = CopyRequest(&copy_result_);
      // The area turns up in the log as the sampling rectangle 10,10 20x20. The result's bounds
      // are the same size but start at 0,0, and the offset 10,10 says where reading begins.
      request->set_area(gfx::Rect(10, 10, 20, 20));
      pass_3->copy_requests.push_back(std::move(request));
    }
    AggregatedRenderPass* root = AddRenderPass(&passes, 4, kViewportRect, kViewportRect);
    Named(AddRenderPassQuad(root, gfx::Rect(50, 50), 1), "pass-1");
    Named(AddRenderPassQuad(root, gfx::Rect(30, 30), 2), "pass-2");
    if (with_pass_3) Named(AddRenderPassQuad(root, gfx::Rect(40, 40), 3), "pass-3");
    Named(AddSolidQuad(root, kViewportRect), "background");
    return passes;
  };

  AggregatedRenderPassList first = build(true);
  // The root is listed with a 128x128 texture but has no Allocate entry, because it is drawn to
  // the output itself. Its quads come out in the reverse of the order they were added, background
  // first and pass-1 last. The copy of pass 3 follows that pass's drawing and precedes the next
  // bind.
  EXPECT_THAT(
      Draw(&first),
      ElementsAre("UpdateTextures(1:64x64,3:64x64,4:128x128)", "BeginFrame", "Reshape(100x100)",
                  "Allocate(1, 64x64)", "BindTexture(1)", "Prepare(FullClear, 0,0 50x50)",
                  "ScissorOff", "Draw(child-1)", "Allocate(3, 64x64)", "BindTexture(3)",
                  "Prepare(FullClear, 0,0 40x40)", "ScissorOff", "Draw(child-3)",
                  "Copy(bounds 0,0 20x20, selection 0,0 20x20, sampling 10,10 20x20, "
                  "offset 10,10)",
                  "BindOutput", "Prepare(FullClear, 0,0 100x100)", "ScissorOff", "Draw(background)",
                  "ScissorOff", "Draw(pass-3)", "ScissorOff", "Draw(pass-2)", "ScissorOff",
                  "Draw(pass-1)", "FinishFrame"));

  // The same passes again: backings are reused and the output is not reshaped.
  AggregatedRenderPassList second = build(true);
  // Compared with the first frame, only Reshape and the two Allocate entries are gone. Both child
  // passes are still bound, cleared and drawn, since neither is marked as cached.
  EXPECT_THAT(
      Draw(&second),
      ElementsAre("UpdateTextures(1:64x64,3:64x64,4:128x128)", "BeginFrame", "BindTexture(1)",
                  "Prepare(FullClear, 0,0 50x50)", "ScissorOff", "Draw(child-1)", "BindTexture(3)",
                  "Prepare(FullClear, 0,0 40x40)", "ScissorOff", "Draw(child-3)",
                  "Copy(bounds 0,0 20x20, selection 0,0 20x20, sampling 10,10 20x20, "
                  "offset 10,10)",
                  "BindOutput", "Prepare(FullClear, 0,0 100x100)", "ScissorOff", "Draw(background)",
                  "ScissorOff", "Draw(pass-3)", "ScissorOff", "Draw(pass-2)", "ScissorOff",
                  "Draw(pass-1)", "FinishFrame"));

  // Pass 3 is gone: its backing is given up.
  AggregatedRenderPassList third = build(false);
  const std::vector<std::string> log = Draw(&third);
  // Guards the two index reads below. Only the start of this log matters: the texture list without
  // pass 3, and then the release of its backing before anything is drawn.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "UpdateTextures(1:64x64,4:128x128)");
  EXPECT_EQ(log[1], "Free(3)");
}

// The factor repeats binding, clearing and drawing of a pass, but not its allocation or its
// copies. With a factor of 3 the child is drawn three times and copied once, and the root is then
// drawn three times to the output.
TEST_F(DirectRendererTest, SlowDownDrawsEveryPassThatManyTimesBeforeItsCopies) {
  settings_.slow_down_compositing_scale_factor = 3;
  Init();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(64, 64), gfx::Rect(64, 64));
  Named(AddSolidQuad(child, gfx::Rect(64, 64)), "child");
  child->copy_requests.push_back(CopyRequest(&copy_result_));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, kViewportRect, kViewportRect);
  Named(AddRenderPassQuad(root, gfx::Rect(64, 64), 1), "pass-1");

  std::vector<std::string> expected = {"UpdateTextures(1:64x64,2:128x128)", "BeginFrame",
                                       "Reshape(100x100)", "Allocate(1, 64x64)"};
  // The repeats of one pass stay together: the child's three rounds all finish before its copy and
  // before the root's first round.
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(), {"BindTexture(1)", "Prepare(FullClear, 0,0 64x64)",
                                     "ScissorOff", "Draw(child)"});
  }
  // The request names no area, so bounds, selection and sampling are all the full 64x64 pass. The
  // entry appears once, after the third round.
  expected.push_back("Copy(bounds 0,0 64x64, selection 0,0 64x64, sampling 0,0 64x64, offset 0,0)");
  for (int i = 0; i < 3; ++i) {
    expected.insert(expected.end(), {"BindOutput", "Prepare(FullClear, 0,0 100x100)", "ScissorOff",
                                     "Draw(pass-1)"});
  }
  expected.push_back("FinishFrame");
  EXPECT_THAT(Draw(&passes), ElementsAreArray(expected));
}

// Four frames share one renderer: a first one that is wholly damaged, a plain partial one, one
// with damage left in the framebuffer, and one whose root has no damage at all.
TEST_F(DirectRendererTest, PartialSwapDrawsOnlyTheDamageAndSkipsAnUndamagedRoot) {
  settings_.partial_swap_enabled = true;
  can_partial_swap_ = true;
  Init();
  // If partial swap were off, each root would be drawn in full and the expectations below would
  // fail for an unrelated reason, so the test stops here instead.
  ASSERT_TRUE(renderer_->use_partial_swap());
  auto build = [&](const gfx::Rect& root_damage) {
    AggregatedRenderPassList passes;
    // The child has its own 5x5 damage, independent of the root's, and is scissored to it in the
    // later frames.
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(5, 5));
    Named(AddSolidQuad(child, gfx::Rect(50, 50)), "child");
    AggregatedRenderPass* root = AddRenderPass(&passes, 2, kViewportRect, root_damage);
    // This quad covers 60 to 70 on both axes while the root damage 10,10 20x20 ends at 30, so it
    // is skipped. The quad named inside covers 0 to 40 and overlaps the damage.
    Named(AddSolidQuad(root, gfx::Rect(60, 60, 10, 10)), "outside");
    Named(AddSolidQuad(root, gfx::Rect(40, 40)), "inside");
    return passes;
  };

  // The first frame reshapes, which damages everything.
  AggregatedRenderPassList first = build(gfx::Rect(10, 10, 20, 20));
  std::vector<std::string> log = Draw(&first);
  EXPECT_THAT(log, testing::Contains("Prepare(FullClear, 0,0 100x100)"));

  AggregatedRenderPassList second = build(gfx::Rect(10, 10, 20, 20));
  // Clearing is limited to the damage too: both Prepare entries say ScissoredClear with the same
  // rectangle as the scissor that follows. Drawing outside has no entry, not even a scissor.
  EXPECT_THAT(Draw(&second),
              ElementsAre("UpdateTextures(1:64x64,2:128x128)", "BeginFrame", "BindTexture(1)",
                          "Prepare(ScissoredClear, 0,0 5x5)", "Scissor(0,0 5x5)", "Draw(child)",
                          "BindOutput", "Prepare(ScissoredClear, 10,10 20x20)",
                          "Scissor(10,10 20x20)", "Draw(inside)", "FinishFrame"));

  // Framebuffer damage left from an earlier swap is drawn again.
  output_.set_framebuffer_damage(gfx::Rect(0, 0, 10, 10));
  AggregatedRenderPassList third = build(gfx::Rect(10, 10, 20, 20));
  // The left-over 0,0 10x10 joined with the root's own 10,10 20x20 gives the enclosing rectangle
  // 0,0 30x30, which is larger than the two areas together.
  EXPECT_THAT(Draw(&third), testing::Contains("Prepare(ScissoredClear, 0,0 30x30)"));
  // Reset so that the next frame's root has no damage from this source either; otherwise it would
  // have something to draw.
  output_.set_framebuffer_damage(gfx::Rect());

  AggregatedRenderPassList undamaged = build(gfx::Rect());
  // The root is not even bound, so BindOutput is missing, but the frame still begins and finishes
  // and the child is drawn for its own damage.
  EXPECT_THAT(Draw(&undamaged), ElementsAre("UpdateTextures(1:64x64,2:128x128)", "BeginFrame",
                                            "BindTexture(1)", "Prepare(ScissoredClear, 0,0 5x5)",
                                            "Scissor(0,0 5x5)", "Draw(child)", "FinishFrame"));
}

// The quad at 60,60 lies well outside the single damaged pixel at 5,5, so seeing it drawn shows
// that the damage was widened. The second frame matters most, as the first would be wholly damaged
// by the reshape anyway.
TEST_F(DirectRendererTest, WithoutPartialSwapEveryDrawnFrameIsWhollyDamaged) {
  Init();
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, gfx::Rect(5, 5, 1, 1));
    Named(AddSolidQuad(root, gfx::Rect(60, 60, 10, 10)), "far");
    EXPECT_THAT(Draw(&passes),
                testing::IsSupersetOf({"Prepare(FullClear, 0,0 100x100)", "Draw(far)"}));
  }
}

TEST_F(DirectRendererTest, AnUndamagedSinglePassFrameWithEmptySwapsIsNotDrawn) {
  // Set before Init because allow_empty_swap() is settled during initialization, from this
  // capability when the output has no context.
  output_.mutable_capabilities().supports_commit_overlay_planes = true;
  Init();
  ASSERT_TRUE(renderer_->allow_empty_swap());
  // Both frames are identical and undamaged. Only the first has a reshape to force drawing; in the
  // second the root is neither bound nor cleared, although partial swap is not enabled here.
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, gfx::Rect());
    Named(AddSolidQuad(root, kViewportRect), "background");
    const std::vector<std::string> log = Draw(&passes);
    if (frame == 0) {
      // The first frame reshapes the output and so is drawn whole.
      EXPECT_THAT(log, testing::Contains("Draw(background)"));
    } else {
      EXPECT_THAT(log, ElementsAre("UpdateTextures(1:128x128)", "BeginFrame", "FinishFrame"));
    }
  }
}

// Quads in context 0 are drawn in plain quad order. Neighbouring quads of one other context are
// gathered, sorted by depth and split where they cross, and then drawn as soon as the context
// changes or the pass ends.
TEST_F(DirectRendererTest, QuadsOfOneSortingContextAreSplitAndDrawnBackToFront) {
  Init();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
  // Appended front to back; drawn back to front: contexts 0, 5, 5, 0, 7.
  Named(AddSolidQuad(root, gfx::Rect(10, 10), {.sorting_context_id = 7}), "q7");
  Named(AddSolidQuad(root, gfx::Rect(10, 10)), "q0b");
  // Stands in the plane x = 20, reaching from z = 20 to z = -20 through the first quad.
  const gfx::Transform edge_on =
      gfx::Transform::RowMajor(0, 0, 1, 20, 0, 1, 0, 0, -1, 0, 0, 20, 0, 0, 0, 1);
  // The matrix sends a point x, y of the quad to 20, y, 20 - x. Its left edge thus lands at z =
  // 20, in front of q5a at z = 0, its right edge at z = -20 behind it, and the two planes meet at
  // the quad's own x = 20.
  Named(AddSolidQuad(root, gfx::Rect(40, 40), {.transform = edge_on, .sorting_context_id = 5}),
        "q5b");
  Named(AddSolidQuad(root, gfx::Rect(40, 40), {.sorting_context_id = 5}), "q5a");
  Named(AddSolidQuad(root, gfx::Rect(10, 10)), "q0a");

  // The clip corners are in the quad's own space. The half from x = 20 to 40 is behind q5a and is
  // drawn first, then q5a itself, then the half from 0 to 20 in front of it. Without the split no
  // order of the two quads would look right.
  EXPECT_THAT(
      Draw(&passes),
      ElementsAre("UpdateTextures(1:128x128)", "BeginFrame", "Reshape(100x100)", "BindOutput",
                  "Prepare(FullClear, 0,0 100x100)", "ScissorOff", "Draw(q0a)",
                  // Context 5 flushes when context 0 comes back.
                  "ScissorOff", "Draw(q5b, clip 20,0;40,0;40,40;20,40)", "ScissorOff", "Draw(q5a)",
                  "ScissorOff", "Draw(q5b, clip 20,40;0,40;0,0;20,0)", "ScissorOff", "Draw(q0b)",
                  // Context 7 flushes at the end.
                  "ScissorOff", "Draw(q7)", "FinishFrame"));
}

TEST_F(DirectRendererTest, ASortingContextPastWhatATreeSortsDrawsTheRestInQuadOrder) {
  Init();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
  // In draw order each quad lies farther away than the one before, so sorting reverses them.
  const int count = static_cast<int>(BspTree::kMaxPolygons) + 2;
  // Adding from the highest number down makes d0 the last one appended and so the first in draw
  // order. With d0 at z = 0 and d1 at z = -1, quad order runs from near to far, the opposite of
  // what sorting gives.
  for (int i = count - 1; i >= 0; --i) {
    gfx::Transform transform;
    transform.Translate3d(0, 0, -i);
    Named(AddSolidQuad(root, gfx::Rect(10, 10), {.transform = transform, .sorting_context_id = 1}),
          "d" + std::to_string(i));
  }
  std::vector<std::string> expected;
  // The first kMaxPolygons quads in draw order are sorted farthest first, and the two beyond them
  // follow in quad order. If the limit were 3, count would be 5 and the order d2, d1, d0, d3, d4.
  for (int i = count - 3; i >= 0; --i) expected.push_back("Draw(d" + std::to_string(i) + ")");
  expected.push_back("Draw(d" + std::to_string(count - 2) + ")");
  expected.push_back("Draw(d" + std::to_string(count - 1) + ")");

  std::vector<std::string> draws;
  // Keeps only the quads' own entries, so scissor and setup calls between them do not matter.
  for (const std::string& call : Draw(&passes)) {
    if (call.starts_with("Draw(d")) draws.push_back(call);
  }
  EXPECT_EQ(draws, expected);
}

// However many sorting contexts a client sends, splitting them makes a bounded number of pieces
// a frame: past it, the client's next context is drawn unsplit, while another client's context
// is still split.
TEST_F(DirectRendererTest, AClientsSortingContextsSplitIntoABoundedNumberOfPiecesAFrame) {
  Init();
  AggregatedRenderPassList passes;
  // Two quads crossing in the plane x = 20, as in the test above, in context `context`.
  const gfx::Transform edge_on =
      gfx::Transform::RowMajor(0, 0, 1, 20, 0, 1, 0, 0, -1, 0, 0, 20, 0, 0, 0, 1);
  // The edge-on quad is appended first, so its partner with the a suffix comes first in draw
  // order. When the pair is split, it is the b quad that appears in clipped pieces and the a quad
  // that stays whole.
  const auto add_crossing_pair = [&](AggregatedRenderPass* pass, int context,
                                     const std::string& name) {
    Named(AddSolidQuad(pass, gfx::Rect(40, 40),
                       {.transform = edge_on, .sorting_context_id = context}),
          name + "b");
    Named(AddSolidQuad(pass, gfx::Rect(40, 40), {.sorting_context_id = context}), name + "a");
  };
  AggregatedRenderPass* greedy = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
  // Here the owner is set on the whole pass instead of being noted for runs of quads in a shared
  // root.
  greedy->client_id = 3;
  // Drawn back to front: this pair after the fan below.
  add_crossing_pair(greedy, 2, "greedy-");
  // Vertical planes at many angles through many points: each crosses most of the others.
  for (int i = 0; i < 100; ++i) {
    // Read from the last step to the first as applied to a point: the 40 wide quad is centred on
    // the vertical axis, turned about it, and moved to an x between 10 and 29. For i = 3 that is a
    // turn of 5.4 degrees and x = 11, since 21 % 20 is 1.
    gfx::Transform turned;
    turned.Translate3d(10 + i * 7 % 20, 0, 0);
    turned.RotateAboutYAxis(180.0 * i / 100);
    turned.Translate3d(-20, 0, 0);
    Named(AddSolidQuad(greedy, gfx::Rect(40, 40), {.transform = turned, .sorting_context_id = 1}),
          "fan");
  }
  AggregatedRenderPass* other = AddRenderPass(&passes, 2, gfx::Rect(50, 50), gfx::Rect(50, 50));
  // A different client from the fan's, drawn after it, so its pair meets an untouched allowance
  // even though client 3 has used its own up.
  other->client_id = 4;
  add_crossing_pair(other, 1, "other-");
  AggregatedRenderPass* root = AddRenderPass(&passes, 3, kViewportRect, kViewportRect);
  AddRenderPassQuad(root, gfx::Rect(50, 50), 1);
  AddRenderPassQuad(root, gfx::Rect(50, 50), 2);

  const std::vector<std::string> calls = Draw(&passes);
  // Shows that the fan really produced enough pieces to use up the allowance; without this the
  // unsplit pair below could be unsplit for some other reason. The cast gives both sides of the
  // comparison a signed type.
  EXPECT_GE(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.starts_with("Draw(fan"); }),
            static_cast<long>(DirectRenderer::kMostSortingPiecesPerClient));
  // Names without a clip suffix mean whole quads. The pair crosses just as the other client's
  // does, so only the spent allowance explains why it is not split.
  EXPECT_THAT(calls, testing::IsSupersetOf({"Draw(greedy-a)", "Draw(greedy-b)"}));
  // The whole form must be absent and a clipped form present: together they show that the other
  // client's quad was split and not merely drawn.
  EXPECT_THAT(calls, testing::Not(testing::Contains("Draw(other-b)")));
  EXPECT_THAT(calls, testing::Contains(testing::StartsWith("Draw(other-b, clip")));
}

// A client's sorting contexts draw pieces covering at most a bounded number of display areas a
// frame; past it the rest are left out, while another client's context is drawn whole. Planes a
// page of cards would show are drawn whole.
TEST_F(DirectRendererTest, AClientsSortingContextsCoverABoundedAreaAFrame) {
  Init();
  constexpr int kMost = DirectRenderer::kMostSortedDisplayAreasPerClient;
  // One row of the table: how many planes are sent, how large they are, and how many of them
  // should be drawn.
  struct Case {
    const char* what;
    int planes;
    // Their sides, in the display's.
    int sides;
    int drawn;
  };
  // The rows expecting 6 hold only while the limit is at least six display areas. In the middle
  // row each plane has 100 times the display's area, and all six are still expected. The last row
  // sends five planes more than the limit and expects exactly the limit.
  const Case cases[] = {{"a page of cards", 6, 1, 6},
                        {"planes reaching far past the display", 6, 10, 6},
                        {"a greedy client", kMost + 5, 1, kMost}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Parallel planes as large as the display, each in front of the one before.
    const auto planes = [&](AggregatedRenderPass* root) {
      for (int i = 0; i < c.planes; ++i) {
        gfx::Transform nearer;
        nearer.Translate3d(0, 0, i);
        // Keeps the plane centred on the viewport whatever its size. With 10 sides it starts at
        // -450,-450 and measures 1000x1000; with 1 side it is the viewport itself.
        const gfx::Rect plane(-kViewport.width() * (c.sides - 1) / 2,
                              -kViewport.height() * (c.sides - 1) / 2, kViewport.width() * c.sides,
                              kViewport.height() * c.sides);
        Named(AddSolidQuad(root, plane, {.transform = nearer, .sorting_context_id = 1}), "plane");
      }
    };
    // The other client's quad gets context 2, so it is not gathered into the planes' context 1 and
    // sorted along with them.
    const std::vector<std::string> calls =
        DrawBesideAnotherClient(planes, {.sorting_context_id = 2});
    // Parallel planes do not cross, so none is split, and an exact match on the plain name counts
    // them all.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Draw(plane)"), c.drawn);
  }
}

// A client draws a bounded number of quads a frame blended with what lies under each; past it
// the rest are left out, while another client's are drawn, and a page blending a few layers is
// drawn whole.
TEST_F(DirectRendererTest, AClientsQuadsBlendedWithTheirBackdropAreBoundedAFrame) {
  Init();
  constexpr int kMost = DirectRenderer::kMostBackdropBlendedQuadsPerClient;
  // One row of the table. The blend mode is part of it because the mode decides whether a quad
  // counts towards the limit.
  struct Case {
    const char* what;
    int quads;
    SkBlendMode mode;
    int drawn;
  };
  // Hue and luminosity need the backdrop's colour to compute the result, while screen can be
  // expressed with blend coefficients. The last row therefore sends five quads more than the limit
  // and expects them all.
  const Case cases[] = {
      {"a page blending a few layers", 3, SkBlendMode::kHue, 3},
      {"a greedy client", kMost + 5, SkBlendMode::kLuminosity, kMost},
      {"blending with coefficients only", kMost + 5, SkBlendMode::kScreen, kMost + 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto blended = [&](AggregatedRenderPass* root) {
      // Gives each quad its own pixel, filling rows of 100: quad 105 sits at 5,1.
      for (int i = 0; i < c.quads; ++i)
        Named(AddSolidQuad(root, gfx::Rect(i % 100, i / 100 % 100, 1, 1), {.blend_mode = c.mode}),
              "blended");
    };
    // The other client's quad uses the same mode, so it is subject to the same kind of limit but
    // counted for client 4.
    const std::vector<std::string> calls = DrawBesideAnotherClient(blended, {.blend_mode = c.mode});
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Draw(blended)"), c.drawn);
  }
}

// A drawing spread over frames in parts is bounded as one drawn whole: what its parts before
// blended counts, and a drawing begun again has the whole bound. A page blending a few layers is
// drawn whole in parts too.
TEST_F(DirectRendererTest, ADrawingInPartsIsBoundedAsOne) {
  Init();
  constexpr int kMost = DirectRenderer::kMostBackdropBlendedQuadsPerClient;
  // Slightly over half the limit, so one part fits and two do not. With a limit of 100 a part is
  // 60 quads and a second part has room for 40. The expectations below need a limit large enough
  // for a part plus six quads, which means at least 32.
  constexpr int kPart = kMost / 2 + 10;
  // Draws one frame holding one part of client 3's pass and returns how many of the part's quads
  // were drawn. The renderer is shared by the calls, so the count it keeps for the pass carries
  // over from one call to the next.
  const auto draw_part = [&](int quads, bool continues, bool shown) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* part = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    part->client_id = 3;
    // Caching would let an undamaged pass be skipped, so the contributing damage set next is what
    // gets each part drawn.
    part->cache_render_pass = true;
    part->has_damage_from_contributing_content = true;
    // Tells a further part of the same drawing from a fresh start, and with it whether the blended
    // quads counted earlier still apply.
    part->continues_kept_drawing = continues;
    for (int i = 0; i < quads; ++i) {
      Named(AddSolidQuad(part, gfx::Rect(i % 50, i / 50 % 50, 1, 1),
                         {.blend_mode = SkBlendMode::kLuminosity}),
            "blended");
    }
    AggregatedRenderPass* root = AddRenderPass(&passes, 2, kViewportRect, kViewportRect);
    // A part that is not shown has no quad in the root, and is still expected to be drawn into its
    // backing.
    if (shown) AddRenderPassQuad(root, gfx::Rect(50, 50), 1);
    const std::vector<std::string> calls = Draw(&passes);
    return std::count(calls.begin(), calls.end(), "Draw(blended)");
  };
  EXPECT_EQ(draw_part(kPart, /*continues=*/false, /*shown=*/false), kPart);
  // The first part's quads are already counted, so only the remainder of the limit is drawn,
  // although this frame alone would be within it.
  EXPECT_EQ(draw_part(kPart, /*continues=*/true, /*shown=*/true), kMost - kPart);
  // Not a continuation, so the count starts from zero and the full part fits again. The two small
  // parts after it continue this drawing and stay within the limit, the last one also being shown.
  EXPECT_EQ(draw_part(kPart, /*continues=*/false, /*shown=*/false), kPart);
  EXPECT_EQ(draw_part(3, /*continues=*/true, /*shown=*/false), 3);
  EXPECT_EQ(draw_part(3, /*continues=*/true, /*shown=*/true), 3);
}

// A client's quads priced, as drawn, past the limit in one frame are left out, a quad scaled to
// fill more being priced at what it fills; another client's quads and the browser's are drawn,
// and a page within the limit is drawn whole.
TEST_F(DirectRendererTest, AClientsQuadsArePricedAsDrawnAndBoundedAFrame) {
  Init();
  // A unit a pixel filled, and a viewport's worth of quads filling it three times over.
  renderer_->SetCostWeights({.filled_pixel_256ths = 256});
  // Three viewports of 10000 pixels make 30000 units, at the one unit per filled pixel set above.
  renderer_->SetMostPricedPerClient(3 * kViewport.GetArea());
  struct Case {
    const char* what;
    int quads;
    gfx::Transform transform;
    int drawn;
  };
  // A 10x10 quad scaled by 10 fills 10000 pixels, so three use the limit exactly and the other
  // five of the eight are left out. Priced by their unscaled 100 pixels, all eight would cost just
  // 800 and fit. The 300 unscaled quads cost 300 together, which shows that their number alone is
  // no obstacle.
  const Case cases[] = {
      {"a page of a few layers", 3, gfx::Transform::MakeScale(10), 3},
      {"a greedy client", 8, gfx::Transform::MakeScale(10), 3},
      {"many small quads", 300, gfx::Transform(), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto client = [&](AggregatedRenderPass* root) {
      // The browser's, past the limit themselves.
      root->NoteQuadOwner(std::nullopt);
      // Five full viewports come to 50000 units, more than the 30000 limit, and are all expected.
      // Quads without an owner are thus neither limited nor charged to client 3.
      for (int i = 0; i < 5; ++i) Named(AddSolidQuad(root, kViewportRect), "browser");
      root->NoteQuadOwner(3);
      // Scaled, each fills the viewport; unscaled, a pixel.
      const gfx::Rect rect = c.transform.IsIdentity() ? gfx::Rect(1, 1) : gfx::Rect(10, 10);
      for (int i = 0; i < c.quads; ++i)
        Named(AddSolidQuad(root, rect, {.transform = c.transform}), "client");
    };
    const std::vector<std::string> calls = DrawBesideAnotherClient(client);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Draw(client)"), c.drawn);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Draw(browser)"), 5);
  }
}

// The quad here asks for an overlay and gets none, so the renderer draws an opaque black quad in
// its place.
TEST_F(DirectRendererTest, AQuadThatRequiresAnOverlayIsDrawnAsOpaqueBlack) {
  Init();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), gfx::Rect(20, 20), gfx::Rect(20, 20), gfx::MaskFilterInfo(),
                std::nullopt, true, 1.0f, SkBlendMode::kSrcOver, 0);
  auto* hole = root->CreateAndAppendDrawQuad<VideoHoleDrawQuad>();
  // Of the two rectangles given, the logged replacement covers the first, 20x20, and not the 5x5
  // one.
  hole->SetNew(state, gfx::Rect(20, 20), gfx::Rect(5, 5), base::UnguessableToken::Create());

  const std::vector<std::string> log = Draw(&passes);
  // The replacement is made by the renderer and has no name, so the log describes it by material,
  // colour and rectangle.
  EXPECT_THAT(log, testing::Contains("Draw(kSolidColor #FF000000 0,0 20x20)"));
  // Exactly one draw, so the replacement stands instead of the hole and not in addition to it.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& call) { return call.starts_with("Draw("); }),
            1);
}

TEST_F(DirectRendererTest, APassTooLargeForABackingIsLeftOutAndTheFrameIsDrawnWithoutIt) {
  Init();
  AggregatedRenderPassList passes;
  // The width fits in an int, but rounding it up to a multiple of 64 would give 2147483648, one
  // more than an int can hold. The size check has to cope with that as well as with sizes that are
  // simply too big.
  const gfx::Rect huge(0, 0, 2147483600, 10);
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, huge, huge);
  Named(AddSolidQuad(child, gfx::Rect(10, 10)), "child");
  child->copy_requests.push_back(CopyRequest(&copy_result_));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, kViewportRect, kViewportRect);
  Named(AddRenderPassQuad(root, gfx::Rect(100, 10), 1), "pass-1");
  Named(AddSolidQuad(root, kViewportRect), "background");

  // The oversized pass has no texture entry, no Allocate and no drawing of its own, while the rest
  // of the frame goes on as usual. The root's quad for it still reaches the renderer's draw call.
  EXPECT_THAT(Draw(&passes),
              ElementsAre("UpdateTextures(2:128x128)", "BeginFrame", "Reshape(100x100)",
                          "BindOutput", "Prepare(FullClear, 0,0 100x100)", "ScissorOff",
                          "Draw(background)", "ScissorOff", "Draw(pass-1)", "FinishFrame"));
  EXPECT_FALSE(
      renderer_->HasAllocatedResourcesForTesting(AggregatedRenderPassId::FromUnsafeValue(1)));
  // The copy had nothing to read and was answered empty when the pass went.
  ASSERT_TRUE(copy_result_);
  EXPECT_TRUE(copy_result_->IsEmpty());
}

// The same request is traced with the window's y axis pointing each way, since copy rectangles are
// given in the pass's space but read in the window's.
TEST_F(DirectRendererTest, CopiesCoverTheirAreaScaleAndSelectionInWindowSpace) {
  for (bool flipped : {false, true}) {
    SCOPED_TRACE(flipped);
    // A new renderer for each direction, so the second pass through the loop does not depend on
    // backings or output shape left by the first.
    Init();
    renderer_->set_flipped_framebuffer(flipped);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
    AddSolidQuad(root, kViewportRect);
    auto request = CopyRequest(&copy_result_);
    request->set_area(gfx::Rect(10, 10, 40, 40));
    request->SetScaleRatio(gfx::Vector2d(2, 2), gfx::Vector2d(1, 1));
    request->set_result_selection(gfx::Rect(5, 5, 10, 10));
    root->copy_requests.push_back(std::move(request));
    // Scaling 2 to 1 turns the 40x40 area into a 20x20 result. The offset is the area's origin
    // plus the selection's, 10 + 5 = 15 on each axis. Flipped in a 100 high window, the sampling
    // top becomes 100 - (10 + 40) = 50 and the offset's y becomes 100 - (15 + 10) = 75; x stays as
    // it is.
    EXPECT_THAT(Draw(&passes),
                testing::Contains(flipped ? "Copy(bounds 0,0 20x20, selection 5,5 10x10, "
                                            "sampling 10,50 40x40, offset 15,75)"
                                          : "Copy(bounds 0,0 20x20, selection 5,5 10x10, "
                                            "sampling 10,10 40x40, offset 15,15)"));
  }
}

TEST_F(DirectRendererTest, AnEmptyCopySelectionIsNotExecuted) {
  Init();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
  AddSolidQuad(root, kViewportRect);
  auto request = CopyRequest(&copy_result_);
  // The selection starts at 200,200, outside the 100x100 result, so nothing of it remains once
  // limited to what the copy covers.
  request->set_result_selection(gfx::Rect(200, 200, 5, 5));
  root->copy_requests.push_back(std::move(request));
  const std::vector<std::string> log = Draw(&passes);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& call) { return call.starts_with("Copy("); }),
            0);
  // Skipping the copy must not leave the requester waiting: the request is still answered, with an
  // empty result.
  ASSERT_TRUE(copy_result_);
  EXPECT_TRUE(copy_result_->IsEmpty());
}

TEST_F(DirectRendererTest, ReshapesOnlyWhenAnOutputParameterChanges) {
  Init();
  // Draws directly instead of through Draw, which fixes the device scale at 1.
  auto draw = [&](const gfx::Size& viewport, float scale) {
    AggregatedRenderPassList passes;
    AddSolidQuad(AddRenderPass(&passes, 1, gfx::Rect(viewport), gfx::Rect(viewport)),
                 gfx::Rect(viewport));
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, scale, viewport, gfx::DisplayColorSpaces(), {});
  };
  draw(kViewport, 1.0f);
  draw(kViewport, 1.0f);
  // Two identical frames cause one reshape, the one a new renderer needs. The counter is
  // cumulative, so each later check expects one more than the check before it.
  EXPECT_EQ(output_.reshape_count(), 1);
  draw(kViewport, 2.0f);
  EXPECT_EQ(output_.reshape_count(), 2);
  draw(gfx::Size(50, 50), 2.0f);
  EXPECT_EQ(output_.reshape_count(), 3);
  EXPECT_EQ(output_.last_reshape_size(), gfx::Size(50, 50));
  // Viewport and scale stay the same for the next frame, so the added reshape can come only from
  // the changed transform.
  output_.set_display_transform(gfx::OVERLAY_TRANSFORM_ROTATE_90);
  draw(gfx::Size(50, 50), 2.0f);
  EXPECT_EQ(output_.reshape_count(), 4);
}

TEST_F(DirectRendererTest, AnOutputShownAsAnOverlayPlaneGetsItsPlaneAndFence) {
  output_.set_displayed_as_overlay_plane(true);
  Init();
  AggregatedRenderPassList passes;
  AddSolidQuad(AddRenderPass(&passes, 1, kViewportRect, kViewportRect), kViewportRect);
  renderer_->DecideRenderPassAllocationsForFrame(passes);
  renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  // Read after DrawFrame, when the renderer still holds the state of the frame just drawn,
  // including the plane that describes the output surface.
  const auto& plane = renderer_->current_frame().output_surface_plane;
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->display_rect, gfx::RectF(0, 0, 100, 100));
  EXPECT_EQ(plane->gpu_fence_id, 1u);
}

TEST_F(DirectRendererTest, CachedUndamagedPassesAreNotRedrawnAndMipmapsFollowDrawing) {
  Init();
  auto build = [&](bool contributing_damage) {
    AggregatedRenderPassList passes;
    // The damage is empty in all three frames. What decides about drawing is whether the backing
    // has just been allocated and whether contributing content reports damage.
    AggregatedRenderPass* cached = AddRenderPass(&passes, 1, gfx::Rect(64, 64), gfx::Rect());
    cached->cache_render_pass = true;
    cached->generate_mipmap = true;
    cached->has_damage_from_contributing_content = contributing_damage;
    Named(AddSolidQuad(cached, gfx::Rect(64, 64)), "cached");
    AggregatedRenderPass* root = AddRenderPass(&passes, 2, kViewportRect, kViewportRect);
    Named(AddRenderPassQuad(root, gfx::Rect(64, 64), 1), "pass-1");
    return passes;
  };
  AggregatedRenderPassList first = build(false);
  // The pass is undamaged but its backing is new and holds nothing yet, so it is drawn. Mipmaps
  // are generated after its quads and before the output is bound, while the pass is still the
  // target.
  EXPECT_THAT(
      Draw(&first),
      ElementsAre("UpdateTextures(1:64x64,2:128x128)", "BeginFrame", "Reshape(100x100)",
                  "Allocate(1, 64x64)", "BindTexture(1)", "Prepare(FullClear, 0,0 64x64)",
                  "ScissorOff", "Draw(cached)", "Mipmap", "BindOutput",
                  "Prepare(FullClear, 0,0 100x100)", "ScissorOff", "Draw(pass-1)", "FinishFrame"));
  AggregatedRenderPassList second = build(false);
  // The cached pass is not bound at all, and its mipmaps are left alone because its content has
  // not changed. The root reads the kept backing through pass-1.
  EXPECT_THAT(Draw(&second), ElementsAre("UpdateTextures(1:64x64,2:128x128)", "BeginFrame",
                                         "BindOutput", "Prepare(FullClear, 0,0 100x100)",
                                         "ScissorOff", "Draw(pass-1)", "FinishFrame"));
  AggregatedRenderPassList third = build(true);
  EXPECT_THAT(Draw(&third), testing::Contains("Draw(cached)"));
}

TEST_F(DirectRendererTest, ACachedUndamagedPassWithACopyIsBoundAndDrawnBeforeItIsCopied) {
  Init();
  auto build = [&](bool with_copy) {
    AggregatedRenderPassList passes;
    // Not cached, so it is drawn in each frame. It leaves a different backing bound just before
    // the cached pass's turn, which makes a missing bind of that pass visible.
    AggregatedRenderPass* other = AddRenderPass(&passes, 1, gfx::Rect(64, 64), gfx::Rect());
    Named(AddSolidQuad(other, gfx::Rect(64, 64)), "other");
    AggregatedRenderPass* cached = AddRenderPass(&passes, 2, gfx::Rect(64, 64), gfx::Rect());
    cached->cache_render_pass = true;
    Named(AddSolidQuad(cached, gfx::Rect(64, 64)), "cached");
    if (with_copy) cached->copy_requests.push_back(CopyRequest(&copy_result_));
    AggregatedRenderPass* root = AddRenderPass(&passes, 3, kViewportRect, kViewportRect);
    Named(AddRenderPassQuad(root, gfx::Rect(64, 64), 1), "pass-1");
    Named(AddRenderPassQuad(root, gfx::Rect(64, 64), 2), "pass-2");
    return passes;
  };
  AggregatedRenderPassList first = build(false);
  EXPECT_THAT(Draw(&first), testing::Contains("Draw(cached)"));
  AggregatedRenderPassList second = build(true);
  // The copy forces the cached pass through bind, clear and draw again. Without BindTexture(2) the
  // copy would read from pass 1, the target bound before it.
  EXPECT_THAT(
      Draw(&second),
      ElementsAre("UpdateTextures(1:64x64,2:64x64,3:128x128)", "BeginFrame", "BindTexture(1)",
                  "Prepare(FullClear, 0,0 64x64)", "ScissorOff", "Draw(other)", "BindTexture(2)",
                  "Prepare(FullClear, 0,0 64x64)", "ScissorOff", "Draw(cached)",
                  "Copy(bounds 0,0 64x64, selection 0,0 64x64, sampling 0,0 64x64, offset 0,0)",
                  "BindOutput", "Prepare(FullClear, 0,0 100x100)", "ScissorOff", "Draw(pass-2)",
                  "ScissorOff", "Draw(pass-1)", "FinishFrame"));
  // Without a copy the cached pass is skipped again.
  AggregatedRenderPassList third = build(false);
  EXPECT_THAT(Draw(&third), testing::Not(testing::Contains("Draw(cached)")));
}

// Passes shown only inside a kept pass that is not drawn again are not drawn either; a pass the
// root shows too, or a copy reads, still is.
TEST_F(DirectRendererTest, PassesShownOnlyInsideAnUndrawnKeptPassAreNotDrawn) {
  Init();
  // Builds a nest of passes: kept shows both inner and shared, while the root shows kept and
  // shared. Only inner depends entirely on kept being drawn.
  auto build = [&](bool kept_redrawn, bool copy_inner) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* inner = AddRenderPass(&passes, 1, gfx::Rect(32, 32), gfx::Rect());
    Named(AddSolidQuad(inner, gfx::Rect(32, 32)), "inner");
    if (copy_inner) inner->copy_requests.push_back(CopyRequest(&copy_result_));
    AggregatedRenderPass* shared = AddRenderPass(&passes, 2, gfx::Rect(32, 32), gfx::Rect());
    Named(AddSolidQuad(shared, gfx::Rect(32, 32)), "shared");
    AggregatedRenderPass* kept = AddRenderPass(&passes, 3, gfx::Rect(64, 64), gfx::Rect());
    kept->cache_render_pass = true;
    kept->has_damage_from_contributing_content = kept_redrawn;
    Named(AddRenderPassQuad(kept, gfx::Rect(32, 32), 1), "inner-in-kept");
    Named(AddRenderPassQuad(kept, gfx::Rect(32, 32), 2), "shared-in-kept");
    AggregatedRenderPass* root = AddRenderPass(&passes, 4, kViewportRect, kViewportRect);
    Named(AddRenderPassQuad(root, gfx::Rect(64, 64), 3), "kept");
    Named(AddRenderPassQuad(root, gfx::Rect(32, 32), 2), "shared-in-root");
    return passes;
  };
  AggregatedRenderPassList first = build(/*kept_redrawn=*/true, /*copy_inner=*/false);
  // Fills the kept pass's backing. The next frame can skip it only because this content exists.
  EXPECT_THAT(Draw(&first), testing::IsSupersetOf({"Draw(inner)", "Draw(shared)",
                                                   "Draw(inner-in-kept)", "Draw(kept)"}));
  AggregatedRenderPassList held = build(/*kept_redrawn=*/false, /*copy_inner=*/false);
  const std::vector<std::string> drawn = Draw(&held);
  // The root still shows kept from its backing, and shared is drawn for the root's own quad even
  // though kept no longer needs it.
  EXPECT_THAT(drawn, testing::IsSupersetOf({"Draw(shared)", "Draw(kept)", "Draw(shared-in-root)"}));
  EXPECT_THAT(drawn, testing::Not(testing::Contains("Draw(inner)")));
  EXPECT_THAT(drawn, testing::Not(testing::Contains("Draw(inner-in-kept)")));
  AggregatedRenderPassList copied = build(/*kept_redrawn=*/false, /*copy_inner=*/true);
  // The copy needs the inner pass's pixels whether or not anything shown uses them.
  EXPECT_THAT(Draw(&copied), testing::Contains("Draw(inner)"));
  EXPECT_TRUE(copy_result_);
}

// A pass given no backing draws nowhere: passes only it shows are not drawn either, unless a
// copy reads them; one the root shows too still is.
TEST_F(DirectRendererTest, PassesShownOnlyInsideAPassWithNoBackingAreNotDrawn) {
  Init();
  // The round without a copy has to come first: copy_result_ is not reset between rounds, and the
  // last check expects it to be null in the round that makes no request.
  for (bool copy_inner : {false, true}) {
    SCOPED_TRACE(copy_inner);
    AggregatedRenderPassList passes;
    // A second level of nesting, to show that skipping and keeping both pass down the chain and do
    // not stop at the first pass.
    AggregatedRenderPass* innermost = AddRenderPass(&passes, 1, gfx::Rect(16, 16), gfx::Rect());
    Named(AddSolidQuad(innermost, gfx::Rect(16, 16)), "innermost");
    AggregatedRenderPass* inner = AddRenderPass(&passes, 2, gfx::Rect(32, 32), gfx::Rect());
    Named(AddSolidQuad(inner, gfx::Rect(32, 32)), "inner");
    Named(AddRenderPassQuad(inner, gfx::Rect(16, 16), 1), "innermost-in-inner");
    if (copy_inner) inner->copy_requests.push_back(CopyRequest(&copy_result_));
    AggregatedRenderPass* shared = AddRenderPass(&passes, 3, gfx::Rect(32, 32), gfx::Rect());
    Named(AddSolidQuad(shared, gfx::Rect(32, 32)), "shared");
    // One pixel over the limit in width alone, which is enough to deny the pass a backing.
    const gfx::Rect too_large(DirectRenderer::kMaxRenderPassTextureDimension + 1, 8);
    AggregatedRenderPass* huge = AddRenderPass(&passes, 4, too_large, gfx::Rect());
    Named(AddRenderPassQuad(huge, gfx::Rect(32, 32), 2), "inner-in-huge");
    Named(AddRenderPassQuad(huge, gfx::Rect(32, 32), 3), "shared-in-huge");
    AggregatedRenderPass* root = AddRenderPass(&passes, 5, kViewportRect, kViewportRect);
    Named(AddRenderPassQuad(root, gfx::Rect(64, 8), 4), "huge");
    Named(AddRenderPassQuad(root, gfx::Rect(32, 32), 3), "shared-in-root");
    const std::vector<std::string> drawn = Draw(&passes);
    EXPECT_THAT(drawn, testing::IsSupersetOf({"Draw(shared)", "Draw(shared-in-root)"}));
    EXPECT_THAT(drawn, testing::Not(testing::Contains("Draw(inner-in-huge)")));
    // With the huge pass drawing nowhere, inner has no place to appear and is drawn only when the
    // copy asks for it.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Draw(inner)"), copy_inner ? 1 : 0);
    // What a copied pass shows is drawn for the copy.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Draw(innermost)"), copy_inner ? 1 : 0);
    EXPECT_EQ(static_cast<bool>(copy_result_), copy_inner);
  }
}

TEST_F(DirectRendererTest, DirectCompositionOutputsScissorTheRootAndGetItsDrawRectangle) {
  output_.mutable_capabilities().supports_dc_layers = true;
  Init();
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, kViewportRect, kViewportRect);
  Named(AddSolidQuad(root, gfx::Rect(10, 10), {.clip_rect = gfx::Rect(5, 5)}), "clipped");
  // With this capability the root is cleared and scissored by rectangle even when the whole output
  // is damaged, where other outputs log FullClear and ScissorOff. The draw rectangle is set after
  // the output is bound and before it is cleared. The scissor is the quad's 5x5 clip, which lies
  // inside that rectangle.
  EXPECT_THAT(
      Draw(&passes),
      ElementsAre("UpdateTextures(1:128x128)", "BeginFrame", "Reshape(100x100)", "BindOutput",
                  "SetDrawRectangle(0,0 100x100)", "Prepare(ScissoredClear, 0,0 100x100)",
                  "Scissor(0,0 5x5)", "Draw(clipped)", "FinishFrame"));
}

TEST_F(DirectRendererTest, OverdrawFeedbackNeedsAStencilAndReshapesWithIt) {
  debug_settings_.show_overdraw_feedback = true;
  Init();
  for (bool stencil : {false, true}) {
    SCOPED_TRACE(stencil);
    // Changed between frames of one renderer, so the second frame has to notice the new stencil
    // need by itself.
    output_.mutable_capabilities().supports_stencil = stencil;
    AggregatedRenderPassList passes;
    AddSolidQuad(AddRenderPass(&passes, 1, kViewportRect, kViewportRect), kViewportRect);
    const std::vector<std::string> log = Draw(&passes);
    EXPECT_EQ(output_.last_reshape_use_stencil(), stencil);
    EXPECT_EQ(std::count(log.begin(), log.end(), "OverdrawFeedback(0,0 100x100)"), stencil ? 1 : 0);
  }
  // One reshape for the new renderer and one because the stencil became needed; size and scale do
  // not change between the frames.
  EXPECT_EQ(output_.reshape_count(), 2);
}

TEST_F(DirectRendererTest, RecordsPassCountsWithoutBypassedPasses) {
  Init();
  // Created before the draw, so the samples it reports are those recorded from here on.
  base::HistogramTester histograms;
  AggregatedRenderPassList passes;
  AddSolidQuad(AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10)), gfx::Rect(10, 10));
  renderer_->BypassPass(AggregatedRenderPassId::FromUnsafeValue(1));
  AddSolidQuad(AddRenderPass(&passes, 2, gfx::Rect(10, 10), gfx::Rect(10, 10)), gfx::Rect(10, 10));
  AddRenderPassQuad(AddRenderPass(&passes, 3, kViewportRect, kViewportRect), gfx::Rect(10, 10), 1);
  Draw(&passes);
  // The flattened count leaves out the bypassed pass 1 and gives 2, while the other counts all
  // three passes. Each is sampled once for the frame.
  histograms.ExpectUniqueSample("Compositing.Display.FlattenedRenderPassCount", 2, 1);
  histograms.ExpectUniqueSample("Renderer4.renderPassCount", 3, 1);
  // The processing time differs from run to run, so only the number of samples is checked.
  histograms.ExpectTotalCount("Compositing.DirectRenderer.OverlayProcessingUs", 1);
}

TEST_F(DirectRendererTest, VisibilityChangesReachTheSubclassOnce) {
  Init();
  // Init has already made the renderer visible and cleared the log, so this call changes nothing
  // and should log nothing. Of the two calls that hide it, only the first is a change.
  renderer_->SetVisible(true);
  renderer_->SetVisible(false);
  renderer_->SetVisible(false);
  EXPECT_THAT(log_, ElementsAre("Hidden"));
}

// Stands in for the trail of delegated ink a renderer may draw.
class FakeInkRenderer : public DelegatedInkPointRendererBase {
 public:
  explicit FakeInkRenderer(std::vector<std::string>* log) : log_(log) {}
  void FinalizePathForDraw() override { log_->push_back("FinalizeInk"); }
  // Reaches from 90 to 110 on both axes, past the 100 pixel viewport on purpose, so that the
  // clipping of the trail's damage can be seen.
  gfx::Rect GetDamageRect() override { return gfx::Rect(90, 90, 20, 20); }
  int GetPathPointCountForTest() const override { return 0; }

 private:
  // Not owned; it must outlive this object.
  std::vector<std::string>* const log_;
};

// The recording renderer with an ink renderer that is there from the start, so the base class
// finds a trail in each frame it draws.
class InkingRenderer : public RecordingDirectRenderer {
 public:
  using RecordingDirectRenderer::RecordingDirectRenderer;
  // The flag makes no difference because the fake already exists. The returned pointer refers to a
  // member, so it stays valid only as long as this renderer.
  DelegatedInkPointRendererBase* GetDelegatedInkPointRenderer(bool create_if_necessary) override {
    return &ink_;
  }

  // Separate from the shared log, so ink calls can be counted by themselves. It is declared before
  // ink_, which keeps its address.
  std::vector<std::string> ink_log;

 private:
  FakeInkRenderer ink_{&ink_log};
};

TEST_F(DirectRendererTest, TheInkTrailsDamageJoinsTheRootDamageWithinTheViewport) {
  settings_.partial_swap_enabled = true;
  // Built by hand because Init creates the plain recording renderer. The partial swap answer is
  // again set before Initialize.
  InkingRenderer renderer(&settings_, &debug_settings_, &output_, &overlay_processor_, &log_);
  renderer.set_can_partial_swap(true);
  renderer.Initialize();
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    // The root reports no damage, so in the second frame the trail is the only reason to draw
    // anything.
    AddSolidQuad(AddRenderPass(&passes, 1, kViewportRect, gfx::Rect()), kViewportRect);
    renderer.DecideRenderPassAllocationsForFrame(passes);
    renderer.DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  }
  // The first frame reshaped; the second draws only the trail's part of the viewport.
  EXPECT_THAT(log_, testing::Contains("Prepare(ScissoredClear, 90,90 10x10)"));
  // The path is finalized once for each of the two frames.
  EXPECT_THAT(renderer.ink_log, ElementsAre("FinalizeInk", "FinalizeInk"));
  // The trail's rectangle is reported in full; only its share of the root damage is cut to the
  // viewport, giving 90,90 10x10 in the log.
  EXPECT_EQ(renderer.GetDelegatedInkTrailDamageRect(), gfx::Rect(90, 90, 20, 20));
}

// The output claims support for committing planes in both rounds while the context's answer
// varies. The result has to follow the context, so in the first round the two sources disagree.
TEST(DirectRendererInitializeTest, EmptySwapsFollowTheContextWhenThereIsOne) {
  RendererSettings settings;
  DebugRendererSettings debug_settings;
  std::vector<std::string> log;
  for (bool context_commits_planes : {false, true}) {
    SCOPED_TRACE(context_commits_planes);
    auto context = base::MakeRefCounted<TestContextProvider>();
    context->test_capabilities().commit_overlay_planes = context_commits_planes;
    FakeOutputSurface output(context, &log);
    // Read only without a context.
    output.mutable_capabilities().supports_commit_overlay_planes = true;
    // No overlay processor is passed, as this test only initializes the renderer and draws no
    // frame.
    RecordingDirectRenderer renderer(&settings, &debug_settings, &output, nullptr, &log);
    renderer.Initialize();
    EXPECT_EQ(renderer.allow_empty_swap(), context_commits_planes);
    // Nothing here turns partial swap on, and support for empty swaps must not do so as a side
    // effect.
    EXPECT_FALSE(renderer.use_partial_swap());
  }
}

}  // namespace
}  // namespace loom
