#ifndef TOOLS_DEMO_DEMO_ARGS_H_
#define TOOLS_DEMO_DEMO_ARGS_H_

#include <span>
#include <string>
#include <string_view>

#include "tools/demo/demo_run.h"

namespace loom::demo {

// The sides of a display the demo draws, in pixels. Every output draws up to 16384 a side (the GL
// and Skia outputs' largest render target, llvmpipe's largest texture, renderbuffer and viewport),
// and the software output's buffer holds at most 512 MiB; the demo also keeps the window, the
// browser's canvas and copies of the frame at the display's size. 8192 a side keeps each of those
// at 256 MiB and the whole run within a few GiB.
inline constexpr int kMinDisplaySide = 16;
inline constexpr int kMaxDisplaySide = 8192;
inline constexpr int kMaxClients = 64;

// What the command line asks for.
struct DemoCommand {
  DemoOptions options;
  // Where the last frame goes; the other images are named after it.
  std::string out = "loom_demo.png";
};

// Reads the arguments that follow the program's name into `command`. A refusal says which
// argument and why in `refusal`.
[[nodiscard]] bool ParseDemoArguments(std::span<const char* const> arguments, DemoCommand* command,
                                      std::string* refusal);

// The names the arguments give these.
std::string_view NameOf(DemoOutput output);
std::string_view NameOf(gpu::GrContextType skia_backend);
std::string_view NameOf(DemoCaptureFormat format);

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_ARGS_H_
