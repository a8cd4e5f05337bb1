#ifndef PLATFORM_BASE_COMMAND_LINE_H_
#define PLATFORM_BASE_COMMAND_LINE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/platform_export.h"

namespace base {

// A program's command line: the program, switches ("--name" or "--name=value") and the other
// arguments. "--" ends the switches. The process's own command line is set once at start-up;
// it is not safe to change while other threads read it.
class LOOM_PLATFORM_EXPORT CommandLine {
 public:
  using StringType = std::string;
  using StringVector = std::vector<std::string>;
  using SwitchMap = std::map<std::string, std::string, std::less<>>;

  enum NoProgram { NO_PROGRAM };

  explicit CommandLine(NoProgram);
  CommandLine(int argc, const char* const* argv);
  explicit CommandLine(const StringVector& argv);

  // Sets the process's command line; false (and nothing changes) when it is already set.
  static bool Init(int argc, const char* const* argv);
  // The process's command line; an empty one when Init has not run.
  static CommandLine* ForCurrentProcess();
  static bool InitializedForCurrentProcess();
  // Forgets the process's command line (tests).
  static void Reset();

  const std::string& GetProgram() const { return program_; }
  bool HasSwitch(std::string_view name) const;
  // The switch's value; "" when it is absent, has no value or a value that is not ASCII.
  std::string GetSwitchValueASCII(std::string_view name) const;
  const SwitchMap& GetSwitches() const { return switches_; }
  // The arguments that are not switches, in order.
  const StringVector& GetArgs() const { return args_; }
  // The whole command line as an argument vector.
  StringVector argv() const;

  void AppendSwitch(std::string_view name);
  // Replaces the value of a switch already present.
  void AppendSwitchASCII(std::string_view name, std::string_view value);
  void AppendArg(std::string_view arg);

 private:
  void InitFromArgv(const StringVector& argv);

  std::string program_;
  SwitchMap switches_;
  StringVector switch_order_;
  StringVector args_;
};

}  // namespace base

#endif  // PLATFORM_BASE_COMMAND_LINE_H_
