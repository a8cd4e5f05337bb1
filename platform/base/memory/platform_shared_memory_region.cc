/*
 * Creates, checks, shares and maps shared memory backed by a Linux memfd. Create sizes the memory
 * and then seals that size; Take accepts a descriptor from elsewhere only if its size, seals and
 * access mode fit the claimed mode. A writable region has a single handle until it is converted,
 * once, to read-only or unsafe, after which Duplicate works. Failures return an empty region,
 * false or nullopt, while a failed unmapping is fatal.
 */
#include "platform/base/memory/platform_shared_memory_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <limits>

#include "platform/base/check.h"

#ifndef F_SEAL_FUTURE_WRITE
#define F_SEAL_FUTURE_WRITE 0x0010
#endif

namespace base {
namespace {

constexpr size_t kNoFailure = std::numeric_limits<size_t>::max();
std::atomic<size_t> g_fail_creation_from_size{kNoFailure};

constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;

// If fcntl fails, -1 masked with O_ACCMODE is 3, which equals neither O_RDONLY nor O_RDWR, so Take
// refuses the descriptor.
int AccessMode(int fd) { return fcntl(fd, F_GETFL) & O_ACCMODE; }

size_t PageSize() {
  static const size_t page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page_size;
}

}  // namespace

namespace subtle {

PlatformSharedMemoryRegion::PlatformSharedMemoryRegion() = default;
PlatformSharedMemoryRegion::PlatformSharedMemoryRegion(PlatformSharedMemoryRegion&&) noexcept =
    default;
PlatformSharedMemoryRegion& PlatformSharedMemoryRegion::operator=(
    PlatformSharedMemoryRegion&&) noexcept = default;
PlatformSharedMemoryRegion::~PlatformSharedMemoryRegion() = default;

PlatformSharedMemoryRegion::PlatformSharedMemoryRegion(ScopedFD fd, Mode mode, size_t size,
                                                       const UnguessableToken& guid)
    : fd_(std::move(fd)), mode_(mode), size_(size), guid_(guid) {}

PlatformSharedMemoryRegion PlatformSharedMemoryRegion::CreateWritable(size_t size) {
  return Create(Mode::kWritable, size);
}

PlatformSharedMemoryRegion PlatformSharedMemoryRegion::CreateUnsafe(size_t size) {
  return Create(Mode::kUnsafe, size);
}

PlatformSharedMemoryRegion PlatformSharedMemoryRegion::Create(Mode mode, size_t size) {
  // The size is later cast to off_t for ftruncate, so larger values are refused here. With
  // kNoFailure in place, the last test rejects no size that passed the one before it.
  if (size == 0 || size > static_cast<size_t>(std::numeric_limits<off_t>::max()) ||
      size >= g_fail_creation_from_size.load(std::memory_order_relaxed)) {
    return {};
  }
  ScopedFD fd(memfd_create("loom-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  // The size must be set before sealing: once F_SEAL_GROW is on, ftruncate could no longer enlarge
  // the empty file.
  if (!fd.is_valid() || ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      fcntl(fd.get(), F_ADD_SEALS, kSizeSeals) != 0) {
    return {};
  }
  return PlatformSharedMemoryRegion(std::move(fd), mode, size, UnguessableToken::Create());
}

PlatformSharedMemoryRegion PlatformSharedMemoryRegion::Take(ScopedFD fd, Mode mode, size_t size,
                                                            const UnguessableToken& guid) {
  if (!fd.is_valid() || size == 0 || guid.is_empty()) return {};
  struct stat info;
  // The memory may be larger than the claimed size but not smaller, since touching mapped pages
  // past its end raises SIGBUS.
  if (fstat(fd.get(), &info) != 0 || info.st_size < 0 ||
      static_cast<uint64_t>(info.st_size) < size) {
    return {};
  }
  // Without the size seals the sender could shrink the memory under our mappings.
  const int seals = fcntl(fd.get(), F_GET_SEALS);
  if (seals < 0 || (seals & kSizeSeals) != kSizeSeals) return {};
  const int expected_access = mode == Mode::kReadOnly ? O_RDONLY : O_RDWR;
  if (AccessMode(fd.get()) != expected_access) return {};
  // The access mode limits just this descriptor; the seal bars new writable mappings through any
  // descriptor of the same memory.
  if (mode == Mode::kReadOnly && !(seals & F_SEAL_FUTURE_WRITE)) return {};
  return PlatformSharedMemoryRegion(std::move(fd), mode, size, guid);
}

ScopedFD PlatformSharedMemoryRegion::PassPlatformHandle() {
  size_ = 0;
  guid_ = UnguessableToken();
  return std::move(fd_);
}

PlatformSharedMemoryRegion PlatformSharedMemoryRegion::Duplicate() const {
  // A writable region cannot be copied; it has to be converted first.
  if (!IsValid() || mode_ == Mode::kWritable) return {};
  ScopedFD copy(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.is_valid()) return {};
  return PlatformSharedMemoryRegion(std::move(copy), mode_, size_, guid_);
}

bool PlatformSharedMemoryRegion::ConvertToReadOnly() {
  if (!IsValid() || mode_ != Mode::kWritable) return false;
  // F_SEAL_FUTURE_WRITE leaves shared mappings that are already writable in working order, so the
  // creator can go on filling the memory through one made earlier. F_SEAL_SEAL then fixes the set
  // of seals.
  if (fcntl(fd_.get(), F_ADD_SEALS, F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0) return false;
  // Re-opening read-only also keeps writes through the descriptor itself away.
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd_.get());
  ScopedFD read_only(open(path, O_RDONLY | O_CLOEXEC));
  if (!read_only.is_valid()) return false;
  fd_ = std::move(read_only);
  mode_ = Mode::kReadOnly;
  return true;
}

bool PlatformSharedMemoryRegion::ConvertToUnsafe() {
  if (!IsValid() || mode_ != Mode::kWritable) return false;
  mode_ = Mode::kUnsafe;
  return true;
}

std::optional<MappedRange> PlatformSharedMemoryRegion::MapAt(uint64_t offset, size_t size) const {
  // `offset` is compared first so that size_ - offset cannot wrap; adding offset and size instead
  // could overflow.
  if (!IsValid() || size == 0 || offset > size_ || size > size_ - offset) return std::nullopt;
  // mmap takes only page-aligned offsets, so the mapping starts at the page holding `offset`. With
  // 4096-byte pages, offset 5000 and size 100 give page_offset 904, length 1004 and file offset
  // 4096.
  const size_t page_offset = static_cast<size_t>(offset % PageSize());
  const size_t length = page_offset + size;
  const int protection = mode_ == Mode::kReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  void* base = mmap(nullptr, length, protection, MAP_SHARED, fd_.get(),
                    static_cast<off_t>(offset - page_offset));
  if (base == MAP_FAILED) return std::nullopt;
  // Keeps the aligned base and full length, which UnmapRange needs, beside the address and size
  // the caller asked for.
  return MappedRange{base, length, static_cast<char*>(base) + page_offset, size};
}

void UnmapRange(const MappedRange& range) {
  if (range.base) CHECK(munmap(range.base, range.length) == 0);
}

}  // namespace subtle

ScopedSharedMemoryCreateFailureForTesting::ScopedSharedMemoryCreateFailureForTesting(
    size_t min_size) {
  // Only one of these may be active at a time: a nested one would find a value other than
  // kNoFailure and fail the CHECK.
  CHECK(g_fail_creation_from_size.exchange(min_size) == kNoFailure);
}

ScopedSharedMemoryCreateFailureForTesting::~ScopedSharedMemoryCreateFailureForTesting() {
  g_fail_creation_from_size.store(kNoFailure);
}

}  // namespace base
