/*
 * Checks the transition directive traits against hand-built wire bytes. DirectiveBytes() lays out
 * a directive with a chosen type, effect and number of shared elements, using PutConfig() and
 * PutDelta() for the nested timings. The tests compare those bytes with the writer's output, read
 * them back, and feed in altered versions that must be refused by validation or by the readers.
 */
#include "loom/public/cpp/compositing/transition_directive_traits.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "loom/public/wire/transition_directive.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using Directive = CompositorFrameTransitionDirective;
using weft::internal::ValidationError;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

size_t PutDelta(WireWriter& w, int64_t microseconds) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  // Stored as the two's complement bit pattern, so a signed delta fits the unsigned write.
  w.U64(at + 8, static_cast<uint64_t>(microseconds));
  return at;
}

// TransitionConfig {24}: duration at 8, delay at 16, each a 16-byte time delta.
size_t PutConfig(WireWriter& w, int64_t duration, int64_t delay, bool with_delay = true) {
  const size_t at = w.Alloc(24);
  w.StructHeader(at, 24);
  // Each delta is appended right after its predecessor, so in a complete config the duration comes
  // directly behind the config's 24 bytes.
  w.Pointer(at + 8, PutDelta(w, duration));
  if (with_delay) w.Pointer(at + 16, PutDelta(w, delay));
  return at;
}

// Directive {40}: sequence id 8, type 12, renderer-driven bit 0 of 16, effect 20, root config
// 24, shared elements 32.
WireWriter DirectiveBytes(uint32_t type, uint32_t effect, size_t elements,
                          bool null_second_config = false) {
  WireWriter w;
  w.Alloc(40);
  w.StructHeader(0, 40);
  w.U32(8, 9);
  w.U32(12, type);
  w.U8(16, 1);
  w.U32(20, effect);
  w.Pointer(24, PutConfig(w, 1000, 20));
  // An 8-byte header and one 8-byte pointer per element. With no elements the array is still
  // present, just 8 bytes long, because the list pointer is set in either case.
  const size_t array = w.Alloc(8 + 8 * elements);
  w.ArrayHeader(array, static_cast<uint32_t>(8 + 8 * elements),
                static_cast<uint32_t>(elements));
  w.Pointer(32, array);
  // SharedElement {32}: pass id 8, config 16, resource id 24.
  for (size_t i = 0; i < elements; ++i) {
    const size_t element = w.Alloc(32);
    w.StructHeader(element, 32);
    w.Pointer(array + 8 + 8 * i, element);
    const size_t id = w.Alloc(16);
    w.StructHeader(id, 16);
    // Pass ids count up from 4, so each element has a different one.
    w.U64(id + 8, 4 + i);
    w.Pointer(element + 8, id);
    // Only the second element can lose its config, which puts the fault in the middle of a list of
    // three. A delay of 0 is still written as a struct of its own.
    if (!(null_second_config && i == 1)) w.Pointer(element + 16, PutConfig(w, 300, 0));
    const size_t resource = w.Alloc(16);
    w.StructHeader(resource, 16);
    w.U32(resource + 8, 7);
    w.Pointer(element + 24, resource);
  }
  return w;
}

TEST(TransitionDirectiveTraitsTest, DirectiveLayoutBothWays) {
  std::vector<Directive::SharedElement> elements(1);
  elements[0].render_pass_id = CompositorRenderPassId::FromUnsafeValue(4);
  elements[0].config = Directive::TransitionConfig(base::Microseconds(300), base::TimeDelta());
  elements[0].shared_element_resource_id = SharedElementResourceId(7);
  const Directive directive(9, Directive::Type::kRelease, true, Directive::Effect::kRevealUp,
                            Directive::TransitionConfig(base::Microseconds(1000),
                                                        base::Microseconds(20)),
                            elements);
  // Type 3 is kRelease and effect 11 is kRevealUp. The single element gets pass id 4, a duration
  // of 300 and resource id 7, the values set on the object above.
  const WireWriter expected = DirectiveBytes(3, 11, 1);
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::CompositorFrameTransitionDirectiveDataView>(directive)),
            expected.payload());
  weft::Message received = expected.ToMessage(1, 0);
  Directive read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameTransitionDirectiveDataView>(received, &read));
  EXPECT_EQ(read, directive);
}

TEST(TransitionDirectiveTraitsTest, RefusedDirectives) {
  const struct Case {
    const char* what;
    WireWriter bytes;
    ValidationError validation;
  } cases[] = {
      {"effect 12", DirectiveBytes(0, 12, 0), ValidationError::kUnknownEnumValue},
      {"type 0xFFFFFFFF", DirectiveBytes(0xFFFFFFFF, 0, 0), ValidationError::kUnknownEnumValue},
      {"second element without a config", DirectiveBytes(1, 1, 3, true),
       ValidationError::kMissingValue},
      {"config over the longest duration", [] {
         WireWriter w = DirectiveBytes(1, 1, 0);
         // Overwrites the root config's duration: 40 bytes of directive, 24 of config and 8 of
         // delta header put it at offset 72. It becomes 6 seconds, which validation accepts and
         // only the config reader refuses.
         w.U64(40 + 24 + 8, 6'000'000);
         return w;
       }(), ValidationError::kNone},
  };
  for (const Case& c : cases) {
    weft::Message message = c.bytes.ToMessage(1, 0);
    // Tells refusals by validation from those by the readers; the read below has to fail in both
    // situations.
    EXPECT_EQ(ValidateStruct<wire::CompositorFrameTransitionDirectiveDataView>(message),
              c.validation)
        << c.what;
    Directive read;
    EXPECT_FALSE(ValidateAndRead<wire::CompositorFrameTransitionDirectiveDataView>(message, &read))
        << c.what;
  }
}

TEST(TransitionDirectiveTraitsTest, TypeWithoutWireFormIsWrittenAsSave) {
  // 7 lies outside the enum, so it can only come from a cast.
  const Directive directive(1, static_cast<Directive::Type>(7));
  weft::Message message = WriteStruct<wire::CompositorFrameTransitionDirectiveDataView>(directive);
  // Byte 12 is the low byte of the type, and 0 is kSave, so the receiver gets a directive it can
  // read.
  EXPECT_EQ(PayloadBytes(message)[12], 0);
  Directive read;
  ASSERT_TRUE(ValidateAndRead<wire::CompositorFrameTransitionDirectiveDataView>(message, &read));
  EXPECT_EQ(read.type(), Directive::Type::kSave);
}

}  // namespace
}  // namespace loom
