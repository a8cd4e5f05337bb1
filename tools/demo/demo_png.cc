#include "tools/demo/demo_png.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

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
  PngSink sink{std::fopen(path.c_str(), "wb")};
  if (!sink.file) {
    *error = ErrnoText(errno);
    return false;
  }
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
