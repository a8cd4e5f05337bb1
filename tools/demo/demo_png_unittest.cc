#include "tools/demo/demo_png.h"

#include <cairo.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  // Pixels that do not compress, so that their PNG is larger than a few blocks.
  static Image Noise() {
    Image noise = Opaque(64, 64);
    for (size_t i = 0; i < noise.pixels.size(); ++i)
      noise.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return noise;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  static std::string Contents(const std::string& path) {
    std::stringstream contents;
    contents << std::ifstream(path).rdbuf();
    return contents.str();
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.insert(entry.path().filename());
    return names;
  }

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

// Whatever was at the path before, it ends up holding the whole image, and nothing else is left
// in its folder.
TEST_F(DemoPngTest, AWriteLeavesTheWholeImageAndNothingBeside) {
  std::ofstream(folder_ + "old.png") << "earlier";
  std::ofstream(folder_ + "target.png") << "earlier";
  ASSERT_EQ(symlink("target.png", (folder_ + "link.png").c_str()), 0);
  const struct {
    std::string name;
    std::string holds_image;  // Where the image ends up: a link is written through.
  } kCases[] = {
      {"new.png", "new.png"},
      {"old.png", "old.png"},
      {"link.png", "target.png"},
      // As long as a name can be: a temporary name made longer than it would be refused.
      {std::string(NAME_MAX - 4, 'n') + ".png", std::string(NAME_MAX - 4, 'n') + ".png"},
  };
  Image image = Opaque(6, 3);
  image.pixels[4] = 0xFF000000u;
  std::set<std::string> expected = {"target.png"};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name.substr(0, 12));
    expected.insert(test.name);
    std::string error;
    ASSERT_TRUE(WritePng(image, folder_ + test.name, &error)) << error;
    cairo_surface_t* read =
        cairo_image_surface_create_from_png((folder_ + test.holds_image).c_str());
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read), 6);
    EXPECT_EQ(cairo_image_surface_get_height(read), 3);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(read));
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 18), image.pixels);
    cairo_surface_destroy(read);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "link.png"));
  EXPECT_EQ(Names(), expected);
}

// A write that stops halfway, as when the process is killed, leaves the earlier file as it was.
// Here the file size limit stops it, and the write also cleans up after itself.
TEST_F(DemoPngTest, AWriteStoppedHalfwayLeavesTheEarlierFile) {
  const std::string path = folder_ + "out.png";
  std::ofstream(path) << "earlier";
  const Image noise = Noise();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Past the limit a write fails instead of ending the process.
  const auto handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WritePng(noise, path, &error);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(Contents(path), "earlier");
  EXPECT_EQ(Names(), std::set<std::string>{"out.png"});
}

// A run killed while writing leaves the earlier file and nothing beside it. Here the file size
// limit's signal ends the run halfway, as kill -9 would: no cleanup of its own runs.
TEST_F(DemoPngTest, ARunKilledWhileWritingLeavesNothingBeside) {
  const std::string path = folder_ + "out.png";
  std::ofstream(path) << "earlier";
  const Image noise = Noise();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit small{1024, 1024};
    const rlimit no_core{0, 0};
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_CORE, &no_core) == 0 && setrlimit(RLIMIT_FSIZE, &small) == 0) {
      std::string error;
      (void)WritePng(noise, path, &error);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not stopped: " << status;
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(Contents(path), "earlier");
  EXPECT_EQ(Names(), std::set<std::string>{"out.png"});
}

// A full disk shows only as the bytes go out, and is reported. A device is written in place.
TEST_F(DemoPngTest, AFailedWriteSaysWhy) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  EXPECT_FALSE(WritePng(Opaque(64, 64), "/dev/full", &error));
  EXPECT_EQ(error, "No space left on device");
}

}  // namespace
}  // namespace loom::demo
