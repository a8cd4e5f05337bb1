#ifndef TESTING_DISPLAY_EMBEDDER_GL_BATCH_TEST_SCENE_H_
#define TESTING_DISPLAY_EMBEDDER_GL_BATCH_TEST_SCENE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gfx/geometry/transform.h"
#include "platform/gfx/geometry/vector2d.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

// Scenes for tests that draw quads many to a draw and one to a draw and compare the pixels.
namespace loom::gl_batch_test {

inline constexpr gfx::Size kOutput(48, 40);
inline constexpr uint64_t kRootId = 1;
inline constexpr uint64_t kChildId = 2;
inline const gfx::Rect kChildRect(6, 4, 30, 26);

// Small deterministic numbers, so that every run draws the same scene.
class Numbers {
 public:
  explicit Numbers(uint32_t seed) : state_(seed) {}
  int Next(int bound) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(bound));
  }
  float Fraction() { return static_cast<float>(Next(64)) / 64.0f; }

 private:
  uint32_t state_;
};

// A quad's place in a scattered scene: the `i`th quad moved by up to `range` plus a fraction
// that puts its edges between pixels or on their centres (`phase` picks the vertical one), and
// every third scaled unevenly, some turned 30 or 90 degrees.
inline void Scatter(gfx::Transform* transform, Numbers* numbers, int i, gfx::Vector2d range,
                    int phase) {
  constexpr float kFractions[] = {0, 0.25f, 0.5f, 0.75f, 0.3f};
  transform->Translate(numbers->Next(range.x()) + kFractions[i % 5],
                       numbers->Next(range.y()) + kFractions[(i + phase) % 5]);
  if (i % 3 == 1) transform->Scale(1.5f, 0.75f);
  if (i % 7 == 2) transform->Rotate(30);
  if (i % 7 == 5) transform->Rotate(90);
}

// A rect of the overlapping scenes: anywhere in the output, 4 to 15 by 4 to 13 pixels.
inline gfx::Rect OverlappingRect(Numbers* numbers) {
  return gfx::Rect(numbers->Next(36), numbers->Next(30), 4 + numbers->Next(12),
                   4 + numbers->Next(10));
}

// A quad that draws nothing but, as every quad of another kind, ends the batch before it.
inline void AddBatchBreak(AggregatedRenderPass* pass) {
  const gfx::Rect rect(0, 0, 1, 1);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  pass->CreateAndAppendDrawQuad<PictureDrawQuad>()->SetNew(
      state, rect, rect, false, gfx::RectF(rect), rect.size(), rect, 1.0f, nullptr);
}

// The pass a scene's quads go into: the root of `passes`, or a child pass the root shows.
inline AggregatedRenderPass* AddSceneTarget(AggregatedRenderPassList* passes, bool in_child_pass,
                                            bool transparent) {
  AggregatedRenderPass* child = nullptr;
  if (in_child_pass) {
    child = AddRenderPass(passes, kChildId, kChildRect, kChildRect);
    child->has_transparent_background = transparent;
  }
  AggregatedRenderPass* root =
      AddRenderPass(passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
  root->has_transparent_background = transparent;
  if (!child) return root;
  AddRenderPassQuad(root, kChildRect, kChildId);
  return child;
}

// Every pixel of the output drawn in batches is the one drawn a quad a draw.
inline void ExpectSamePixels(const std::vector<RGBA>& batched, const std::vector<RGBA>& alone) {
  ASSERT_EQ(batched.size(), alone.size());
  for (size_t i = 0; i < batched.size(); ++i) {
    ASSERT_EQ(batched[i], alone[i]) << "at " << i % kOutput.width() << ", " << i / kOutput.width();
  }
}

// Draws `quads` into the root and into a child pass, each on a transparent and an opaque
// background, once each way (`draw(quads, in_child_pass, transparent, other_way)`), and expects
// the same pixels both ways.
template <typename Quads, typename Draw>
void ExpectBothWaysAlikeInEveryTarget(const std::string& scene, const Quads& quads,
                                      const Draw& draw) {
  for (bool in_child_pass : {false, true}) {
    for (bool transparent : {true, false}) {
      SCOPED_TRACE(testing::Message() << scene << (in_child_pass ? ", child pass" : ", root")
                                      << (transparent ? ", transparent" : ", opaque"));
      const std::vector<RGBA> one_way = draw(quads, in_child_pass, transparent, false);
      const std::vector<RGBA> other_way = draw(quads, in_child_pass, transparent, true);
      ExpectSamePixels(one_way, other_way);
    }
  }
}

}  // namespace loom::gl_batch_test

#endif  // TESTING_DISPLAY_EMBEDDER_GL_BATCH_TEST_SCENE_H_
