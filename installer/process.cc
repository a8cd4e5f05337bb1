/*
 * Runs a child to its end, folding the outcome into one exit code, and carries the arguments of a
 * raw command line over to the child's as unsplit text, so that their quoting and spacing stay as
 * they were.
 */
#include "installer/process.h"

#include "installer/exit_codes.h"

namespace tarnbrook {
namespace {

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// The rest of the raw command line after the program name, or null when there is none.
const char16_t* SkipProgramName(const char16_t* text) {
  // A quoted name ends at the next quote, so blanks inside it do not count: "C:\a b\t.exe" --x
  // leaves the rest from the blank before --x on.
  if (*text == u'"') {
    for (++text; *text != u'"'; ++text) {
      if (*text == u'\0') return nullptr;
    }
    return text + 1;
  }
  while (*text != u'\0' && !IsBlank(*text)) ++text;
  return text;
}

}  // namespace

uint32_t RunAndWait(Platform& platform, const char16_t* program, char16_t* command_line,
                    const StartFailureCodes& failure_codes) {
  ProcessHandle process = nullptr;
  const uint32_t error = platform.StartProcess(program, command_line, &process);
  if (error == kErrorFileNotFound) return failure_codes.file_not_found;
  if (error == kErrorPathNotFound) return failure_codes.path_not_found;
  if (error != kErrorSuccess) return failure_codes.other;
  uint32_t exit_code = 0;
  const bool waited = platform.WaitForExitCode(process, &exit_code);
  // Comes before the result is looked at, so a failed wait gives the handle back too.
  platform.CloseProcess(process);
  return waited ? exit_code : kExitWaitFailed;
}

bool ForwardExtraArguments(const char16_t* raw_command_line, CommandLineBuffer& command) {
  if (!raw_command_line) return true;
  const char16_t* rest = SkipProgramName(raw_command_line);
  if (!rest || *rest == u'\0') return true;
  // Taken before the appends, so that a failure can cut off the added space when that fitted but
  // the rest did not.
  const uint32_t length = BoundedLength(command, kCommandLineUnits);
  const bool fits = (IsBlank(*rest) || BoundedAppend(command, kCommandLineUnits, u" ")) &&
                    BoundedAppend(command, kCommandLineUnits, rest);
  if (!fits) command[length] = u'\0';
  return fits;
}

}  // namespace tarnbrook
