/*
 * Moves shared memory regions through messages as bare descriptors. On the way out, a region is
 * given up and reduced to its platform handle. On the way in, TakeRegion rebuilds a platform
 * region from the received handle under the mode the target type needs, and the reader then wraps
 * it in that type. Unsafe regions also have a serializer of their own, which adds a null form for
 * an invalid region around the same trait functions.
 */
#include "platform/weft/base/shared_memory_traits.h"

#include <sys/stat.h>

#include <utility>

#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/memory/scoped_fd.h"
#include "platform/base/unguessable_token.h"

namespace weft {
namespace {

// Takes a sealed region of `mode` from its descriptor, sized by the memory itself.
base::subtle::PlatformSharedMemoryRegion TakeRegion(
    PlatformHandle handle, base::subtle::PlatformSharedMemoryRegion::Mode mode) {
  // From here fd owns the descriptor, so the early return below closes it.
  base::ScopedFD fd(handle.ReleaseFD());
  struct stat info;
  // The size must be positive before the cast to size_t, since a negative st_size would turn into
  // a huge value. Callers recognise the default region returned here through IsValid().
  if (!fd.is_valid() || fstat(fd.get(), &info) != 0 || info.st_size <= 0) return {};
  // Each call creates its own id, so reading the same memory twice gives two regions with
  // different ids.
  return base::subtle::PlatformSharedMemoryRegion::Take(
      std::move(fd), mode, static_cast<size_t>(info.st_size), base::UnguessableToken::Create());
}

}  // namespace

PlatformHandle
StructTraits<weft_base::wire::WritableSharedMemoryRegionDataView,
             base::WritableSharedMemoryRegion>::buffer(base::WritableSharedMemoryRegion& input) {
  base::subtle::PlatformSharedMemoryRegion region =
      base::WritableSharedMemoryRegion::TakeHandleForSerialization(std::move(input));
  // release() hands the descriptor over to the returned PlatformHandle; otherwise its previous
  // owner would close it on return.
  return PlatformHandle(region.PassPlatformHandle().release());
}

bool StructTraits<weft_base::wire::WritableSharedMemoryRegionDataView,
                  base::WritableSharedMemoryRegion>::
    Read(weft_base::wire::WritableSharedMemoryRegionDataView data,
         base::WritableSharedMemoryRegion* output) {
  base::subtle::PlatformSharedMemoryRegion region =
      TakeRegion(data.TakeBuffer(), base::subtle::PlatformSharedMemoryRegion::Mode::kWritable);
  // Tested before the assignment, so a refused descriptor leaves output as it was.
  if (!region.IsValid()) return false;
  *output = base::WritableSharedMemoryRegion::Deserialize(std::move(region));
  return output->IsValid();
}

PlatformHandle
StructTraits<weft_base::wire::ReadOnlySharedMemoryRegionDataView,
             base::ReadOnlySharedMemoryRegion>::buffer(base::ReadOnlySharedMemoryRegion& input) {
  base::subtle::PlatformSharedMemoryRegion region =
      base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(std::move(input));
  return PlatformHandle(region.PassPlatformHandle().release());
}

bool StructTraits<weft_base::wire::ReadOnlySharedMemoryRegionDataView,
                  base::ReadOnlySharedMemoryRegion>::
    Read(weft_base::wire::ReadOnlySharedMemoryRegionDataView data,
         base::ReadOnlySharedMemoryRegion* output) {
  // The mode sets this reader apart from the other two: the descriptor of a writable region is
  // refused here.
  base::subtle::PlatformSharedMemoryRegion region =
      TakeRegion(data.TakeBuffer(), base::subtle::PlatformSharedMemoryRegion::Mode::kReadOnly);
  if (!region.IsValid()) return false;
  *output = base::ReadOnlySharedMemoryRegion::Deserialize(std::move(region));
  return output->IsValid();
}

PlatformHandle
StructTraits<weft_base::wire::UnsafeSharedMemoryRegionDataView,
             base::UnsafeSharedMemoryRegion>::buffer(base::UnsafeSharedMemoryRegion& input) {
  base::subtle::PlatformSharedMemoryRegion region =
      base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(std::move(input));
  return PlatformHandle(region.PassPlatformHandle().release());
}

bool StructTraits<weft_base::wire::UnsafeSharedMemoryRegionDataView,
                  base::UnsafeSharedMemoryRegion>::
    Read(weft_base::wire::UnsafeSharedMemoryRegionDataView data,
         base::UnsafeSharedMemoryRegion* output) {
  base::subtle::PlatformSharedMemoryRegion region =
      TakeRegion(data.TakeBuffer(), base::subtle::PlatformSharedMemoryRegion::Mode::kUnsafe);
  if (!region.IsValid()) return false;
  *output = base::UnsafeSharedMemoryRegion::Deserialize(std::move(region));
  return output->IsValid();
}

namespace internal {

void Serializer<weft_base::wire::UnsafeSharedMemoryRegionDataView, base::UnsafeSharedMemoryRegion>::
    Serialize(base::UnsafeSharedMemoryRegion& input, MessageFragment<Data>& fragment) {
  // Returning before Allocate() leaves the fragment null, which is how the invalid region is
  // written.
  if (!input.IsValid()) return;
  fragment.Allocate();
  // buffer() moves the region out of input, so the validity test has to come before it.
  PlatformHandle buffer = StructTraits<weft_base::wire::UnsafeSharedMemoryRegionDataView,
                                       base::UnsafeSharedMemoryRegion>::buffer(input);
  SerializeHandleLike(buffer, fragment.message(), &fragment->buffer);
}

bool Serializer<weft_base::wire::UnsafeSharedMemoryRegionDataView, base::UnsafeSharedMemoryRegion>::
    Deserialize(Data* input, base::UnsafeSharedMemoryRegion* output, Message* message) {
  // Null counts as success here, and output is reset so that no earlier region survives in it.
  if (!input) {
    *output = base::UnsafeSharedMemoryRegion();
    return true;
  }
  return StructTraits<weft_base::wire::UnsafeSharedMemoryRegionDataView,
                      base::UnsafeSharedMemoryRegion>::
      Read(weft_base::wire::UnsafeSharedMemoryRegionDataView(input, message), output);
}

}  // namespace internal
}  // namespace weft
