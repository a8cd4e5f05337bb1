/*
 * Creates the installer's private work directory and clears away those left by earlier runs.
 * Creation tries the temporary folder and then the program's folder, each time building an
 * access-control list first so that the directory is never without it, not even briefly. Deletion
 * walks trees recursively and carries on past whatever it cannot remove. Paths are edited in place
 * in fixed buffers: a remembered length marks the part to keep, and each new name is written
 * behind it.
 */
#include "installer/work_directory.h"

#include "installer/exit_codes.h"

namespace tarnbrook {
namespace {

constexpr uint32_t kRandomAttempts = 10;
constexpr uint32_t kNameDigits = 5;
// Five digits, ".tmp", a backslash and the NUL.
constexpr uint32_t kNameTailUnits = 11;
constexpr char16_t kWorkDirectoryPrefix[] = u"TV_";
// SDDL text left open at its last entry, which BuildWorkDirectorySecurity completes with the
// owner's SID and a closing parenthesis. The P flag keeps the parent folder's entries from being
// inherited; administrators, the system and the owner get full access.
constexpr char16_t kFixedSecurityText[] =
    u"D:PAI(A;;FA;;;BA)(A;OIIOCI;GA;;;BA)(A;;FA;;;SY)(A;OIIOCI;GA;;;SY)(A;OIIOCI;GA;;;CO)"
    u"(A;;FA;;;";

bool IsDotOrDotDot(const char16_t* name) {
  return name[0] == u'.' && (name[1] == u'\0' || (name[1] == u'.' && name[2] == u'\0'));
}

// The 8.3 name is preferred because it keeps nested paths within the buffer.
const char16_t* EntryName(const FindData& data) {
  return data.short_name[0] != u'\0' ? data.short_name : data.name;
}

// Any reparse point counts as a link, which covers junctions as well as symbolic links.
bool IsLink(const FindData& data) { return (data.attributes & kAttributeReparsePoint) != 0; }

bool IsDirectory(const FindData& data) { return (data.attributes & kAttributeDirectory) != 0; }

// A link is removed itself, never followed: RemoveDirectory takes a directory link without
// touching its target.
void DeleteEntry(Platform& platform, const char16_t* path, const FindData& data) {
  if (IsDirectory(data) && IsLink(data)) {
    platform.RemoveEmptyDirectory(path);
  } else if (IsDirectory(data)) {
    DeleteTree(platform, path);
  } else {
    platform.RemoveFile(path);
  }
}

// Makes one attempt. `length` is where the prefix ends, and a failure leaves `path` cut back to
// it, ready for another try.
bool TryCreateRandomName(Platform& platform, PathBuffer& path, uint32_t length, void* descriptor) {
  uint8_t random[4];
  char16_t digits[2 * sizeof(random) + 1];
  if (!platform.GenerateRandom(random, sizeof(random)) ||
      !HexEncode(random, sizeof(random), digits, 2 * sizeof(random) + 1)) {
    return false;
  }
  // Four random bytes give eight hex digits, of which the first five are kept: 1A2B3C4D becomes
  // 1A2B3. That leaves 16^5, or 1,048,576, names.
  digits[kNameDigits] = u'\0';
  path[length] = u'\0';
  // MakeDirectory fails on a name that exists, so a directory made by someone else is never
  // adopted.
  if (!BoundedAppend(path, kPathUnits, digits) || !BoundedAppend(path, kPathUnits, u".tmp") ||
      !platform.MakeDirectory(path, descriptor)) {
    path[length] = u'\0';
    return false;
  }
  return BoundedAppend(path, kPathUnits, u"\\");
}

}  // namespace

void SweepStaleWorkDirectories(Platform& platform) {
  PathBuffer temp;
  const uint32_t length = platform.TempPath(temp, kPathUnits);
  if (length == 0 || length >= kPathUnits) return;
  DeleteTreesByPrefix(platform, temp, kWorkDirectoryPrefix);
  DeleteTreesByPrefix(platform, temp, u"lumiva_");
}

void DeleteTreesByPrefix(Platform& platform, const char16_t* root, const char16_t* prefix) {
  PathBuffer path;
  if (!BoundedCopy(path, kPathUnits, root) || !BoundedAppend(path, kPathUnits, prefix) ||
      !BoundedAppend(path, kPathUnits, u"*.*")) {
    return;
  }
  FindData data;
  const SearchHandle search = platform.FindFirst(path, /*directories_only=*/true, &data);
  if (!search) return;
  do {
    // In a do-while loop `continue` still runs the FindNext condition. The directory check is
    // needed because the search may return plain files as well.
    if (!IsDirectory(data) || IsDotOrDotDot(data.name)) continue;
    // The buffer that held the search pattern is reused here, as FindFirst no longer needs it.
    if (BoundedCopy(path, kPathUnits, root) && BoundedAppend(path, kPathUnits, EntryName(data))) {
      DeleteEntry(platform, path, data);
    }
  } while (platform.FindNext(search, &data));
  platform.FindEnd(search);
}

void DeleteTree(Platform& platform, const char16_t* path) {
  PathBuffer entry;
  if (!BoundedCopy(entry, kPathUnits, path) || !BoundedAppend(entry, kPathUnits, u"\\*.*")) {
    return;
  }
  // Where the directory's own path and its backslash end.
  const uint32_t base_length = BoundedLength(entry, kPathUnits) - 3;
  FindData data;
  const SearchHandle search = platform.FindFirst(entry, /*directories_only=*/false, &data);
  if (search) {
    do {
      if (IsDotOrDotDot(data.name)) continue;
      entry[base_length] = u'\0';
      if (BoundedAppend(entry, kPathUnits, EntryName(data))) DeleteEntry(platform, entry, data);
    } while (platform.FindNext(search, &data));
    // The search is closed before the directory is removed, since an open search handle can hold
    // the directory in place.
    platform.FindEnd(search);
  }
  // One unit less also cuts the backslash. The removal fails if anything inside was left, and the
  // directory then stays.
  entry[base_length - 1] = u'\0';
  platform.RemoveEmptyDirectory(entry);
}

bool ChooseWorkDirectory(Platform& platform, ModuleHandle module, PathBuffer& path,
                         uint32_t* code) {
  // Stands when no location can even be tried.
  *code = kExitNoWorkDirectory;
  PathBuffer base;
  const uint32_t temp_length = platform.TempPath(base, kPathUnits);
  // A failure here is not final: `code` keeps its reason in case the program's folder cannot be
  // tried either.
  if (temp_length >= 1 && temp_length < kPathUnits &&
      CreateRandomWorkDirectory(platform, base, path, code)) {
    return true;
  }
  const uint32_t module_length = platform.ModulePath(module, base, kPathUnits);
  if (module_length < 1 || module_length >= kPathUnits) return false;
  // Keeps everything up to the last backslash: C:\Program\t.exe has 16 units and is cut to the 11
  // of C:\Program\. A path without a backslash names no folder, so `cut` reaches 0.
  uint32_t cut = module_length;
  while (cut > 0 && base[cut - 1] != u'\\') --cut;
  if (cut == 0) return false;
  base[cut] = u'\0';
  return CreateRandomWorkDirectory(platform, base, path, code);
}

bool CreateRandomWorkDirectory(Platform& platform, const char16_t* base, PathBuffer& path,
                               uint32_t* code) {
  *code = kExitPathTooLong;
  if (!BoundedCopy(path, kPathUnits, base) ||
      !BoundedAppend(path, kPathUnits, kWorkDirectoryPrefix)) {
    return false;
  }
  const uint32_t length = BoundedLength(path, kPathUnits);
  // Checked once up front, so a path that is too long is reported as such instead of using up the
  // attempts.
  if (kPathUnits - length < kNameTailUnits) return false;
  void* descriptor = nullptr;
  if (!BuildWorkDirectorySecurity(platform, base, &descriptor)) {
    *code = kExitWorkDirectorySecurityFailed;
    return false;
  }
  *code = kExitNoWorkDirectory;
  // Every kind of failure is retried, not just a taken name, so an unwritable folder costs all ten
  // attempts.
  for (uint32_t attempt = 0; attempt < kRandomAttempts && *code != kExitSuccess; ++attempt) {
    if (TryCreateRandomName(platform, path, length, descriptor)) *code = kExitSuccess;
  }
  if (descriptor) platform.FreeLocal(descriptor);
  return *code == kExitSuccess;
}

bool BuildWorkDirectorySecurity(Platform& platform, const char16_t* base, void** descriptor) {
  *descriptor = nullptr;
  // Success with a null descriptor: the directory then gets the volume's default security.
  if (!platform.VolumeHasPersistentAcls(base)) return true;
  char16_t* sid = nullptr;
  if (!platform.GetTokenOwnerSidString(&sid)) return false;
  char16_t text[kSecurityTextUnits];
  const bool built = BoundedCopy(text, kSecurityTextUnits, kFixedSecurityText) &&
                     BoundedAppend(text, kSecurityTextUnits, sid) &&
                     BoundedAppend(text, kSecurityTextUnits, u")");
  platform.FreeLocal(sid);
  if (built) *descriptor = platform.ConvertSecurityDescriptor(text);
  return *descriptor != nullptr;
}

}  // namespace tarnbrook
