#include "tools/demo/demo_png.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gtest/gtest.h"

namespace loom::demo {
namespace {

// A folder of the test's own, removed with what is left in it.
class DemoPngTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "demo_png_XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern + "/";
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0); }

  static Image Opaque(int width, int height) {
    Image image;
    image.size = gfx::Size(width, height);
    image.pixels.assign(static_cast<size_t>(width) * height, 0xFF336699u);
    return image;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  std::string folder_;
};

// Each refusal comes with the system's reason, and the check leaves nothing behind.
TEST_F(DemoPngTest, CheckWritableSaysWhyAndLeavesNoFile) {
  std::ofstream(folder_ + "file") << "kept";
  const struct {
    std::string path;
    const char* reason;  // Null where the path is writable.
  } kCases[] = {
      {folder_ + "new.png", nullptr},
      {folder_ + "file", nullptr},
      {folder_ + "missing/out.png", "No such file or directory"},
      {folder_ + "file/out.png", "Not a directory"},
      {folder_, "Is a directory"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.path);
    std::string error;
    EXPECT_EQ(CheckWritable(test.path, &error), !test.reason);
    EXPECT_EQ(error, test.reason ? test.reason : "");
  }
  EXPECT_FALSE(Exists(folder_ + "new.png"));
  std::string kept;
  std::ifstream(folder_ + "file") >> kept;
  EXPECT_EQ(kept, "kept");
}

// Only the files really written are counted; a failure keeps its file's name and its reason.
TEST_F(DemoPngTest, CountsOnlyTheFilesWrittenAndKeepsTheFirstReason) {
  PngFiles files;
  files.Write(Opaque(4, 2), folder_ + "a.png");
  files.Write(Opaque(4, 2), folder_ + "missing/b.png");
  files.Write(Image(), folder_ + "c.png");
  files.Write(Opaque(4, 2), folder_ + "d.png");
  EXPECT_EQ(files.written(), 2);
  EXPECT_EQ(files.failed(), 2);
  EXPECT_EQ(files.first_failure(), folder_ + "missing/b.png: No such file or directory");
  EXPECT_TRUE(Exists(folder_ + "a.png"));
  EXPECT_FALSE(Exists(folder_ + "c.png"));

  std::string error;
  EXPECT_FALSE(WritePng(Image(), folder_ + "e.png", &error));
  EXPECT_EQ(error, "no frame to write");
  EXPECT_FALSE(WritePng(Opaque(4, 2), folder_, &error));
  EXPECT_EQ(error, "Is a directory");
}

// A full disk shows only as the bytes go out, and is reported.
TEST_F(DemoPngTest, AFailedWriteSaysWhy) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  EXPECT_FALSE(WritePng(Opaque(64, 64), "/dev/full", &error));
  EXPECT_EQ(error, "No space left on device");
}

}  // namespace
}  // namespace loom::demo
