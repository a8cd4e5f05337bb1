/*
 * Writes frames to messages and reads them back to pin down what the frame traits accept, which
 * failure reason they leave and when they dump. MakePass and MakeFrame build the frames, and tests
 * that expect a refusal break chosen parts of them. The failure reason and the dump count are kept
 * outside the fixture, so SetUp resets both before each test.
 */
#include "loom/public/cpp/compositing/compositor_frame_traits.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/compositor_frame.weft.h"
#include "platform/base/debug/dump_without_crashing.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/draw_quad_kinds.h"
#include "platform/weft/deserialization_failure.h"
#include "platform/weft/test/struct_io.h"

namespace loom {
namespace {

using weft::internal::ValidationError;
using weft::test::DeserializationFailureReason;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WriteStruct;

// A pass of `quads` quads cycling through solid-colour, texture, tile and pass quads, with a
// new shared quad state every ten quads.
CompositorRenderPassPtr MakePass(uint64_t id, int width, int quads) {
  CompositorRenderPassPtr pass = CompositorRenderPass::Create();
  pass->id = CompositorRenderPassId::FromUnsafeValue(id);
  pass->output_rect = gfx::Rect(0, 0, width, 10);
  SharedQuadState* state = nullptr;
  for (int i = 0; i < quads; ++i) {
    // With i starting at 0 the first quad gets a state, so state is never null below; 50 quads
    // make 5 states and 300 make 30.
    if (i % 10 == 0) {
      state = pass->CreateAndAppendSharedQuadState();
      // Gives the states of a pass different values, 0, 10, 20 and so on, so that mixing them up
      // would change the bytes.
      state->sorting_context_id = i;
    }
    DrawQuad* quad;
    switch (i % 4) {
      case 0:
        quad = pass->quad_list.AllocateAndConstruct<SolidColorDrawQuad>();
        break;
      case 1: {
        auto* texture = pass->quad_list.AllocateAndConstruct<TextureDrawQuad>();
        // The first texture quad has i = 1 and so names resource 2, the one MakeFrame lists; later
        // texture and tile quads name ids that the frame does not list.
        texture->resources.ids[0] = ResourceId::FromUnsafeValue(i + 1);
        texture->resources.count = 1;
        quad = texture;
        break;
      }
      case 2: {
        auto* tile = pass->quad_list.AllocateAndConstruct<TileDrawQuad>();
        tile->resources.ids[0] = ResourceId::FromUnsafeValue(i + 1);
        tile->resources.count = 1;
        quad = tile;
        break;
      }
      default:
        quad = pass->quad_list.AllocateAndConstruct<CompositorRenderPassDrawQuad>();
        // Names pass 1 in whichever pass the quad stands, so from four quads on the first pass
        // refers to itself.
        static_cast<CompositorRenderPassDrawQuad*>(quad)->render_pass_id =
            CompositorRenderPassId::FromUnsafeValue(1);
        break;
    }
    quad->rect = gfx::Rect(0, 0, 4, 4);
    quad->visible_rect = quad->rect;
    quad->shared_quad_state = state;
  }
  return pass;
}

// Builds passes 10 high from parallel lists: quads must have an entry for each width, and the last
// width is the root's. Pass ids start at 1 because 0 means no pass, so widths {10, 0} give pass 1
// and an empty root with id 2.
CompositorFrame MakeFrame(std::vector<int> widths, std::vector<int> quads) {
  CompositorFrame frame;
  // A scale factor of 0 would be refused, as a case in FrameRules shows.
  frame.metadata.device_scale_factor = 1;
  frame.metadata.frame_token = 1;
  frame.metadata.begin_frame_ack = BeginFrameAck(0, 1, true);
  for (size_t i = 0; i < widths.size(); ++i)
    frame.render_pass_list.push_back(MakePass(i + 1, widths[i], quads[i]));
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(2);
  resource.size = gfx::Size(4, 4);
  frame.resource_list.push_back(resource);
  return frame;
}

class CompositorFrameTraitsTest : public testing::Test {
 protected:
  void SetUp() override {
    base::debug::ResetDumpWithoutCrashingForTesting();
    // A marker text: finding it after a read means that no other reason was set.
    SetDeserializationFailureReason("earlier");
  }

  base::test::TaskEnvironment task_environment_;
};

TEST_F(CompositorFrameTraitsTest, FrameOfThreePassesAndFourHundredQuadsRoundTrips) {
  CompositorFrame frame = MakeFrame({10, 10, 10}, {50, 50, 300});
  weft::Message message = WriteStruct<wire::CompositorFrameDataView>(frame);
  // Taken before the read, so the comparison does not depend on what reading does to the message.
  const std::vector<uint8_t> written = PayloadBytes(message);
  CompositorFrame read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameDataView>(message, &read));
  // Comparing the bytes of a second write also covers written fields that have no assertion of
  // their own.
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::CompositorFrameDataView>(read)), written);
  ASSERT_EQ(read.render_pass_list.size(), 3u);
  EXPECT_EQ(read.render_pass_list.back()->quad_list.size(), 300u);
  EXPECT_EQ(read.render_pass_list.back()->shared_quad_state_list.size(), 30u);
  EXPECT_EQ(read.resource_list, frame.resource_list);
  EXPECT_EQ(base::debug::GetDumpWithoutCrashingCountForTesting(), 0u);
}

TEST_F(CompositorFrameTraitsTest, FrameRules) {
  using Directive = CompositorFrameTransitionDirective;
  // Makes a frame of passes 1 and 2 whose one directive has an element for each id given, so 3 is
  // the first id that names no pass.
  auto with_shared_elements = [](std::vector<uint64_t> ids) {
    CompositorFrame frame = MakeFrame({10, 10}, {1, 1});
    std::vector<Directive::SharedElement> elements(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
      elements[i].render_pass_id = CompositorRenderPassId::FromUnsafeValue(ids[i]);
    frame.metadata.transition_directives.emplace_back(1, Directive::Type::kSave, false,
                                                      Directive::Effect::kNone,
                                                      Directive::TransitionConfig(), elements);
    return frame;
  };
  struct Case {
    const char* what;
    CompositorFrame frame;
    bool accepted;
    const char* reason;  // Null: the annotation is left alone.
  };
  Case cases[] = {
      {"no passes", MakeFrame({}, {}), false, "CompositorFrame::render_pass_list empty"},
      {"root 0 wide", MakeFrame({10, 0}, {1, 1}), false, "CompositorFrame empty"},
      {"empty pass under a root", MakeFrame({0, 10}, {0, 1}), true, nullptr},
      {"shared elements naming 0 and 2", with_shared_elements({0, 2}), true, nullptr},
      {"shared element naming 3", with_shared_elements({3}), false, nullptr},
      {"metadata refused after the passes", MakeFrame({10}, {1}), false,
       "Invalid device scale factor"},
      {"reserved resource id", MakeFrame({10}, {1}), false,
       "Failed read CompositorFrame::resource_list"},
  };
  // Indices follow the order of the list above, so a case inserted before these two shifts them.
  cases[5].frame.metadata.device_scale_factor = 0;
  cases[6].frame.resource_list[0].id = ResourceId::FromUnsafeValue(0xFFFFF447);
  for (Case& c : cases) {
    // Set again for each case, or a reason left by the one before could pass for this one's.
    SetDeserializationFailureReason("earlier");
    weft::Message message = WriteStruct<wire::CompositorFrameDataView>(c.frame);
    CompositorFrame read;
    EXPECT_EQ(ValidateAndRead<wire::CompositorFrameDataView>(message, &read), c.accepted)
        << c.what;
    EXPECT_EQ(DeserializationFailureReason(), c.reason ? c.reason : "earlier") << c.what;
  }
}

TEST_F(CompositorFrameTraitsTest, UnreadablePassFailsBeforeResourcesAreRead) {
  CompositorFrame frame = MakeFrame({10}, {1});
  frame.render_pass_list[0]->id = CompositorRenderPassId();
  // Both the pass and the resource are unreadable; had the resources been reached, their reason
  // would have replaced the one for the pass.
  frame.resource_list[0].id = ResourceId::FromUnsafeValue(0xFFFFF447);
  weft::Message message = WriteStruct<wire::CompositorFrameDataView>(frame);
  CompositorFrame read;
  EXPECT_FALSE(ValidateAndRead<wire::CompositorFrameDataView>(message, &read));
  EXPECT_EQ(DeserializationFailureReason(), "Invalid render pass ID");
  EXPECT_TRUE(read.resource_list.empty());
}

// Frames the reader refuses are still written, with one dump per 300 seconds.
TEST_F(CompositorFrameTraitsTest, FrameWithoutPassesIsWrittenAfterOneDump) {
  CompositorFrame empty = MakeFrame({}, {});
  weft::Message first = WriteStruct<wire::CompositorFrameDataView>(empty);
  weft::Message second = WriteStruct<wire::CompositorFrameDataView>(empty);
  EXPECT_EQ(base::debug::GetDumpWithoutCrashingCountForTesting(), 1u);
  // The message is well formed: an empty pass list is refused by Read, not by validation.
  EXPECT_EQ(ValidateStruct<wire::CompositorFrameDataView>(second), ValidationError::kNone);
}

// CompositorFrame {32}: metadata at 8, resources at 16, passes at 24.
TEST_F(CompositorFrameTraitsTest, EmptyResourceListIsAnEmptyArray) {
  CompositorFrame frame = MakeFrame({1}, {1});
  frame.resource_list.clear();
  weft::Message message = WriteStruct<wire::CompositorFrameDataView>(frame);
  auto* data = reinterpret_cast<wire::internal::CompositorFrame_Data*>(message.mutable_payload());
  ASSERT_TRUE(data->resources.Get());
  EXPECT_EQ(data->resources.Get()->size(), 0u);
  CompositorFrame read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameDataView>(message, &read));
  EXPECT_TRUE(read.resource_list.empty());

  // A null array differs from an empty one: validation already stops it, before Read could look at
  // the passes.
  reinterpret_cast<wire::internal::CompositorFrame_Data*>(message.mutable_payload())
      ->passes.Set(nullptr);
  EXPECT_EQ(ValidateStruct<wire::CompositorFrameDataView>(message),
            ValidationError::kMissingValue);
}

}  // namespace
}  // namespace loom
