/*
 * Turns the command line into a DemoCommand, one argument at a time, and stops at the first one
 * refused. ParseDemoArguments hands each argument to ParseArgument, which picks a parser by name;
 * the parser stores a value or gives a reason, and the argument's own text is put before that
 * reason. The name tables are used to parse, to list the choices in a refusal and, read backwards,
 * to name a value. Arguments taken before a refusal stay in the command.
 */
#include "tools/demo/demo_args.h"

#include <charconv>
#include <limits>
#include <utility>

namespace loom::demo {
namespace {

constexpr std::pair<std::string_view, gpu::GrContextType> kSkiaBackends[] = {
    {"gl", gpu::GrContextType::kGL},
    {"vulkan", gpu::GrContextType::kVulkan},
    {"dawn", gpu::GrContextType::kDawn},
};

constexpr std::pair<std::string_view, DemoOutput> kOutputs[] = {
    {"software", DemoOutput::kSoftware},
    {"skia", DemoOutput::kSkia},
    {"gl", DemoOutput::kGL},
};

constexpr std::pair<std::string_view, DemoCaptureFormat> kCaptureFormats[] = {
    {"i420", DemoCaptureFormat::kI420},
    {"nv12", DemoCaptureFormat::kNv12},
};

template <typename Value, size_t N>
std::string_view NameIn(const std::pair<std::string_view, Value> (&names)[N], Value value) {
  for (const auto& [name, named] : names) {
    if (named == value) return name;
  }
  // Reached only by a value that has no row in the table.
  return "?";
}

// The names, as "a, b or c".
template <typename Value, size_t N>
std::string Choices(const std::pair<std::string_view, Value> (&names)[N]) {
  std::string choices;
  for (size_t i = 0; i < N; ++i) {
    // With three names, i = 1 adds ", " because 2 < 3, and i = 2 adds " or ", which gives
    // "software, skia or gl".
    if (i > 0) choices += i + 1 < N ? ", " : " or ";
    choices += names[i].first;
  }
  return choices;
}

template <typename Value, size_t N>
bool ParseName(const std::pair<std::string_view, Value> (&names)[N], std::string_view text,
               Value* value, std::string* refusal) {
  for (const auto& [name, named] : names) {
    if (text == name) {
      *value = named;
      return true;
    }
  }
  *refusal = "must be " + Choices(names);
  return false;
}

// A whole decimal number and nothing else; false for anything more, less or out of int's range.
bool ParseWhole(std::string_view text, int* number) {
  // from_chars stops at the first character that does not fit, so the check of `end` is what
  // refuses "2.5", where it reads 2 and stops at the point. It takes a minus sign but neither a
  // plus sign nor leading spaces.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ParseNumber(std::string_view text, int low, int high, int* number, std::string* refusal) {
  // Parsed into a local, so a refused number leaves the option as it was.
  int parsed = 0;
  if (!ParseWhole(text, &parsed) || parsed < low || parsed > high) {
    *refusal = "must be a whole number from " + std::to_string(low) +
               (high == std::numeric_limits<int>::max() ? " up" : " to " + std::to_string(high));
    return false;
  }
  *number = parsed;
  return true;
}

bool ParseSize(std::string_view text, gfx::Size* size, std::string* refusal) {
  // The first x splits the text: "64x64junk" becomes "64" and "64junk", and ParseWhole refuses the
  // second. "x64" leaves an empty width, which is refused too.
  const size_t x = text.find('x');
  int width = 0;
  int height = 0;
  if (x == std::string_view::npos || !ParseWhole(text.substr(0, x), &width) ||
      !ParseWhole(text.substr(x + 1), &height)) {
    *refusal = "must be WIDTHxHEIGHT in pixels, such as 640x480";
    return false;
  }
  // A negative side such as -64 is a whole number, so it gets past the form check and is refused
  // here for its range.
  if (width < kMinDisplaySide || height < kMinDisplaySide || width > kMaxDisplaySide ||
      height > kMaxDisplaySide) {
    *refusal = "each side must be from " + std::to_string(kMinDisplaySide) + " to " +
               std::to_string(kMaxDisplaySide) + " pixels";
    return false;
  }
  *size = gfx::Size(width, height);
  return true;
}

// One "--name=value" argument, or "--transition"; `refusal` says why one is not taken.
bool ParseArgument(std::string_view argument, DemoCommand* command, bool* every_given,
                   std::string* refusal) {
  DemoOptions& options = command->options;
  // Taken before the search for '=', which it does not have. "--transition=yes" does not match and
  // ends as an unknown argument.
  if (argument == "--transition") {
    options.transition = true;
    return true;
  }
  const size_t equals = argument.find('=');
  if (!argument.starts_with("--") || equals == std::string_view::npos) {
    *refusal = "not an argument of the form --name=value";
    return false;
  }
  // The leading "--" puts the '=' at index 2 or later, so the length cannot go below zero:
  // "--size=640x480" has it at 6, which gives the four letters "size".
  const std::string_view name = argument.substr(2, equals - 2);
  const std::string_view value = argument.substr(equals + 1);
  constexpr int kAny = std::numeric_limits<int>::max();
  if (name == "out") {
    if (value.empty()) *refusal = "must name a file";
    command->out = value;
    return !value.empty();
  }
  if (name == "output") return ParseName(kOutputs, value, &options.output, refusal);
  if (name == "skia-backend")
    return ParseName(kSkiaBackends, value, &options.skia_backend, refusal);
  if (name == "capture-format")
    return ParseName(kCaptureFormats, value, &options.capture_format, refusal);
  if (name == "size") return ParseSize(value, &options.display_size, refusal);
  if (name == "clients") return ParseNumber(value, 1, kMaxClients, &options.clients, refusal);
  if (name == "frames") return ParseNumber(value, 1, kAny, &options.frames, refusal);
  if (name == "capture") return ParseNumber(value, 1, kAny, &options.capture_every, refusal);
  // Noted apart from the value, so that --every=0 can be told from no --every.
  if (name == "every") {
    *every_given = true;
    return ParseNumber(value, 0, kAny, &options.snapshot_every, refusal);
  }
  *refusal = "unknown argument";
  return false;
}

}  // namespace

bool ParseDemoArguments(std::span<const char* const> arguments, DemoCommand* command,
                        std::string* refusal) {
  // Looked at only after the whole list is read, so --every wins whether it stands before or after
  // --transition.
  bool every_given = false;
  for (const char* argument : arguments) {
    std::string reason;
    if (!ParseArgument(argument, command, &every_given, &reason)) {
      *refusal = std::string(argument) + ": " + reason;
      return false;
    }
  }
  // A transition is worth seeing frame by frame: every other drawn frame unless --every says.
  if (command->options.transition && !every_given) command->options.snapshot_every = 2;
  return true;
}

std::string_view NameOf(DemoOutput output) { return NameIn(kOutputs, output); }
std::string_view NameOf(gpu::GrContextType skia_backend) {
  return NameIn(kSkiaBackends, skia_backend);
}
std::string_view NameOf(DemoCaptureFormat format) { return NameIn(kCaptureFormats, format); }

}  // namespace loom::demo
