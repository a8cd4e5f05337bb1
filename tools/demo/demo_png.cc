#include "tools/demo/demo_png.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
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

// Creates a file of its own beside `path`, in the same folder so that the rename stays within one
// file system. Its name does not grow with the target's, which may already be as long as a name
// can be. -1 with errno set when it could not.
int CreateTemporaryBeside(const std::string& path, std::string* temporary) {
  static std::atomic<unsigned> next{0};
  const size_t slash = path.rfind('/');
  const std::string_view folder =
      slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash + 1);
  *temporary = std::string(folder) + ".loom_demo-" + std::to_string(getpid()) + "-" +
               std::to_string(next.fetch_add(1, std::memory_order_relaxed)) + ".png.part";
  return open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
  std::string temporary;
  const int fd = CreateTemporaryBeside(path, &temporary);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!file) {
    *error = ErrnoText(errno);
    if (fd >= 0) close(fd);
  }
  bool written = file && WritePngTo(image, stride, file, error);
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    *error = ErrnoText(errno);
    written = false;
  }
  if (!written && fd >= 0) unlink(temporary.c_str());
  return written;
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
  std::string temporary;
  const int beside = CreateTemporaryBeside(path, &temporary);
  if (beside < 0) {
    *error = ErrnoText(errno);
    return false;
  }
  close(beside);
  unlink(temporary.c_str());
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
