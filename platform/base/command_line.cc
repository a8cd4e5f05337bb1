/*
 * Parses an argument vector into a program name, switches and plain arguments, and holds the
 * instance that describes the process. Constructors that take arguments end in InitFromArgv, which
 * stores what it finds through the same Append methods that callers use. The switch map serves
 * lookup by name, while a separate list remembers the order of first appearance so that argv() can
 * rebuild the line.
 */
#include "platform/base/command_line.h"

#include <algorithm>
#include <memory>

namespace base {
namespace {

// The holder is allocated once and never freed, so no destructor clears it at exit and late
// callers can still reach it. A null inner pointer means that no command line is set.
std::unique_ptr<CommandLine>& CurrentProcessCommandLine() {
  static std::unique_ptr<CommandLine>* current = new std::unique_ptr<CommandLine>;
  return *current;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

CommandLine::CommandLine(NoProgram) {}

CommandLine::CommandLine(int argc, const char* const* argv)
    : CommandLine(StringVector(argv, argv + std::max(argc, 0))) {}

CommandLine::CommandLine(const StringVector& argv) { InitFromArgv(argv); }

bool CommandLine::Init(int argc, const char* const* argv) {
  std::unique_ptr<CommandLine>& current = CurrentProcessCommandLine();
  if (current) return false;
  current = std::make_unique<CommandLine>(argc, argv);
  return true;
}

CommandLine* CommandLine::ForCurrentProcess() {
  std::unique_ptr<CommandLine>& current = CurrentProcessCommandLine();
  // The empty instance made here counts as set: a later Init returns false until Reset is called.
  if (!current) current = std::make_unique<CommandLine>(NO_PROGRAM);
  return current.get();
}

bool CommandLine::InitializedForCurrentProcess() { return !!CurrentProcessCommandLine(); }

// Destroys the instance, so pointers obtained earlier from ForCurrentProcess dangle.
void CommandLine::Reset() { CurrentProcessCommandLine().reset(); }

bool CommandLine::HasSwitch(std::string_view name) const { return switches_.contains(name); }

std::string CommandLine::GetSwitchValueASCII(std::string_view name) const {
  auto it = switches_.find(name);
  if (it == switches_.end() || !IsAscii(it->second)) return std::string();
  return it->second;
}

CommandLine::StringVector CommandLine::argv() const {
  StringVector argv{program_};
  for (const std::string& name : switch_order_) {
    const std::string& value = switches_.find(name)->second;
    argv.push_back("--" + name + (value.empty() ? "" : "=" + value));
  }
  // Without the separator, an argument such as "--x" would turn into a switch when the result is
  // parsed again.
  if (!args_.empty()) argv.push_back("--");
  argv.insert(argv.end(), args_.begin(), args_.end());
  return argv;
}

void CommandLine::AppendSwitch(std::string_view name) { AppendSwitchASCII(name, ""); }

void CommandLine::AppendSwitchASCII(std::string_view name, std::string_view value) {
  auto [it, inserted] = switches_.insert_or_assign(std::string(name), std::string(value));
  // Recording only new names keeps a replaced switch at its first position and lists it once in
  // argv().
  if (inserted) switch_order_.push_back(it->first);
}

void CommandLine::AppendArg(std::string_view arg) { args_.emplace_back(arg); }

void CommandLine::InitFromArgv(const StringVector& argv) {
  if (argv.empty()) return;
  program_ = argv[0];
  bool parse_switches = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    std::string_view arg = argv[i];
    if (parse_switches && arg == "--") {
      parse_switches = false;
      continue;
    }
    // One dash or two give the same name: "-v=1" and "--v=1" both store "1" under "v". A lone "-"
    // has nothing after its dash and stays an argument.
    size_t dashes = arg.starts_with("--") ? 2 : (arg.starts_with("-") ? 1 : 0);
    if (!parse_switches || dashes == 0 || arg.size() == dashes) {
      AppendArg(arg);
      continue;
    }
    arg.remove_prefix(dashes);
    // The first '=' splits, so "vmodule=display=3" yields the name "vmodule" and the value
    // "display=3". With no '=', the npos length makes substr take the whole text as the name.
    size_t equals = arg.find('=');
    if (equals == 0) {
      // Passes the original element because arg has already lost its dashes.
      AppendArg(argv[i]);
      continue;
    }
    AppendSwitchASCII(arg.substr(0, equals),
                      equals == std::string_view::npos ? "" : arg.substr(equals + 1));
  }
}

}  // namespace base
