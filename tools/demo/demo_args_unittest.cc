/*
 * Tests ParseDemoArguments from the outside, through a wrapper that takes a braced list of
 * arguments. One test reads a full command line and looks at the options it sets; the other goes
 * through refused arguments and compares each message as a whole, so a change of wording in the
 * parser must be made here too.
 */
#include "tools/demo/demo_args.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace loom::demo {
namespace {

bool Parse(std::vector<const char*> arguments, DemoCommand* command, std::string* refusal) {
  return ParseDemoArguments(arguments, command, refusal);
}

TEST(DemoArgsTest, ReadsEveryArgument) {
  DemoCommand command;
  std::string refusal;
  // The size and the client count sit on their limits, 8192, 16 and 64, which shows that the
  // limits themselves are accepted.
  ASSERT_TRUE(
      Parse({"--size=8192x16", "--clients=64", "--frames=3", "--out=a/b.png", "--transition",
             "--capture=2", "--capture-format=nv12", "--output=skia", "--skia-backend=vulkan"},
            &command, &refusal))
      << refusal;
  const DemoOptions& options = command.options;
  EXPECT_EQ(options.display_size, gfx::Size(kMaxDisplaySide, kMinDisplaySide));
  EXPECT_EQ(options.clients, 64);
  EXPECT_EQ(options.frames, 3);
  EXPECT_EQ(command.out, "a/b.png");
  EXPECT_TRUE(options.transition);
  // A transition writes every other drawn frame unless --every says otherwise.
  EXPECT_EQ(options.snapshot_every, 2);
  EXPECT_EQ(options.capture_every, 2);
  EXPECT_EQ(options.capture_format, DemoCaptureFormat::kNv12);
  EXPECT_EQ(options.output, DemoOutput::kSkia);
  EXPECT_EQ(options.skia_backend, gpu::GrContextType::kVulkan);

  DemoCommand every;
  // Here --every comes first and is 0, so the transition's own default of 2 must not replace it.
  ASSERT_TRUE(Parse({"--every=0", "--transition"}, &every, &refusal)) << refusal;
  EXPECT_EQ(every.options.snapshot_every, 0);
}

// Each refusal names the argument and says what it must be.
TEST(DemoArgsTest, RefusalsNameTheArgumentAndTheReason) {
  // The size cases tell two refusals apart: 8193 and -64 fit an int and fail on range, while
  // 99999999999 does not fit, fails as a number and gets the message about the form.
  const struct {
    const char* argument;
    const char* refusal;
  } kCases[] = {
      {"--size=64x64junk", "--size=64x64junk: must be WIDTHxHEIGHT in pixels, such as 640x480"},
      {"--size=64", "--size=64: must be WIDTHxHEIGHT in pixels, such as 640x480"},
      {"--size=x64", "--size=x64: must be WIDTHxHEIGHT in pixels, such as 640x480"},
      {"--size=-64x64", "--size=-64x64: each side must be from 16 to 8192 pixels"},
      {"--size=8193x64", "--size=8193x64: each side must be from 16 to 8192 pixels"},
      {"--size=64x15", "--size=64x15: each side must be from 16 to 8192 pixels"},
      {"--size=99999999999x64",
       "--size=99999999999x64: must be WIDTHxHEIGHT in pixels, such as "
       "640x480"},
      {"--clients=0", "--clients=0: must be a whole number from 1 to 64"},
      {"--clients=65", "--clients=65: must be a whole number from 1 to 64"},
      {"--frames=2.5", "--frames=2.5: must be a whole number from 1 up"},
      {"--frames=", "--frames=: must be a whole number from 1 up"},
      {"--every=-1", "--every=-1: must be a whole number from 0 up"},
      {"--capture=0", "--capture=0: must be a whole number from 1 up"},
      {"--output=vulkan", "--output=vulkan: must be software, skia or gl"},
      {"--skia-backend=metal", "--skia-backend=metal: must be gl, vulkan or dawn"},
      {"--capture-format=rgb", "--capture-format=rgb: must be i420 or nv12"},
      {"--out=", "--out=: must name a file"},
      {"--colour=red", "--colour=red: unknown argument"},
      {"--transition=yes", "--transition=yes: unknown argument"},
      {"size=64x64", "size=64x64: not an argument of the form --name=value"},
      {"--frames", "--frames: not an argument of the form --name=value"},
  };
  for (const auto& test : kCases) {
    DemoCommand command;
    std::string refusal;
    // An accepted argument goes first, so the refusal has to name the second one and not simply
    // the start of the list.
    EXPECT_FALSE(Parse({"--frames=3", test.argument}, &command, &refusal)) << test.argument;
    EXPECT_EQ(refusal, test.refusal);
  }
}

}  // namespace
}  // namespace loom::demo
