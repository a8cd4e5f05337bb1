/*
 * Looks a resource up once, on construction, and then gives its size and bytes or writes them to a
 * new file; a resource that was not found acts as empty, with null data.
 */
#include "installer/resource_blob.h"

namespace tarnbrook {
namespace {

// The most handed over in one write, 8 MiB: a 20 MiB resource goes out as 8, 8 and 4 when each
// write is complete.
constexpr uint32_t kWriteChunkBytes = 0x800000;

}  // namespace

ResourceBlob::ResourceBlob(Platform& platform, ModuleHandle module, const char16_t* name,
                           const char16_t* type)
    : platform_(platform),
      module_(module),
      resource_(platform.LocateResource(module, name, type)) {}

uint32_t ResourceBlob::size() const {
  return valid() ? platform_.ResourceSize(module_, resource_) : 0;
}

const void* ResourceBlob::data() const {
  return valid() ? platform_.ResourceData(module_, resource_) : nullptr;
}

bool ResourceBlob::WriteToFile(const char16_t* path) const {
  const auto* bytes = static_cast<const uint8_t*>(data());
  // Tested before the file is created, so a missing resource leaves no empty file behind.
  if (!bytes) return false;
  const FileHandle file = platform_.CreateFileForWrite(path, /*share_read=*/false);
  if (!file) return false;
  for (uint32_t left = size(); left > 0;) {
    const uint32_t chunk = left < kWriteChunkBytes ? left : kWriteChunkBytes;
    uint32_t written = 0;
    // A short write is fine and the loop goes on from there. Zero bytes would repeat forever, and
    // a count above the chunk could wrap the unsigned remainder.
    if (!platform_.WriteToFile(file, bytes, chunk, &written) || written == 0 || written > chunk) {
      platform_.CloseFile(file);
      return false;
    }
    bytes += written;
    left -= written;
  }
  // A failed close counts as a failed write.
  return platform_.CloseFile(file);
}

}  // namespace tarnbrook
