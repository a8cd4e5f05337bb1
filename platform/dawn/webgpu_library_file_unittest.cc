#include "platform/dawn/webgpu_library_file.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/test/scoped_log_capture.h"

namespace webgpu_library {
namespace {

class WebGPULibraryFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(pinned_)) << "scripts/setup installs the WebGPU library";
    std::filesystem::create_directories(scratch_);
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  // A copy of the pinned library with one byte more: still a library that loads and works, but
  // not the file the layouts were checked against.
  std::string OneByteLonger() {
    const std::filesystem::path copy = scratch_ / "libwebgpu_wrapper.so";
    std::filesystem::copy_file(pinned_, copy);
    std::ofstream(copy, std::ios::binary | std::ios::app).put('\0');
    return copy.string();
  }

  const std::string pinned_ = FindLibrary();
  const std::filesystem::path scratch_ =
      std::filesystem::temp_directory_path() / ("webgpu_library_file_" + std::to_string(getpid()));
};

// Only the pinned file is loaded; any other is refused as a missing one would be, with one line
// in the log that names the file and the reason.
TEST_F(WebGPULibraryFileTest, OnlyThePinnedFileIsLoaded) {
  struct Case {
    std::string path;
    bool loads;
    const char* reason;
  } const kCases[] = {
      {pinned_, true, ""},
      {OneByteLonger(), false, "sha512"},
      {(scratch_ / "missing.so").string(), false, "cannot be opened"},
      {scratch_.string(), false, "cannot be read"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    base::test::ScopedLogCapture log;
    void* library = OpenPinnedLibrary(c.path);
    EXPECT_EQ(library != nullptr, c.loads);
    if (library) {
      EXPECT_NE(dlsym(library, "wgpuCreateInstance"), nullptr);
      dlclose(library);
      EXPECT_TRUE(log.entries().empty());
      continue;
    }
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.Contains(c.path));
    EXPECT_TRUE(log.Contains(c.reason)) << log.messages()[0];
  }
}

}  // namespace
}  // namespace webgpu_library
