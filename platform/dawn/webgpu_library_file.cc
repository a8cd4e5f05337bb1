#include "platform/dawn/webgpu_library_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/base/logging.h"
#include "platform/dawn/sha512.h"
#include "platform/dawn/webgpu_library.h"

namespace webgpu_library {
namespace {

// Closes a file descriptor when it goes out of scope.
class ScopedDescriptor {
 public:
  explicit ScopedDescriptor(int fd) : fd_(fd) {}
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
  ~ScopedDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  const int fd_;
};

// The sha512 of what is left to read of `fd`; empty when it cannot be read.
std::string DigestOf(int fd) {
  dawn::Sha512 digest;
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t read_bytes = read(fd, buffer, sizeof(buffer));
    if (read_bytes == 0) return digest.FinishHex();
    if (read_bytes < 0 && errno != EINTR) return std::string();
    if (read_bytes > 0) digest.Update(buffer, static_cast<size_t>(read_bytes));
  }
}

// The file of the loaded library, or of the program, that holds this code; empty where unknown.
std::filesystem::path Holder() {
  Dl_info info;
  link_map* holder = nullptr;
  if (!dladdr1(reinterpret_cast<const void*>(&FindLibrary), &info,
               reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) ||
      !holder || !holder->l_name) {
    return std::filesystem::path();
  }
  if (*holder->l_name) return holder->l_name;
  // The program itself is listed without a name; the one it was started by may be relative.
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

// Where the package installs the library: its own folder beside the shipped libraries, the
// folder of the one that holds this code. Empty where that folder is unknown.
std::string InstalledLibrary() {
  const std::filesystem::path holder = Holder();
  // A relative name would be taken from the working directory, which may have changed since.
  if (!holder.is_absolute()) return std::string();
  return (holder.parent_path() / LOOM_WEBGPU_INSTALLED_LIBRARY).string();
}

}  // namespace

std::string FindLibrary() {
  const char* named = std::getenv(kLibraryPathVariable);
  if (named && *named) return named;
  return InstalledLibrary();
}

void* OpenPinnedLibrary(const std::string& path) {
  const ScopedDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    LOG(ERROR) << "The WebGPU library " << path << " cannot be opened: " << std::strerror(errno);
    return nullptr;
  }
  const std::string digest = DigestOf(file.get());
  if (digest != kLibrarySha512) {
    LOG(ERROR) << "The WebGPU library " << path
               << (digest.empty() ? " cannot be read"
                                  : " is not the release this build is made for (its sha512 "
                                    "differs), so it is not loaded");
    return nullptr;
  }
  // Through the descriptor that was read: a file put at the path since is not the one loaded.
  const std::string checked = "/proc/self/fd/" + std::to_string(file.get());
  void* library = dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) LOG(ERROR) << "The WebGPU library " << path << " cannot be loaded: " << dlerror();
  return library;
}

}  // namespace webgpu_library
