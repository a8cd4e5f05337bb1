/*
 * Unpacks a cabinet by driving the platform's copy routine with a callback. `ExpandCabinet` splits
 * the path into directory and name, and `Expansion` carries the platform and the destination to
 * the callback, which opens, then stamps and closes, the output for each entry.
 */
#include "installer/cabinet.h"

#include "installer/utf8.h"

namespace tarnbrook {
namespace {

constexpr uint16_t kKeptAttributes = 0x27;  // read-only, hidden, system, archive

struct Expansion {
  Platform* platform;
  const char16_t* destination;
};

intptr_t OnCabinetNotification(CabinetNotification type, const CabinetEntry& entry, void* context) {
  const auto* expansion = static_cast<const Expansion*>(context);
  Platform& platform = *expansion->platform;
  switch (type) {
    case CabinetNotification::kCabinetInfo:
    case CabinetNotification::kEnumerate:
      return 0;
    case CabinetNotification::kCopyFile: {
      const FileHandle file =
          platform.CreateFileForWrite(expansion->destination, /*share_read=*/true);
      // A null handle would read as 0, the answer for notifications to pass over, so a failed
      // create becomes -1 to stop the copy.
      return file ? reinterpret_cast<intptr_t>(file) : -1;
    }
    case CabinetNotification::kCloseFileInfo: {
      // The time needs the open handle, so it is set before closing; the attributes go by path
      // afterwards. An entry with 0xFF keeps 0x27.
      platform.SetCreationTimeFromDos(entry.file, entry.date, entry.time);
      const bool closed = platform.CloseFile(entry.file);
      platform.SetAttributes(expansion->destination, entry.attributes & kKeptAttributes);
      return closed ? 1 : 0;
    }
    case CabinetNotification::kPartialFile:
    case CabinetNotification::kNextCabinet:
      break;
  }
  return -1;
}

}  // namespace

bool ExpandCabinet(Platform& platform, const char16_t* cabinet_path,
                   const char16_t* destination_path) {
  if (!platform.LoadCabinetLibrary()) return false;
  int32_t name_start = -1;
  for (int32_t i = 0; cabinet_path[i] != u'\0'; ++i) {
    if (cabinet_path[i] == u'\\') name_start = i + 1;
  }
  if (name_start < 0) return false;
  // For `C:\T\a.ex_`, `name_start` is 5: the directory is `C:\T\`, backslash included, and the
  // name is `a.ex_`.
  char* directory = WideToUtf8(platform, cabinet_path, name_start);
  char* name = WideToUtf8(platform, cabinet_path + name_start, -1);
  Expansion expansion = {&platform, destination_path};
  const bool expanded =
      directory && name &&
      platform.CopyFromCabinet(name, directory, OnCabinetNotification, &expansion);
  platform.Free(directory);
  platform.Free(name);
  return expanded;
}

}  // namespace tarnbrook
