/*
 * Ties a file descriptor's lifetime to an object, so that one owner closes it once. Any negative
 * value means that nothing is owned.
 */
#ifndef PLATFORM_BASE_MEMORY_SCOPED_FD_H_
#define PLATFORM_BASE_MEMORY_SCOPED_FD_H_

#include <unistd.h>

#include <utility>

namespace base {

// Owns a file descriptor and closes it on destruction. Move-only.
class ScopedFD {
 public:
  ScopedFD() = default;
  explicit ScopedFD(int fd) : fd_(fd) {}
  ScopedFD(ScopedFD&& other) noexcept : fd_(other.release()) {}
  ScopedFD& operator=(ScopedFD&& other) noexcept {
    // Releasing comes first, so moving an object onto itself is harmless: fd_ is already -1 when
    // reset() looks at it, nothing is closed, and the descriptor is stored back.
    reset(other.release());
    return *this;
  }
  ScopedFD(const ScopedFD&) = delete;
  ScopedFD& operator=(const ScopedFD&) = delete;
  ~ScopedFD() { reset(); }

  bool is_valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_SCOPED_FD_H_
