#include "tools/demo/demo_png.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace loom::demo {
namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// Where cairo's PNG bytes go; keeps the first write error.
struct PngSink {
  FILE* file = nullptr;
  int error = 0;
};

cairo_status_t WritePngBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PngSink*>(closure);
  if (std::fwrite(data, 1, length, sink->file) == length) return CAIRO_STATUS_SUCCESS;
  if (!sink->error) sink->error = errno ? errno : EIO;
  return CAIRO_STATUS_WRITE_ERROR;
}

// A regular file, or none yet, is replaced whole by a rename: a run killed while writing leaves
// the earlier file, never a part of the new one. Anything else (a device, a pipe, a link) is
// written in place, where a rename would put a file instead of it.
bool WritesThroughTemporary(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode);
}

// The file an image is written into before it is renamed over its path: in the same folder, so
// that the rename stays within one file system.
struct Temporary {
  std::string folder;  // with its last slash; empty for the working directory
  int fd = -1;
  std::string name;  // empty while it has none
};

// A hidden name of its own in `folder`. It does not grow with the target's name, which may
// already be as long as a name can be.
std::string TemporaryName(const std::string& folder) {
  static std::atomic<unsigned> next{0};
  return folder + ".loom_demo-" + std::to_string(getpid()) + "-" +
         std::to_string(next.fetch_add(1, std::memory_order_relaxed)) + ".png.part";
}

// Opens the temporary without a name where the file system allows, so that a run killed while
// writing leaves nothing in the folder; elsewhere under a name of its own. False with errno set
// when it could not.
bool OpenTemporaryBeside(const std::string& path, Temporary* temporary) {
  const size_t slash = path.rfind('/');
  temporary->folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string folder = temporary->folder.empty() ? "." : temporary->folder;
  temporary->fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (temporary->fd >= 0) return true;
  // File systems and kernels without unnamed files say so in these two ways.
  if (errno != EOPNOTSUPP && errno != EISDIR) return false;
  temporary->name = TemporaryName(temporary->folder);
  temporary->fd = open(temporary->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return temporary->fd >= 0;
}

// Gives an unnamed temporary the name a rename needs, once it holds the whole image. False with
// errno set.
bool NameTemporary(Temporary* temporary) {
  if (!temporary->name.empty()) return true;
  const std::string name = TemporaryName(temporary->folder);
  // Linking the descriptor itself takes a capability few processes have; its entry under /proc
  // does not.
  if (linkat(temporary->fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(temporary->fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return false;
  }
  temporary->name = name;
  return true;
}

// Closes the temporary, and removes its name unless it was renamed.
void CloseTemporary(const Temporary& temporary, bool renamed) {
  if (!renamed && !temporary.name.empty()) unlink(temporary.name.c_str());
  close(temporary.fd);
}

// Writes the PNG's bytes into `file` and closes it; false with the reason in `error`.
bool WritePngTo(const Image& image, int stride, FILE* file, std::string* error) {
  PngSink sink{file};
  // Cairo only reads the pixels here.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.size.width(), image.size.height(), stride);
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, WritePngBytes, &sink);
  cairo_surface_destroy(surface);
  // Buffered bytes may only fail to reach the disk here.
  if (std::fclose(sink.file) != 0 && !sink.error) sink.error = errno;
  if (status == CAIRO_STATUS_SUCCESS && !sink.error) return true;
  *error = sink.error ? ErrnoText(sink.error) : cairo_status_to_string(status);
  return false;
}

// Writes the PNG into a temporary beside `path` and renames it over `path` once whole.
bool WriteThroughTemporary(const Image& image, int stride, const std::string& path,
                           std::string* error) {
  Temporary temporary;
  if (!OpenTemporaryBeside(path, &temporary)) {
    *error = ErrnoText(errno);
    return false;
  }
  // Closing its own descriptor tells the write's last errors; the temporary's stays open to be
  // named.
  const int fd = fcntl(temporary.fd, F_DUPFD_CLOEXEC, 0);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!file) {
    *error = ErrnoText(errno);
    if (fd >= 0) close(fd);
  }
  bool written = file && WritePngTo(image, stride, file, error);
  if (written &&
      (!NameTemporary(&temporary) || rename(temporary.name.c_str(), path.c_str()) != 0)) {
    *error = ErrnoText(errno);
    written = false;
  }
  CloseTemporary(temporary, written);
  return written;
}

}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  if (image.pixels.empty()) {
    *error = "no frame to write";
    return false;
  }
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.size.width());
  if (stride != image.size.width() * 4) {
    *error = "cairo pads rows of this width";
    return false;
  }
  if (!WritesThroughTemporary(path)) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) *error = ErrnoText(errno);
    return file && WritePngTo(image, stride, file, error);
  }
  return WriteThroughTemporary(image, stride, path, error);
}

bool CheckWritable(const std::string& path, std::string* error) {
  const bool existed = access(path.c_str(), F_OK) == 0;
  // Opened for writing without truncating, so an existing file stays as it is.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = ErrnoText(errno);
    return false;
  }
  close(fd);
  if (!existed) unlink(path.c_str());
  if (!WritesThroughTemporary(path)) return true;
  // The image is written beside it first.
  Temporary temporary;
  if (!OpenTemporaryBeside(path, &temporary)) {
    *error = ErrnoText(errno);
    return false;
  }
  CloseTemporary(temporary, false);
  return true;
}

void PngFiles::Write(const Image& image, const std::string& path) {
  std::string error;
  const bool written = WritePng(image, path, &error);
  base::AutoLock hold(lock_);
  if (written) {
    ++written_;
    return;
  }
  if (!failed_++) first_failure_ = path + ": " + error;
}

int PngFiles::written() const {
  base::AutoLock hold(lock_);
  return written_;
}

int PngFiles::failed() const {
  base::AutoLock hold(lock_);
  return failed_;
}

std::string PngFiles::first_failure() const {
  base::AutoLock hold(lock_);
  return first_failure_;
}

}  // namespace loom::demo
