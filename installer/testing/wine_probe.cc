// A console program for the wine tests: runs one step of the installer's core on the real
// Win32 platform and prints what it found. Usage: wine_probe (temp | sweep | workdir |
// list PATTERN).

// The other Windows headers need <windows.h> first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "installer/text.h"
#include "installer/utf8.h"
#include "installer/win/win32_platform.h"
#include "installer/work_directory.h"

namespace tarnbrook {
namespace {

void Print(Win32Platform& platform, const char16_t* text) {
  char* utf8 = WideToUtf8(platform, text, -1);
  if (!utf8) return;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8, lstrlenA(utf8), &written, nullptr);
  platform.Free(utf8);
}

bool Is(const wchar_t* argument, const char16_t* command) {
  return lstrcmpW(argument, reinterpret_cast<const wchar_t*>(command)) == 0;
}

// Prints each entry the pattern finds as its name, its 8.3 name and its attributes in hex.
uint32_t List(Win32Platform& platform, const char16_t* pattern) {
  FindData data;
  const SearchHandle search = platform.FindFirst(pattern, false, &data);
  if (!search) return 1;
  do {
    char16_t attributes[9];
    const uint8_t bytes[] = {
        static_cast<uint8_t>(data.attributes >> 24), static_cast<uint8_t>(data.attributes >> 16),
        static_cast<uint8_t>(data.attributes >> 8), static_cast<uint8_t>(data.attributes)};
    HexEncode(bytes, 4, attributes, 9);
    Print(platform, data.name);
    Print(platform, u"\t");
    Print(platform, data.short_name);
    Print(platform, u"\t");
    Print(platform, attributes);
    Print(platform, u"\n");
  } while (platform.FindNext(search, &data));
  platform.FindEnd(search);
  return 0;
}

uint32_t Run(Win32Platform& platform, int argc, wchar_t** argv) {
  if (argc == 2 && Is(argv[1], u"temp")) {
    PathBuffer temp;
    if (platform.TempPath(temp, kPathUnits) == 0) return 1;
    Print(platform, temp);
    return 0;
  }
  if (argc == 2 && Is(argv[1], u"sweep")) {
    SweepStaleWorkDirectories(platform);
    return 0;
  }
  if (argc == 2 && Is(argv[1], u"workdir")) {
    PathBuffer path;
    uint32_t code = 0;
    if (!ChooseWorkDirectory(platform, OwnModule(), path, &code)) return code;
    Print(platform, path);
    return 0;
  }
  if (argc == 3 && Is(argv[1], u"load")) {
    return LoadLibraryExW(argv[2], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) ? 0 : 1;
  }
  if (argc == 3 && Is(argv[1], u"list")) {
    return List(platform, reinterpret_cast<const char16_t*>(argv[2]));
  }
  return 2;
}

}  // namespace
}  // namespace tarnbrook

extern "C" void TarnbrookEntry() {
  tarnbrook::Win32Platform platform;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const uint32_t code = argv ? tarnbrook::Run(platform, argc, argv) : 3;
  LocalFree(argv);
  ExitProcess(code);
}
