// A stand-in for the browser's setup program in the wine tests. It appends its command line to
// the file named by FAKE_SETUP_LOG, copies itself to the path of a --new-setup-exe="..." switch
// (as the real one writes a patched setup), and exits with the code in FAKE_SETUP_EXIT.

#include <windows.h>

#include "installer/text.h"
#include "installer/utf8.h"
#include "installer/win/win32_platform.h"

namespace tarnbrook {
namespace {

void AppendToLog(Win32Platform& platform, const wchar_t* command_line) {
  wchar_t log[kPathUnits];
  const DWORD length = GetEnvironmentVariableW(L"FAKE_SETUP_LOG", log, kPathUnits);
  if (length == 0 || length >= kPathUnits) return;
  char* line = WideToUtf8(platform, reinterpret_cast<const char16_t*>(command_line), -1);
  const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (line && file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, line, lstrlenA(line), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  platform.Free(line);
}

void WriteNewSetup(const wchar_t* command_line) {
  constexpr char16_t kSwitch[] = u"--new-setup-exe=\"";
  const char16_t* start = FindNoCase(reinterpret_cast<const char16_t*>(command_line), kSwitch);
  if (!start) return;
  start += sizeof(kSwitch) / sizeof(kSwitch[0]) - 1;
  PathBuffer target;
  uint32_t length = 0;
  while (start[length] != u'\0' && start[length] != u'"' && length + 1 < kPathUnits) {
    target[length] = start[length];
    ++length;
  }
  target[length] = u'\0';
  wchar_t self[kPathUnits];
  if (GetModuleFileNameW(nullptr, self, kPathUnits) < kPathUnits) {
    CopyFileW(self, reinterpret_cast<const wchar_t*>(target), FALSE);
  }
}

uint32_t ExitCode() {
  wchar_t text[12];
  const DWORD length = GetEnvironmentVariableW(L"FAKE_SETUP_EXIT", text, 12);
  uint32_t code = 0;
  for (DWORD i = 0; i < length && i < 11 && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    code = code * 10 + static_cast<uint32_t>(text[i] - L'0');
  }
  return code;
}

}  // namespace
}  // namespace tarnbrook

extern "C" void TarnbrookEntry() {
  tarnbrook::Win32Platform platform;
  const wchar_t* command_line = GetCommandLineW();
  tarnbrook::AppendToLog(platform, command_line);
  tarnbrook::WriteNewSetup(command_line);
  ExitProcess(tarnbrook::ExitCode());
}
