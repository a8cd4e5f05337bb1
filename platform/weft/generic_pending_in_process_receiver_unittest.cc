#include "platform/weft/generic_pending_in_process_receiver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace weft {
namespace {

struct GenericReceiverDecoderEnd {
  int id = 7;
};
struct GenericReceiverProviderEnd {
  std::string label = "provider";
};

TEST(GenericPendingInProcessReceiverTest, GivesTheEndOnlyToTheNameAndTypeItWasMadeWith) {
  struct Case {
    const char* asked_name;
    bool asked_decoder_type;
    bool taken;
  };
  const Case kCases[] = {
      {"Decoder", true, true},
      // The name another interface's: refused.
      {"Provider", true, false},
      // The right name, but the end read as another interface's: refused, not misread.
      {"Decoder", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.asked_name) +
                 (c.asked_decoder_type ? " as decoder" : " as provider"));
    GenericPendingInProcessReceiver request("Decoder",
                                            std::make_shared<GenericReceiverDecoderEnd>());
    if (c.asked_decoder_type) {
      std::shared_ptr<GenericReceiverDecoderEnd> end =
          request.TakeEndpoint<GenericReceiverDecoderEnd>(c.asked_name);
      EXPECT_EQ(end != nullptr, c.taken);
      if (end) {
        EXPECT_EQ(end->id, 7);
      }
    } else {
      EXPECT_EQ(request.TakeEndpoint<GenericReceiverProviderEnd>(c.asked_name), nullptr);
    }
    // A refused request keeps its end for the binder that knows it.
    EXPECT_EQ(request.is_valid(), !c.taken);
  }
}

TEST(GenericPendingInProcessReceiverTest, AnEmptyRequestGivesNothing) {
  GenericPendingInProcessReceiver request;
  EXPECT_FALSE(request.is_valid());
  EXPECT_EQ(request.TakeEndpoint<GenericReceiverDecoderEnd>(""), nullptr);
}

}  // namespace
}  // namespace weft
