/*
 * Checks the component numbering against a table of expected values, and the flow payload against
 * its exact JSON text. Comparing whole strings also pins the key order and shows that an absent
 * step leaves no key behind, not even a null one.
 */
#include "ui/latency/latency_trace_payload.h"

#include <string>

#include "gtest/gtest.h"

namespace ui {
namespace {

TEST(LatencyTracePayloadTest, ComponentTraceNumbers) {
  struct Case {
    // A plain integer, so that the table can also hold values outside the enumeration, such as -1;
    // the loop casts it just before the call.
    int32_t component;
    int32_t trace_number;
  };
  const Case cases[] = {
      {INPUT_EVENT_LATENCY_BEGIN_RWH_COMPONENT, 1},
      {INPUT_EVENT_LATENCY_SCROLL_UPDATE_ORIGINAL_COMPONENT, 2},
      {INPUT_EVENT_LATENCY_FIRST_SCROLL_UPDATE_ORIGINAL_COMPONENT, 3},
      {INPUT_EVENT_LATENCY_ORIGINAL_COMPONENT, 4},
      {INPUT_EVENT_LATENCY_UI_COMPONENT, 5},
      {INPUT_EVENT_LATENCY_RENDERER_MAIN_COMPONENT, 6},
      {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_MAIN_COMPONENT, 7},
      {INPUT_EVENT_LATENCY_RENDERING_SCHEDULED_IMPL_COMPONENT, 8},
      {INPUT_EVENT_LATENCY_RENDERER_SWAP_COMPONENT, 11},
      {DISPLAY_COMPOSITOR_RECEIVED_FRAME_COMPONENT, 12},
      {INPUT_EVENT_GPU_SWAP_BUFFER_COMPONENT, 13},
      {INPUT_EVENT_LATENCY_FRAME_SWAP_COMPONENT, 14},
      // Values no sender may use are written as 0.
      {12, 0},
      {-1, 0},
      {1000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LatencyComponentTraceNumber(static_cast<LatencyComponentType>(c.component)),
              c.trace_number)
        << "component " << c.component;
  }
}

TEST(LatencyTracePayloadTest, FlowPayloadCarriesTheStepOnlyWhenGiven) {
  std::string without_step;
  LatencyFlowPayload(42, std::nullopt)->AppendAsTraceFormat(&without_step);
  EXPECT_EQ(without_step, R"({"trace_id":42})");

  // A fresh string, since AppendAsTraceFormat adds to what its argument already holds.
  std::string with_step;
  LatencyFlowPayload(42, 7)->AppendAsTraceFormat(&with_step);
  EXPECT_EQ(with_step, R"({"trace_id":42,"step":7})");
}

}  // namespace
}  // namespace ui
